#include "net/url.hpp"

#include <gtest/gtest.h>

namespace tarn::net {
namespace {

TEST(MaskUserInfo, HidesThePasswordAndNothingElse) {
  const struct {
    const char* name;
    const char* url;
    const char* want;
  } cases[] = {
      {"user and password", "https://ops:s3cret@k.example.com/panel",
       "https://ops:xxxxx@k.example.com/panel"},
      {"with a port, query and fragment", "http://ops:s3cret@10.0.0.5:8080/api/rpc2?a=1#top",
       "http://ops:xxxxx@10.0.0.5:8080/api/rpc2?a=1#top"},
      {"an empty password", "https://ops:@k.example.com", "https://ops:xxxxx@k.example.com"},
      {"an empty user", "https://:s3cret@k.example.com", "https://:xxxxx@k.example.com"},
      {"a raw @ in the password", "https://ops:s3@cr@t@k.example.com/",
       "https://ops:xxxxx@k.example.com/"},
      {"no scheme", "ops:s3cret@k.example.com/x", "ops:xxxxx@k.example.com/x"},
      {"a user alone", "https://ops@k.example.com/", "https://ops@k.example.com/"},
      {"no user information", "https://k.example.com:8443/x", "https://k.example.com:8443/x"},
      {"an @ in the path only", "https://k.example.com/a:b@c", "https://k.example.com/a:b@c"},
      {"an @ in the query only", "https://k.example.com?u=a:b@c", "https://k.example.com?u=a:b@c"},
      {"an IPv6 host", "http://ops:s3cret@[::1]:25774/", "http://ops:xxxxx@[::1]:25774/"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(maskUserInfo(c.url), c.want) << c.name;
}

}  // namespace
}  // namespace tarn::net
