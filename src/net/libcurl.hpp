#pragma once
// Where libcurl is a shared library it is opened on first use, not by the
// system's loader at start: as Debian builds it, it brings some thirty
// libraries of its own (TLS, IDN, Kerberos, LDAP, SSH and more), whose
// mapping and relocation would otherwise be paid by every run, `tarn version`
// and `tarn help` included. The rest of src/net calls curl's functions by
// their usual names; on such systems libcurl_posix.cpp defines them, each
// forwarding to the library once it is open. A static Windows build links
// libcurl in.

#include "base/result.hpp"

namespace tarn::net {

// Opens libcurl the first time (later calls give the first answer). Fails
// with "tarn needs libcurl: " and the loader's reason, or the name of a
// function the library lacks.
base::Status loadLibcurl();

}  // namespace tarn::net
