// A certificate authority made by the test and a loopback HTTPS server
// whose certificate it signed, for the tests of what tarn trusts.
//
// Header-only: the integration test files share it.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <httplib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "serve_thread.hpp"
#include "testing/test_support.hpp"

namespace tarn::testing {

namespace ca_detail {

namespace fs = std::filesystem;
using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

inline KeyPtr newKey() {
  KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), &EVP_PKEY_free);
  if (!key) throw std::runtime_error("key generation failed");
  return key;
}

inline void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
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
inline CertPtr makeCert(const char* cn, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, long serial) {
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
    addExtension(cert.get(), signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
  }
  if (X509_sign(cert.get(), issuerKey, EVP_sha256()) == 0) throw std::runtime_error("signing failed");
  return cert;
}

inline void writePEM(const fs::path& path, X509* cert, EVP_PKEY* key) {
  std::unique_ptr<std::FILE, decltype(&std::fclose)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f) throw std::runtime_error("cannot write " + path.string());
  if (cert != nullptr) PEM_write_X509(f.get(), cert);
  if (key != nullptr) PEM_write_PrivateKey(f.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
}

}  // namespace ca_detail

/// A private CA (ca.pem; the same under its subject-hash name in the folder
/// certs/), another CA that signed nothing here (other-ca.pem), and an HTTPS
/// server on 127.0.0.1 with a certificate the first signed, answering the
/// Komari calls a snapshot makes and GET /asset.
class PrivateCASite {
 public:
  PrivateCASite() {
    auto caKey = ca_detail::newKey();
    auto ca = ca_detail::makeCert("tarn test CA", caKey.get(), nullptr, caKey.get(), 1);
    auto key = ca_detail::newKey();
    auto leaf = ca_detail::makeCert("127.0.0.1", key.get(), ca.get(), caKey.get(), 2);
    ca_detail::writePEM(caFile(), ca.get(), nullptr);
    // The same CA in a folder under its subject-hash name, as
    // `openssl rehash` installs a certificate into /etc/ssl/certs.
    std::filesystem::create_directory(hashedDir());
    char hashName[16];
    std::snprintf(hashName, sizeof hashName, "%08lx.0", X509_subject_name_hash(ca.get()));
    ca_detail::writePEM(hashedDir() / hashName, ca.get(), nullptr);
    auto otherKey = ca_detail::newKey();
    auto other = ca_detail::makeCert("another CA", otherKey.get(), nullptr, otherKey.get(), 3);
    ca_detail::writePEM(otherCAFile(), other.get(), nullptr);
    ca_detail::writePEM(dir_.path() / "server.pem", leaf.get(), nullptr);
    ca_detail::writePEM(dir_.path() / "server.key", nullptr, key.get());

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
      } else if (req.body.find("\"common:getNodes\"") != std::string::npos) {
        result = R"({"n1":{"uuid":"n1","name":"one"}})";
      } else if (req.body.find("\"common:getNodesLatestStatus\"") != std::string::npos) {
        result = R"({"n1":{"client":"n1","online":true}})";
      }
      res.set_content(R"({"jsonrpc":"2.0","id":1,"result":)" + result + "}", "application/json");
    });
    server_->Get("/asset", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("asset bytes", "application/octet-stream");
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = serveInThread(*server_);
  }
  PrivateCASite(const PrivateCASite&) = delete;
  PrivateCASite& operator=(const PrivateCASite&) = delete;
  ~PrivateCASite() {
    server_->stop();
    thread_.join();
  }

  std::filesystem::path caFile() const { return dir_.path() / "ca.pem"; }
  std::filesystem::path hashedDir() const { return dir_.path() / "certs"; }
  std::filesystem::path otherCAFile() const { return dir_.path() / "other-ca.pem"; }
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_); }
  /// The same server by name, for TLS stacks that match no IP address.
  std::string localhostURL() const { return "https://localhost:" + std::to_string(port_); }
  const base::testing::TestDir& dir() const { return dir_; }

 private:
  base::testing::TestDir dir_;
  std::unique_ptr<httplib::SSLServer> server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace tarn::testing
