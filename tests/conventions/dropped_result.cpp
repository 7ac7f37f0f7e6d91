// Must not compile: a result dropped without `(void)`.
#include "base/result.hpp"

namespace {
tarn::base::Status mayFail() { return tarn::base::fail("no"); }
}  // namespace

int main() {
  mayFail();
  return 0;
}
