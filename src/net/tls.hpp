#pragma once
// Which certificates a client trusts: a PEM bundle named by the user, or
// the system's. Verification itself is never switched off.

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "net/session.hpp"

namespace tarn::net {

// The trust of a client. The bundle is `configured` (tarn's own flag,
// variable or setting) when set, else CURL_CA_BUNDLE, else SSL_CERT_FILE, as
// curl's own program reads them; a file that cannot be read fails with
// "read CA file \"PATH\": <reason>", naming the variable it came from.
// Without a bundle, the folder SSL_CERT_DIR names (as OpenSSL reads it)
// replaces the system's store; without that, the system's store is used.
base::Result<Settings> trustSettings(std::string_view configured);

// True when `dir` holds certificates under the names OpenSSL looks issuers
// up by, their subject hash ("5ad8a5d6.0"), as `openssl rehash` and
// Debian's update-ca-certificates write them.
bool isHashedCertDir(const std::string& dir);

}  // namespace tarn::net
