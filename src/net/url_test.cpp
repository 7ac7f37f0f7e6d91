#include "net/url.hpp"

#include <gtest/gtest.h>

namespace tarn::net {
namespace {

TEST(MaskUserInfo, HidesThePasswordAndNothingElse) {
  const struct {
    const char* name;
    const char* url;
    const char* want;
  } cases[] = {
      {"user and password", "https://ops:s3cret@k.example.com/panel",
       "https://ops:xxxxx@k.example.com/panel"},
      {"with a port, query and fragment", "http://ops:s3cret@10.0.0.5:8080/api/rpc2?a=1#top",
       "http://ops:xxxxx@10.0.0.5:8080/api/rpc2?a=1#top"},
      {"an empty password", "https://ops:@k.example.com", "https://ops:xxxxx@k.example.com"},
      {"an empty user", "https://:s3cret@k.example.com", "https://:xxxxx@k.example.com"},
      {"a raw @ in the password", "https://ops:s3@cr@t@k.example.com/",
       "https://ops:xxxxx@k.example.com/"},
      {"no scheme", "ops:s3cret@k.example.com/x", "ops:xxxxx@k.example.com/x"},
      {"a user alone", "https://ops@k.example.com/", "https://ops@k.example.com/"},
      {"no user information", "https://k.example.com:8443/x", "https://k.example.com:8443/x"},
      {"an @ in the path only", "https://k.example.com/a:b@c", "https://k.example.com/a:b@c"},
      {"an @ in the query only", "https://k.example.com?u=a:b@c", "https://k.example.com?u=a:b@c"},
      {"an IPv6 host", "http://ops:s3cret@[::1]:25774/", "http://ops:xxxxx@[::1]:25774/"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(maskUserInfo(c.url), c.want) << c.name;
}

// The host is taken as libcurl gives it, which writes the other spellings
// of an address in one form.
TEST(IsLoopbackHost, OnlyLocalhostAndLoopbackLiterals) {
  const struct {
    const char* url;
    bool want;
  } cases[] = {
      {"http://localhost:25774", true},
      {"http://LOCALHOST/", true},
      {"http://127.0.0.1:25774", true},
      {"http://127.255.3.4/", true},
      {"http://127.1/", true},
      {"http://0x7f000001/", true},
      {"http://2130706433/", true},
      {"http://[::1]:25774/", true},
      {"http://[0:0:0:0:0:0:0:1]/", true},
      {"http://[::ffff:127.0.0.1]/", true},
      {"http://ops:pw@127.0.0.1/", true},
      {"http://komari.localhost/", false},
      {"http://localhost.example.com/", false},
      {"http://128.0.0.1/", false},
      {"http://10.0.0.5/", false},
      {"http://0.0.0.0/", false},
      {"http://[::2]/", false},
      {"http://[::ffff:10.0.0.1]/", false},
      {"http://127.0.0.1.example.com/", false},
      {"http://k.example.com/", false},
  };
  for (const auto& c : cases) {
    const auto parts = parseURL(c.url);
    ASSERT_TRUE(parts.has_value()) << c.url << ": " << parts.error().message;
    EXPECT_EQ(isLoopbackHost(parts->host), c.want) << c.url << " (host " << parts->host << ")";
  }
}

}  // namespace
}  // namespace tarn::net
