// libcurl opened on first use (see libcurl.hpp). This file defines the curl
// functions the rest of src/net calls; each forwards to the library's own.
// The program is not linked with libcurl, so these definitions are the only
// ones it has, and nothing exports them: the library's calls among its own
// functions stay inside it.
#include <curl/curl.h>

#include <cstdarg>
#include <optional>
#include <string>

#include "base/shared_library.hpp"
#include "net/libcurl.hpp"

namespace tarn::net {

namespace {

struct Libcurl {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_free) free = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_reset) easy_reset = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_multi_init) multi_init = nullptr;
  decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&::curl_multi_perform) multi_perform = nullptr;
  decltype(&::curl_multi_poll) multi_poll = nullptr;
  decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
  decltype(&::curl_multi_info_read) multi_info_read = nullptr;
  decltype(&::curl_multi_strerror) multi_strerror = nullptr;
  decltype(&::curl_url) url = nullptr;
  decltype(&::curl_url_cleanup) url_cleanup = nullptr;
  decltype(&::curl_url_get) url_get = nullptr;
  decltype(&::curl_url_set) url_set = nullptr;
  decltype(&::curl_url_strerror) url_strerror = nullptr;
};

struct Loaded {
  Libcurl fn;
  std::optional<base::Error> error;
};

Loaded open() {
  Loaded out;
  auto lib = base::SharedLibrary::open({"libcurl.so.4", "libcurl.4.dylib"});
  if (!lib) {
    out.error = base::Error("tarn needs libcurl: " + lib.error().message);
    return out;
  }
  Libcurl& f = out.fn;
  const bool complete =
      lib->bind("curl_global_init", f.global_init) && lib->bind("curl_free", f.free) &&
      lib->bind("curl_slist_append", f.slist_append) &&
      lib->bind("curl_slist_free_all", f.slist_free_all) &&
      lib->bind("curl_easy_init", f.easy_init) && lib->bind("curl_easy_cleanup", f.easy_cleanup) &&
      lib->bind("curl_easy_reset", f.easy_reset) && lib->bind("curl_easy_setopt", f.easy_setopt) &&
      lib->bind("curl_easy_getinfo", f.easy_getinfo) &&
      lib->bind("curl_easy_strerror", f.easy_strerror) &&
      lib->bind("curl_multi_init", f.multi_init) &&
      lib->bind("curl_multi_cleanup", f.multi_cleanup) &&
      lib->bind("curl_multi_add_handle", f.multi_add_handle) &&
      lib->bind("curl_multi_remove_handle", f.multi_remove_handle) &&
      lib->bind("curl_multi_perform", f.multi_perform) &&
      lib->bind("curl_multi_poll", f.multi_poll) &&
      lib->bind("curl_multi_wakeup", f.multi_wakeup) &&
      lib->bind("curl_multi_info_read", f.multi_info_read) &&
      lib->bind("curl_multi_strerror", f.multi_strerror) && lib->bind("curl_url", f.url) &&
      lib->bind("curl_url_cleanup", f.url_cleanup) && lib->bind("curl_url_get", f.url_get) &&
      lib->bind("curl_url_set", f.url_set) && lib->bind("curl_url_strerror", f.url_strerror);
  if (!complete) {
    out.fn = {};
    out.error = base::Error("tarn needs libcurl: it lacks " + lib->missing());
  }
  return out;
}

const Loaded& loaded() {
  static const Loaded once = open();
  return once;
}

// Calls the library's function, or answers `unloaded` when the library
// could not be opened (the callers ask loadLibcurl() first, so that only a
// caller that did not would see it).
template <class Fn, class Fallback, class... Args>
auto call(Fn Libcurl::*member, Fallback unloaded, Args... args) {
  Fn fn = loaded().fn.*member;
  using R = decltype(fn(args...));
  if (fn == nullptr) return static_cast<R>(unloaded);
  return fn(args...);
}

template <class Fn, class... Args>
void callVoid(Fn Libcurl::*member, Args... args) {
  if (Fn fn = loaded().fn.*member) fn(args...);
}

constexpr const char* kUnloaded = "libcurl could not be loaded";

// curl_url_get takes a const handle in later curl releases; its definition here
// follows whichever header the build sees.
template <class>
struct FirstParameter;
template <class R, class First, class... Rest>
struct FirstParameter<R (*)(First, Rest...)> {
  using type = First;
};
using UrlGetHandle = FirstParameter<decltype(&::curl_url_get)>::type;

}  // namespace

base::Status loadLibcurl() {
  if (const auto& error = loaded().error) return base::fail(*error);
  return {};
}

}  // namespace tarn::net

using tarn::net::call;
using tarn::net::callVoid;
using tarn::net::kUnloaded;
using tarn::net::Libcurl;
using tarn::net::UrlGetHandle;

