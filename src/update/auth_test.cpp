/*
 * Checks which environment variable supplies the token, how a URL is reduced to its origin, and
 * which requests get the authorization header. The URLs are only parsed and compared, so no
 * request is sent. The last test joins the parts by building credentials from the environment and
 * a URL.
 */
#include "update/auth.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "testing/test_support.hpp"

namespace tarn::update {
namespace {

using base::testing::ScopedEnv;

TEST(AccessToken, PrefersTheUpdateToken) {
  struct Case {
    const char* name;
    std::optional<std::string> updateToken;
    std::optional<std::string> giteaToken;
    std::string want;
  };
  // An unset variable and an empty one are separate rows, since accessToken must treat both as
  // missing. The spaces survive because the value is tested for emptiness only.
  const std::vector<Case> cases = {
      {"neither", std::nullopt, std::nullopt, ""},
      {"only GITEA_TOKEN", std::nullopt, "gitea", "gitea"},
      {"both: TARN_UPDATE_TOKEN wins", "tarn", "gitea", "tarn"},
      {"empty TARN_UPDATE_TOKEN falls back", "", "gitea", "gitea"},
      {"only TARN_UPDATE_TOKEN", "tarn", std::nullopt, "tarn"},
      {"value kept untrimmed", " spaced ", std::nullopt, " spaced "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv a("TARN_UPDATE_TOKEN", c.updateToken);
    ScopedEnv b("GITEA_TOKEN", c.giteaToken);
    EXPECT_EQ(accessToken(), c.want);
  }
}

TEST(OriginOf, NamesSchemeHostAndPort) {
  struct Case {
    const char* url;
    const char* want;
  };
  // The first three rows must give one and the same text, since addAuth compares origins as plain
  // strings. A missing port comes from the scheme, 443 for https and 80 for http.
  const std::vector<Case> cases = {
      {"https://git.example.com/api/v1/repos/o/r", "https://git.example.com:443"},
      {"https://git.example.com:443/x", "https://git.example.com:443"},
      {"HTTPS://Git.Example.COM/x", "https://git.example.com:443"},
      {"http://127.0.0.1:8080/a?b#c", "http://127.0.0.1:8080"},
      {"http://git.example.com/", "http://git.example.com:80"},
      {"http://[::1]:9/", "http://[::1]:9"},
      {"not a url", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(originOf(c.url), c.want);
  }
}

TEST(AddAuth, SendsTheTokenOnlyToTheAPIOrigin) {
  const Credentials creds{"s3cret", originOf("https://git.example.com/api/v1/repos/o/r")};
  struct Case {
    const char* name;
    const char* url;
    bool wantToken;
  };
  // Each refused row that parses differs from the API origin in scheme, host or port. In the user
  // info row the host is what follows the "@", so the familiar name before it counts for nothing.
  const std::vector<Case> cases = {
      {"API path", "https://git.example.com/api/v1/repos/o/r/releases/latest", true},
      {"asset on the same host", "https://git.example.com/o/r/releases/download/v1/a.tar.gz", true},
      {"explicit default port", "https://git.example.com:443/x", true},
      {"host case differs", "https://GIT.example.com/x", true},
      {"other host", "https://cdn.example.net/a.tar.gz", false},
      {"subdomain", "https://evil.git.example.com/x", false},
      {"lookalike suffix", "https://git.example.com.evil.test/x", false},
      {"other port", "https://git.example.com:8443/x", false},
      {"plain http", "http://git.example.com/x", false},
      {"user info naming the host", "https://git.example.com@evil.test/x", false},
      {"unparsable", "::::", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The request starts with one header, so an added token line is the second and a refusal
    // leaves the count at 1.
    Request req{c.url, {"Accept: application/json"}};
    addAuth(req, creds);
    if (c.wantToken) {
      ASSERT_EQ(req.headers.size(), 2U);
      EXPECT_EQ(req.headers[1], "Authorization: token s3cret");
    } else {
      EXPECT_EQ(req.headers.size(), 1U);
    }
  }
}

TEST(AddAuth, NoTokenNoHeader) {
  Request req{"https://git.example.com/x", {}};
  // The origins match here, so the empty token alone keeps the header out.
  addAuth(req, Credentials{"", originOf("https://git.example.com/")});
  EXPECT_TRUE(req.headers.empty());
  // A URL that does not parse gives no origin, and so nothing can match it.
  addAuth(req, Credentials{"t", ""});
  EXPECT_TRUE(req.headers.empty());
}

TEST(CredentialsFor, BindsTheEnvironmentTokenToTheAPIOrigin) {
  ScopedEnv a("TARN_UPDATE_TOKEN", std::nullopt);
  ScopedEnv b("GITEA_TOKEN", "g");
  const auto creds = credentialsFor("http://127.0.0.1:3000/api/v1/repos/o/r/");
  EXPECT_EQ(creds.token, "g");
  EXPECT_EQ(creds.origin, "http://127.0.0.1:3000");
}

}  // namespace
}  // namespace tarn::update
