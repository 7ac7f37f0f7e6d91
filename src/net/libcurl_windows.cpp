// The Windows build is one static executable with libcurl linked in.
#include "net/libcurl.hpp"

namespace tarn::net {

base::Status loadLibcurl() { return {}; }

}  // namespace tarn::net
