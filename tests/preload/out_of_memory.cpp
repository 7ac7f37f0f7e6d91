// Preloaded into tarn by the tests (LD_PRELOAD): on the thread that has just
// read a reply to its end (the server closed the connection), the next
// operator new that may throw fails with std::bad_alloc. That is where a
// reply too big for the memory left makes itself felt: once it has arrived,
// while it is decoded and the next request is made. The forms that return
// null instead of throwing are left alone, so that the failure always takes
// the path of the exception.
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cstdlib>
#include <new>

namespace {

thread_local bool failNext = false;

using RecvFunction = ssize_t (*)(int, void*, size_t, int);

void* allocate(std::size_t n) { return std::malloc(n == 0 ? 1 : n); }

}  // namespace

extern "C" ssize_t recv(int fd, void* buffer, size_t length, int flags) {
  static const auto real = reinterpret_cast<RecvFunction>(::dlsym(RTLD_NEXT, "recv"));
  const ssize_t got = real(fd, buffer, length, flags);
  if (got == 0) failNext = true;
  return got;
}

void* operator new(std::size_t n) {
  if (failNext) {
    failNext = false;
    throw std::bad_alloc();
  }
  for (;;) {
    if (void* p = allocate(n)) return p;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
