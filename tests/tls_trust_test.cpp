// Trusting a private certificate authority: a loopback HTTPS server whose
// certificate a CA made here signed is refused by the Komari client, the
// updater and the tarn binary until that CA's file is named, by flag,
// setting or the variables curl's own program reads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "komari/client.hpp"
#include "private_ca_site.hpp"
#include "run_tarn.hpp"
#include "testing/test_support.hpp"
#include "update/auth.hpp"
#include "update/download.hpp"
#include "update/http_client.hpp"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The site, with no proxy and none of the variables that would choose a CA
// for the client.
class PrivateCA : public ::testing::Test {
 protected:
  fs::path caFile() const { return site_.caFile(); }
  fs::path hashedDir() const { return site_.hashedDir(); }
  fs::path otherCAFile() const { return site_.otherCAFile(); }
  std::string url() const { return site_.url(); }

  tarn::base::testing::ScopedEnv noProxy_{"NO_PROXY", "127.0.0.1"};
  tarn::base::testing::ScopedEnv curlBundle_{"CURL_CA_BUNDLE", std::nullopt};
  tarn::base::testing::ScopedEnv certFile_{"SSL_CERT_FILE", std::nullopt};
  tarn::base::testing::ScopedEnv certDir_{"SSL_CERT_DIR", std::nullopt};
  tarn::testing::PrivateCASite site_;
  const tarn::base::testing::TestDir& dir_ = site_.dir();
};

TEST_F(PrivateCA, KomariClientTrustsOnlyTheNamedCA) {
  const auto bg = tarn::base::Context::background();
  using Env = std::vector<std::pair<const char*, std::string>>;
  struct Case {
    const char* name;
    std::string caFile;  // the client's own setting
    Env env;
    bool ok;
  };
  const std::string ca = caFile().string();
  const std::string other = otherCAFile().string();
  const std::string folder = hashedDir().string();
  const Case cases[] = {
      {"system store only", "", {}, false},
      {"named CA file", ca, {}, true},
      {"CURL_CA_BUNDLE", "", {{"CURL_CA_BUNDLE", ca}}, true},
      {"SSL_CERT_FILE", "", {{"SSL_CERT_FILE", ca}}, true},
      {"SSL_CERT_DIR, a hashed folder holding the CA", "", {{"SSL_CERT_DIR", folder}}, true},
      {"SSL_CERT_DIR without the CA", "", {{"SSL_CERT_DIR", dir_.path().string()}}, false},
      {"a named file replaces the folder", other, {{"SSL_CERT_DIR", folder}}, false},
      {"CURL_CA_BUNDLE replaces the folder", "",
       {{"SSL_CERT_DIR", folder}, {"CURL_CA_BUNDLE", other}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<tarn::base::testing::ScopedEnv>> env;
    for (const auto& [name, value] : c.env) {
      env.push_back(std::make_unique<tarn::base::testing::ScopedEnv>(name, value));
    }
    tarn::komari::ClientOptions options;
    options.url = url();
    options.caFile = c.caFile;
    auto client = tarn::komari::NewClient(options);
    ASSERT_TRUE(client) << client.error().message;
    auto version = client->Version(bg);
    if (c.ok) {
      ASSERT_TRUE(version) << version.error().message;
      EXPECT_EQ(version->Version, "9.9.9");
    } else {
      ASSERT_FALSE(version);
      EXPECT_THAT(version.error().message, HasSubstr("certificate"));
    }
  }
}

TEST_F(PrivateCA, UnreadableCAFileIsNamed) {
  const std::string missing = (dir_.path() / "missing.pem").string();
  tarn::komari::ClientOptions options;
  options.url = url();
  options.caFile = missing;
  auto client = tarn::komari::NewClient(options);
  ASSERT_FALSE(client);
  EXPECT_EQ(client.error().message, "read CA file \"" + missing + "\": No such file or directory");

  const tarn::base::testing::ScopedEnv fromVariable("SSL_CERT_FILE", dir_.path().string());
  options.caFile = "";
  auto viaVariable = tarn::komari::NewClient(options);
  ASSERT_FALSE(viaVariable);
  EXPECT_EQ(viaVariable.error().message,
            "read CA file \"" + dir_.path().string() + "\" (SSL_CERT_FILE): Is a directory");
}

TEST_F(PrivateCA, UpdaterTrustsTheNamedCA) {
  const auto bg = tarn::base::Context::background();
  const std::string asset = url() + "/asset";
  const tarn::update::HTTPClient system(10 * tarn::base::kSecond, tarn::update::Credentials{});
  auto refused = tarn::update::downloadBytes(bg, system, asset);
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().message, HasSubstr("certificate"));

  const tarn::update::HTTPClient trusting(10 * tarn::base::kSecond, tarn::update::Credentials{},
                                          tarn::net::Settings{caFile().string()});
  auto got = tarn::update::downloadBytes(bg, trusting, asset);
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(*got, "asset bytes");
}

// The summary and the check name the CA the same ways: flag, variable or
// setting; without one the certificate is refused.
TEST_F(PrivateCA, TarnTrustsTheCAByFlagSettingOrVariable) {
  const std::string settings = dir_.file("config.json", R"({"ca_file":")" + caFile().string() + R"("})");
  const std::string ca = caFile().string();
  struct Case {
    const char* name;
    std::vector<std::string> args;  // after the URL
    std::vector<std::string> env;
    int status;
    const char* out;  // the start of standard output
  };
  const Case cases[] = {
      {"--once, no CA named", {"--once"}, {}, 1, ""},
      {"--once --ca-file", {"--once", "--ca-file", ca}, {}, 0, "Private CA ("},
      {"--once, TARN_CA_FILE", {"--once"}, {"TARN_CA_FILE=" + ca}, 0, "Private CA ("},
      {"--once, settings key ca_file", {"--once", "--config", settings}, {}, 0, "Private CA ("},
      {"--once, CURL_CA_BUNDLE", {"--once"}, {"CURL_CA_BUNDLE=" + ca}, 0, "Private CA ("},
      {"--once, SSL_CERT_FILE", {"--once"}, {"SSL_CERT_FILE=" + ca}, 0, "Private CA ("},
      {"check, no CA named", {"check"}, {}, 3, "KOMARI UNKNOWN - "},
      {"check --ca-file", {"check", "--ca-file", ca}, {}, 0, "KOMARI OK - "},
      {"check, TARN_CA_FILE", {"check"}, {"TARN_CA_FILE=" + ca}, 0, "KOMARI OK - "},
      {"check, settings key ca_file", {"check", "--config", settings}, {}, 0, "KOMARI OK - "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{c.args.front(), "--url", url()};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    const auto r = tarn::testing::runTarn(args, c.env);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_THAT(r.out, ::testing::StartsWith(c.out));
    if (c.status != 0) {
      EXPECT_THAT(r.out + r.err, HasSubstr("certificate"));
    }
  }
}

}  // namespace
