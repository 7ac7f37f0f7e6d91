// The updater checks the release server's certificate: a loopback HTTPS
// server with a self-signed certificate is refused before any request (and
// so any token) is sent.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <stdlib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "update/auth.hpp"
#include "update/download.hpp"
#include "update/http_client.hpp"

namespace {

namespace fs = std::filesystem;

// Writes a fresh self-signed certificate for 127.0.0.1 and its key as PEM files.
void writeSelfSigned(const fs::path& certPath, const fs::path& keyPath) {
  // Each OpenSSL object sits in a unique_ptr with its own free function, so the throws below
  // release whatever has been made so far.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"),
                                                          &EVP_PKEY_free);
  if (!key) throw std::runtime_error("key generation failed");
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), &X509_free);
  // X.509 versions are stored counting from zero, so 2 means v3.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  // Valid from an hour ago to an hour ahead, so the dates give no reason for a refusal and only
  // trust is left.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                             -1, -1, 0);
  // Issuer equal to subject, signed with its own key, is what makes it self-signed. Signing comes
  // last because the signature covers every field set above.
  X509_set_issuer_name(cert.get(), name);
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) throw std::runtime_error("signing failed");

  std::unique_ptr<std::FILE, decltype(&std::fclose)> c(std::fopen(certPath.c_str(), "wb"), &std::fclose);
  std::unique_ptr<std::FILE, decltype(&std::fclose)> k(std::fopen(keyPath.c_str(), "wb"), &std::fclose);
  if (!c || !k) throw std::runtime_error("cannot write the certificate files");
  PEM_write_X509(c.get(), cert.get());
  // With no cipher given the key is written unencrypted, so the server can load it without a
  // passphrase. Both files are flushed and closed on return, before the server reads them.
  PEM_write_PrivateKey(k.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
}

TEST(UpdateTLS, SelfSignedCertificateIsRefused) {
  // mkdtemp replaces the X's in place, so pattern holds the real directory name only after the
  // call.
  std::string pattern = (fs::temp_directory_path() / "tarn-update-tls-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  writeSelfSigned(dir / "cert.pem", dir / "key.pem");

  httplib::SSLServer server((dir / "cert.pem").c_str(), (dir / "key.pem").c_str());
  ASSERT_TRUE(server.is_valid());
  // Atomic because the handler counts on a server thread while the test body reads the value.
  std::atomic<int> served{0};
  server.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
    ++served;
    res.set_content("should not be read", "text/plain");
  });
  // Binding before the thread starts makes the port known here; listen_after_bind then blocks in
  // its own thread until stop.
  const int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread loop([&] { server.listen_after_bind(); });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server.is_running() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  ::setenv("NO_PROXY", "127.0.0.1", 1);
  const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/api/v1/repos/o/r/releases/latest";
  // The token is tied to the origin of url itself, so this request is one it is meant for.
  const tarn::update::HTTPClient client(10 * tarn::base::kSecond,
                                        tarn::update::Credentials{"tls-token", tarn::update::originOf(url)});
  auto got = tarn::update::downloadBytes(tarn::base::Context::background(), client, url);

  // Stop and join come before the assertions: a failed ASSERT returns at once, and destroying a
  // joinable thread ends the process.
  server.stop();
  loop.join();
  std::error_code ec;
  fs::remove_all(dir, ec);

  ASSERT_FALSE(got.has_value());
  EXPECT_THAT(got.error().message, ::testing::StartsWith("GET " + url + ": "));
  // Tells a certificate refusal from other failures, such as a refused connection, which would
  // also leave served at 0.
  EXPECT_THAT(got.error().message, ::testing::HasSubstr("certificate"));
  EXPECT_EQ(served.load(), 0);
}

}  // namespace
