// Trusting a private certificate authority: a loopback HTTPS server whose
// certificate a CA made here signed is refused by the Komari client, the
// updater and the tarn binary until that CA's file is named, by flag,
// setting or the variables curl's own program reads.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "komari/client.hpp"
#include "run_tarn.hpp"
#include "serve_thread.hpp"
#include "testing/test_support.hpp"
#include "update/auth.hpp"
#include "update/download.hpp"
#include "update/http_client.hpp"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

KeyPtr newKey() {
  KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), &EVP_PKEY_free);
  if (!key) throw std::runtime_error("key generation failed");
  return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) throw std::runtime_error("bad extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for `cn` with `key`, signed by `issuerKey` (itself when
// `issuer` is null, for the CA).
CertPtr makeCert(const char* cn, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, long serial) {
  CertPtr cert(X509_new(), &X509_free);
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  X509* signer = issuer != nullptr ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (issuer == nullptr) {
    addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1");
  }
  if (X509_sign(cert.get(), issuerKey, EVP_sha256()) == 0) throw std::runtime_error("signing failed");
  return cert;
}

void writePEM(const fs::path& path, X509* cert, EVP_PKEY* key) {
  std::unique_ptr<std::FILE, decltype(&std::fclose)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f) throw std::runtime_error("cannot write " + path.string());
  if (cert != nullptr) PEM_write_X509(f.get(), cert);
  if (key != nullptr) PEM_write_PrivateKey(f.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
}

// A private CA (ca.pem) and an HTTPS server on 127.0.0.1 with a certificate
// it signed, answering the Komari calls a snapshot makes and a download.
class PrivateCA : public ::testing::Test {
 protected:
  PrivateCA() {
    auto caKey = newKey();
    auto ca = makeCert("tarn test CA", caKey.get(), nullptr, caKey.get(), 1);
    auto key = newKey();
    auto leaf = makeCert("127.0.0.1", key.get(), ca.get(), caKey.get(), 2);
    writePEM(caFile(), ca.get(), nullptr);
    writePEM(dir_.path() / "server.pem", leaf.get(), nullptr);
    writePEM(dir_.path() / "server.key", nullptr, key.get());

    server_ = std::make_unique<httplib::SSLServer>((dir_.path() / "server.pem").c_str(),
                                                   (dir_.path() / "server.key").c_str());
    if (!server_->is_valid()) throw std::runtime_error("TLS server setup failed");
    server_->Post("/api/rpc2", [](const httplib::Request& req, httplib::Response& res) {
      std::string result = "{}";
      if (req.body.find("\"common:getVersion\"") != std::string::npos) {
        result = R"({"version":"9.9.9","hash":"h"})";
      } else if (req.body.find("\"common:getPublicInfo\"") != std::string::npos) {
        result = R"({"sitename":"Private CA"})";
      } else if (req.body.find("\"rpc.methods\"") != std::string::npos) {
        result = "[]";
      } else if (req.body.find("\"rpc.version\"") != std::string::npos) {
        result = R"("2.0")";
      }
      res.set_content(R"({"jsonrpc":"2.0","id":1,"result":)" + result + "}", "application/json");
    });
    server_->Get("/asset", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("asset bytes", "application/octet-stream");
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = tarn::testing::serveInThread(*server_);
  }
  ~PrivateCA() override {
    server_->stop();
    thread_.join();
  }

  fs::path caFile() const { return dir_.path() / "ca.pem"; }
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_); }

  tarn::base::testing::TestDir dir_;
  // No proxy, and none of the variables that would choose a CA for us.
  tarn::base::testing::ScopedEnv noProxy_{"NO_PROXY", "127.0.0.1"};
  tarn::base::testing::ScopedEnv curlBundle_{"CURL_CA_BUNDLE", std::nullopt};
  tarn::base::testing::ScopedEnv certFile_{"SSL_CERT_FILE", std::nullopt};
  std::unique_ptr<httplib::SSLServer> server_;
  int port_ = 0;
  std::thread thread_;
};

TEST_F(PrivateCA, KomariClientTrustsOnlyTheNamedCA) {
  const auto bg = tarn::base::Context::background();
  struct Case {
    const char* name;
    std::string caFile;            // the client's own setting
    const char* variable;          // set to the CA file, or null
    bool ok;
  };
  const Case cases[] = {
      {"system store only", "", nullptr, false},
      {"named CA file", caFile().string(), nullptr, true},
      {"CURL_CA_BUNDLE", "", "CURL_CA_BUNDLE", true},
      {"SSL_CERT_FILE", "", "SSL_CERT_FILE", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<tarn::base::testing::ScopedEnv> variable;
    if (c.variable != nullptr) variable.emplace(c.variable, caFile().string());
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
