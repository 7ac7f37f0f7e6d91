#pragma once
// Which certificates a client trusts: a PEM bundle named by the user, or
// the system's. Verification itself is never switched off.

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tarn::net {

// The bundle to trust: `configured` (tarn's own flag, variable or setting)
// when set, else CURL_CA_BUNDLE, else SSL_CERT_FILE, as curl's own program
// reads them; empty for the system's store. A file that cannot be read fails
// with "read CA file \"PATH\": <reason>", naming the variable it came from.
base::Result<std::string> trustedCAFile(std::string_view configured);

}  // namespace tarn::net
