// Tests of the simulated Komari server, driven over loopback HTTP.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "sim_process.hpp"

namespace tarn::testing {
namespace {

std::string rpcBody(const std::string& method, const std::string& params = "{}") {
  return R"({"jsonrpc":"2.0","method":")" + method + R"(","params":)" + params + R"(,"id":1})";
}

TEST(SimProcess, PrintsUrlAndAnswersTheNodeList) {
  SimProcess sim({"--nodes", "3"});
  EXPECT_EQ(sim.url(), "http://127.0.0.1:" + std::to_string(sim.port()));
  httplib::Client cli("127.0.0.1", sim.port());
  auto res = cli.Post("/api/rpc2", rpcBody("common:getNodes"), "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_NE(res->body.find("\"name\":\"web-01\""), std::string::npos);
  EXPECT_EQ(sim.requests(), 1);
}

}  // namespace
}  // namespace tarn::testing
