#pragma once
// Errors are values: a message, plus a kind for the few callers that must tell
// a cancelled or expired deadline from any other failure.

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace tarn::base {

enum class ErrorKind {
  other,
  canceled,          // the caller's context was cancelled
  deadline_exceeded  // the caller's context or a time-out expired
};

struct Error {
  std::string message;
  ErrorKind kind = ErrorKind::other;
  // One line of help printed after the message where the message alone
  // leaves the user guessing what to do; empty for most errors.
  std::string hint;

  Error() = default;
  explicit Error(std::string msg, ErrorKind k = ErrorKind::other)
      : message(std::move(msg)), kind(k) {}
};

// Returns the error with "context: " put in front of its message; the kind
// and the hint are kept.
inline Error wrap(std::string_view context, Error inner) {
  inner.message.insert(0, ": ");
  inner.message.insert(0, context);
  return inner;
}

// The value of an operation that may fail, or its error. Marked must-use, so
// that a dropped error does not compile quietly: a caller that means to drop
// one says so with `(void)`.
template <class T>
class [[nodiscard]] Result : public std::expected<T, Error> {
 public:
  using std::expected<T, Error>::expected;
  Result(std::expected<T, Error> e) : std::expected<T, Error>(std::move(e)) {}  // NOLINT
};

// The result of an operation that yields nothing but may fail.
using Status = Result<void>;

inline std::unexpected<Error> fail(std::string msg, ErrorKind kind = ErrorKind::other) {
  return std::unexpected<Error>(Error(std::move(msg), kind));
}

inline std::unexpected<Error> fail(Error err) { return std::unexpected<Error>(std::move(err)); }

// What a std::bad_alloc becomes where it is caught: a reply or a fleet too
// big for the memory left. Short enough to be made without allocating.
inline Error outOfMemoryError() { return Error("out of memory"); }

}  // namespace tarn::base

// Returns the error of a Status-like expression from the enclosing function,
// which may return any Result.
#define TARN_RETURN_IF_ERROR(expr)                                         \
  do {                                                                     \
    if (auto tarn_status_ = (expr); !tarn_status_)                         \
      return ::tarn::base::fail(std::move(tarn_status_).error());          \
  } while (false)

// Declares `var` with the value of a Result expression, or returns its error
// from the enclosing function.
#define TARN_ASSIGN_OR_RETURN(var, expr)                                   \
  auto var = (expr);                                                       \
  if (!var) return ::tarn::base::fail(std::move(var).error())
