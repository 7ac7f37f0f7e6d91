#pragma once
// GoogleMock matchers for results: EXPECT_THAT(r, IsOk()) and
// EXPECT_THAT(r, FailsWith(HasSubstr("timeout"))). On a mismatch they print
// the error's message, or that the result holds a value.

#include <gmock/gmock.h>

#include <string>

namespace tarn::base::testing {

MATCHER(IsOk, negation ? "fails" : "succeeds") {
  if (arg.has_value()) return true;
  *result_listener << "fails with \"" << arg.error().message << "\"";
  return false;
}

MATCHER_P(FailsWith, message,
          "fails with a message that " +
              ::testing::DescribeMatcher<std::string>(message, negation)) {
  if (arg.has_value()) {
    *result_listener << "succeeds";
    return false;
  }
  *result_listener << "fails with \"" << arg.error().message << "\"";
  return ::testing::ExplainMatchResult(message, arg.error().message, result_listener);
}

}  // namespace tarn::base::testing
