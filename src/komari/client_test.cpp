#include "komari/client.hpp"

#include <gtest/gtest.h>

#include "komari/request_json.hpp"

namespace tarn::komari {
namespace {

TEST(NewClientWithOptions, NormalisesTheURL) {
  struct Case {
    const char* name;
    const char* url;
    const char* base;     // or null when construction fails
    const char* display;  // shown form; null means same as base
    const char* error = nullptr;
  };
  const Case cases[] = {
      {"plain", "http://127.0.0.1:8080", "http://127.0.0.1:8080", nullptr},
      {"no scheme gets https", "panel.example.com", "https://panel.example.com", nullptr},
      {"host and port without scheme", "localhost:25774", "https://localhost:25774", nullptr},
      {"capital scheme", "HTTP://example.com", "http://example.com", nullptr},
      {"trailing slashes, query and fragment", "https://example.com/panel///?a=1#frag",
       "https://example.com/panel", nullptr},
      {"root slash", "https://example.com/", "https://example.com", nullptr},
      {"user and password", "https://me:s3cret@example.com/k", "https://me:s3cret@example.com/k",
       "https://me:xxxxx@example.com/k"},
      {"user only", "https://me@example.com", "https://me@example.com", nullptr},
      {"IPv6 host", "http://[::1]:9000/", "http://[::1]:9000", nullptr},
      {"empty", "", nullptr, nullptr, "empty Komari URL"},
      {"only blanks", "   \t", nullptr, nullptr, "empty Komari URL"},
      {"ftp", "ftp://example.com", nullptr, nullptr, "unsupported scheme \"ftp\""},
      {"odd scheme", "gopher://example.com", nullptr, nullptr, "unsupported scheme \"gopher\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = NewClientWithOptions(c.url, "", 0);
    if (c.base == nullptr) {
      ASSERT_FALSE(client.has_value());
      EXPECT_EQ(client.error().message, c.error);
      continue;
    }
    ASSERT_TRUE(client.has_value()) << client.error().message;
    EXPECT_EQ(client->BaseURL(), c.base);
    EXPECT_EQ(client->DisplayURL(), c.display != nullptr ? c.display : c.base);
  }
}

TEST(NewClientWithOptions, ParseFailures) {
  for (const char* url : {" http://example.com", "http://exa mple.com", "http://host:99999999"}) {
    SCOPED_TRACE(url);
    auto client = NewClientWithOptions(url, "", 0);
    ASSERT_FALSE(client.has_value());
    EXPECT_EQ(client.error().message.rfind("parse Komari URL: ", 0), 0u) << client.error().message;
  }
}

TEST(NewClientWithOptions, APIKeyIsTrimmed) {
  EXPECT_FALSE(NewClientWithOptions("http://h", "", 0)->HasAPIKey());
  EXPECT_FALSE(NewClientWithOptions("http://h", "   ", 0)->HasAPIKey());
  EXPECT_TRUE(NewClientWithOptions("http://h", " key ", 0)->HasAPIKey());
}

TEST(RequestJSON, BodiesAndParams) {
  EXPECT_EQ(rpcRequestBody("rpc.version", "null"),
            R"({"jsonrpc":"2.0","method":"rpc.version","params":null,"id":1})");
  ParamsObject p;
  p.add("uuid", "u").add("type", "load").add("maxCount", std::int64_t{-1}).add("hours",
                                                                               std::int64_t{1});
  p.add("load_type", "all").add("internal", false);
  EXPECT_EQ(p.json(),
            R"({"hours":1,"internal":false,"load_type":"all","maxCount":-1,"type":"load","uuid":"u"})");
  EXPECT_EQ(ParamsObject().json(), "{}");
  EXPECT_EQ(jsonString("a\"b\\c\n<&>\x01\xff\xE2\x80\xA8é"),
            R"("a\"b\\c\n\u003c\u0026\u003e\u0001\ufffd\u2028é")");
}

}  // namespace
}  // namespace tarn::komari