// The names are in parentheses so that the macros curl's header may define
// for its type checks (curl_easy_setopt, curl_easy_getinfo) leave them alone.
extern "C" {

CURLcode(curl_global_init)(long flags) {
  return call(&Libcurl::global_init, CURLE_FAILED_INIT, flags);
}
void(curl_free)(void* p) { callVoid(&Libcurl::free, p); }
curl_slist*(curl_slist_append)(curl_slist* list, const char* line) {
  return call(&Libcurl::slist_append, nullptr, list, line);
}
void(curl_slist_free_all)(curl_slist* list) { callVoid(&Libcurl::slist_free_all, list); }

CURL*(curl_easy_init)(void) { return call(&Libcurl::easy_init, nullptr); }
void(curl_easy_cleanup)(CURL* easy) { callVoid(&Libcurl::easy_cleanup, easy); }
void(curl_easy_reset)(CURL* easy) { callVoid(&Libcurl::easy_reset, easy); }
const char*(curl_easy_strerror)(CURLcode code) {
  return call(&Libcurl::easy_strerror, kUnloaded, code);
}

// These two have curl's variadic signatures, whose last named parameter is
// an enumeration: C++ leaves va_start on one undefined where the enumeration
// would be promoted, which clang points out. curl's enumerations have int's
// size and are passed as an int is, on every ABI curl is built for.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif

// The value's type follows from the option's number, the way curl itself
// reads it: longs, then object pointers, function pointers, curl_off_t and
// blobs, each type in a block of 10000.
CURLcode(curl_easy_setopt)(CURL* easy, CURLoption option, ...) {
  va_list args;
  va_start(args, option);
  CURLcode rc = CURLE_FAILED_INIT;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    rc = call(&Libcurl::easy_setopt, rc, easy, option, va_arg(args, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    rc = call(&Libcurl::easy_setopt, rc, easy, option, va_arg(args, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    using AnyFunction = void (*)();
    rc = call(&Libcurl::easy_setopt, rc, easy, option, va_arg(args, AnyFunction));
  } else if (option < CURLOPTTYPE_BLOB) {
    rc = call(&Libcurl::easy_setopt, rc, easy, option, va_arg(args, curl_off_t));
  } else {
    rc = call(&Libcurl::easy_setopt, rc, easy, option, va_arg(args, void*));
  }
  va_end(args);
  return rc;
}

// Every kind of information is written through a pointer.
CURLcode(curl_easy_getinfo)(CURL* easy, CURLINFO info, ...) {
  va_list args;
  va_start(args, info);
  void* out = va_arg(args, void*);
  va_end(args);
  return call(&Libcurl::easy_getinfo, CURLE_FAILED_INIT, easy, info, out);
}

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

CURLM*(curl_multi_init)(void) { return call(&Libcurl::multi_init, nullptr); }
CURLMcode(curl_multi_cleanup)(CURLM* multi) {
  return call(&Libcurl::multi_cleanup, CURLM_BAD_HANDLE, multi);
}
CURLMcode(curl_multi_add_handle)(CURLM* multi, CURL* easy) {
  return call(&Libcurl::multi_add_handle, CURLM_BAD_HANDLE, multi, easy);
}
CURLMcode(curl_multi_remove_handle)(CURLM* multi, CURL* easy) {
  return call(&Libcurl::multi_remove_handle, CURLM_BAD_HANDLE, multi, easy);
}
CURLMcode(curl_multi_perform)(CURLM* multi, int* running) {
  return call(&Libcurl::multi_perform, CURLM_BAD_HANDLE, multi, running);
}
CURLMcode(curl_multi_poll)(CURLM* multi, curl_waitfd* extra, unsigned int count, int timeoutMs,
                           int* ready) {
  return call(&Libcurl::multi_poll, CURLM_BAD_HANDLE, multi, extra, count, timeoutMs, ready);
}
CURLMcode(curl_multi_wakeup)(CURLM* multi) {
  return call(&Libcurl::multi_wakeup, CURLM_BAD_HANDLE, multi);
}
CURLMsg*(curl_multi_info_read)(CURLM* multi, int* left) {
  return call(&Libcurl::multi_info_read, nullptr, multi, left);
}
const char*(curl_multi_strerror)(CURLMcode code) {
  return call(&Libcurl::multi_strerror, kUnloaded, code);
}

CURLU*(curl_url)(void) { return call(&Libcurl::url, nullptr); }
void(curl_url_cleanup)(CURLU* url) { callVoid(&Libcurl::url_cleanup, url); }
CURLUcode(curl_url_get)(UrlGetHandle url, CURLUPart what, char** part, unsigned int flags) {
  return call(&Libcurl::url_get, CURLUE_OUT_OF_MEMORY, url, what, part, flags);
}
CURLUcode(curl_url_set)(CURLU* url, CURLUPart what, const char* part, unsigned int flags) {
  return call(&Libcurl::url_set, CURLUE_OUT_OF_MEMORY, url, what, part, flags);
}
const char*(curl_url_strerror)(CURLUcode code) {
  return call(&Libcurl::url_strerror, kUnloaded, code);
}

}  // extern "C"
