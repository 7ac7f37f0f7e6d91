#include "komari/decode.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "komari/timestamp.hpp"

namespace tarn::komari {
namespace {

using ::testing::HasSubstr;

// The instant of a UTC calendar time, worked out by std::chrono.
base::Time utc(int y, unsigned mo, unsigned d, int h, int mi, int s, std::int64_t ns = 0) {
  using namespace std::chrono;
  const sys_seconds t = sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
  return base::Time::fromUnix(t.time_since_epoch().count(), ns);
}

struct TimeCase {
  const char* name;
  const char* text;
  bool valid;
  base::Time instant{};
  int offset = 0;
};

TEST(ParseTimestamp, Shapes) {
  const TimeCase cases[] = {
      {"T and Z", "2026-07-17T01:02:03Z", true, utc(2026, 7, 17, 1, 2, 3)},
      {"nine digits and offset", "2026-07-17T09:02:03.123456789+08:00", true,
       utc(2026, 7, 17, 1, 2, 3, 123456789), 8 * 3600},
      {"space and offset", "2025-09-06 14:03:05+08:00", true, utc(2025, 9, 6, 6, 3, 5), 8 * 3600},
      {"space, comma, one digit, Z", "2025-09-06 14:03:05,5Z", true,
       utc(2025, 9, 6, 14, 3, 5, 500000000)},
      {"twelve digits keep nine", "2026-01-01T00:00:00.123456789999Z", true,
       utc(2026, 1, 1, 0, 0, 0, 123456789)},
      {"negative offset", "2026-01-01T00:00:00-05:30", true, utc(2026, 1, 1, 5, 30, 0),
       -(5 * 3600 + 30 * 60)},
      {"six digits", "2026-01-01 00:00:00.000001Z", true, utc(2026, 1, 1, 0, 0, 0, 1000)},
      {"leap day", "2024-02-29T12:00:00Z", true, utc(2024, 2, 29, 12, 0, 0)},
      {"the last second of year 9999", "9999-12-31T23:59:59Z", true, utc(9999, 12, 31, 23, 59, 59)},
      {"past 2262", "2299-01-01T00:00:00Z", true, utc(2299, 1, 1, 0, 0, 0)},
      {"year 0001, the zero time", "0001-01-01T00:00:00Z", true, base::Time{}},
      {"before 1677 with an offset", "1600-02-29T23:59:59.999999999-11:59", true,
       utc(1600, 3, 1, 11, 58, 59, 999999999), -(11 * 3600 + 59 * 60)},
      {"year 0000 east of UTC", "0000-01-01T00:30:00+01:00", true, utc(-1, 12, 31, 23, 30, 0),
       3600},
      {"the Unix epoch is not zero", "1970-01-01T00:00:00Z", true, base::Time::fromUnix(0)},
      {"no zone", "2026-07-17 01:02:03", false},
      {"date only", "2026-07-17", false},
      {"month 13", "2026-13-01T00:00:00Z", false},
      {"February 30", "2026-02-30T00:00:00Z", false},
      {"no leap day", "2025-02-29T00:00:00Z", false},
      {"hour 24", "2026-01-01T24:00:00Z", false},
      {"leading blank", " 2026-07-17T01:02:03Z", false},
      {"trailing blank", "2026-07-17T01:02:03Z ", false},
      {"point without digits", "2026-07-17T01:02:03.Z", false},
      {"lower-case t", "2026-07-17t01:02:03Z", false},
      {"lower-case z", "2026-07-17T01:02:03z", false},
      {"two spaces", "2026-07-17  01:02:03Z", false},
      {"offset without colon", "2026-07-17T01:02:03+0800", false},
      {"short year", "226-07-17T01:02:03Z", false},
      {"garbage after zone", "2026-07-17T01:02:03Zx", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto ts = parseTimestamp(c.text);
    ASSERT_EQ(ts.has_value(), c.valid);
    if (c.valid) {
      EXPECT_EQ(ts->instant, c.instant);
      EXPECT_EQ(ts->offsetSeconds, c.offset);
    }
  }
}

TEST(FormatTimestamp, WritesTheTextBackInItsOffset) {
  const std::pair<const char*, const char*> cases[] = {
      {"2026-07-17T01:02:03.123456789Z", "2026-07-17T01:02:03.123456789Z"},
      {"2025-09-06 14:03:05+08:00", "2025-09-06T14:03:05+08:00"},
      {"2025-09-06 14:03:05,5Z", "2025-09-06T14:03:05.5Z"},
      {"2026-01-01T00:00:00.000001000-05:30", "2026-01-01T00:00:00.000001-05:30"},
      {"9999-12-31T23:59:59Z", "9999-12-31T23:59:59Z"},
      {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
      {"0000-01-01T00:30:00+01:00", "0000-01-01T00:30:00+01:00"},
      {"1969-12-31T23:59:59.9-00:01", "1969-12-31T23:59:59.9-00:01"},
  };
  for (const auto& [text, want] : cases) {
    const auto ts = parseTimestamp(text);
    ASSERT_TRUE(ts.has_value()) << text;
    EXPECT_EQ(formatTimestamp(*ts), want) << text;
  }
  EXPECT_EQ(formatTimestamp(base::Timestamp{}), "0001-01-01T00:00:00Z");
}

TEST(DecodeNullTime, MissingAndErrors) {
  struct Case {
    const char* name;
    const char* json;
    bool ok;
    bool valid;
  };
  const Case cases[] = {
      {"null", R"({"expired_at":null})", true, false},
      {"empty text", R"({"expired_at":""})", true, false},
      {"absent", R"({})", true, false},
      {"unreadable text", R"({"expired_at":"soon"})", true, false},
      {"escaped text", R"({"expired_at":"2026-01-01T00:00:00\u005a"})", true, true},
      {"number", R"({"expired_at":1700000000})", false, false},
      {"flag", R"({"expired_at":true})", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Node n;
    auto st = decodeJSON(c.json, &n);
    ASSERT_EQ(st.has_value(), c.ok) << (st ? "" : st.error().message);
    EXPECT_EQ(n.ExpiredAt.valid, c.valid);
  }
}

TEST(DecodeRecords, TypeRules) {
  struct Case {
    const char* name;
    const char* json;
    const char* error;  // substring of the error, or null for success
  };
  const Case cases[] = {
      {"integer", R"({"cpu_cores":4})", nullptr},
      {"negative integer", R"({"weight":-1})", nullptr},
      {"minus zero", R"({"weight":-0})", nullptr},
      {"integer with fraction", R"({"cpu_cores":4.0})", "\"cpu_cores\": expected an integer"},
      {"integer with exponent", R"({"mem_total":1e3})", "\"mem_total\""},
      {"integer too large", R"({"mem_total":18446744073709551615})", "out of range"},
      {"integer as text", R"({"cpu_cores":"4"})", "expected an integer, got a string"},
      {"float from integer", R"({"price":3})", nullptr},
      {"float with exponent", R"({"price":1.5e2})", nullptr},
      {"float as text", R"({"price":"3"})", "\"price\": expected a number"},
      {"text as number", R"({"name":5})", "\"name\": expected a string, got a number"},
      {"flag true", R"({"hidden":true})", nullptr},
      {"flag as number", R"({"hidden":1})", "\"hidden\": expected true or false"},
      {"flag as text", R"({"hidden":"true"})", "expected true or false"},
      {"nulls everywhere", R"({"name":null,"cpu_cores":null,"hidden":null,"price":null})",
       nullptr},
      {"unknown members of any type", R"({"extra":{"a":[1,2]},"more":"x","n":1.5})", nullptr},
      {"not an object", R"([1])", "expected an object, got a list"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Node n;
    auto st = decodeJSON(c.json, &n);
    if (c.error == nullptr) {
      EXPECT_TRUE(st.has_value()) << st.error().message;
    } else {
      ASSERT_FALSE(st.has_value());
      EXPECT_THAT(st.error().message, HasSubstr(c.error));
    }
  }
}

TEST(DecodeRecords, NodeFields) {
  Node n;
  ASSERT_TRUE(decodeJSON(R"({"uuid":"u1","name":"tokyo \u003c1\u003e","cpu_cores":8,
      "mem_total":17179869184,"weight":3,"price":-1,"billing_cycle":30,"auto_renewal":true,
      "currency":"$","expired_at":"2026-08-17T06:00:00Z","tags":"a;b","hidden":false,
      "traffic_limit":1099511627776,"traffic_limit_type":"max","region":"🇯🇵",
      "created_at":"2025-09-06T14:03:05+08:00","name":"tokyo <2>"})",
                         &n));
  EXPECT_EQ(n.UUID, "u1");
  EXPECT_EQ(n.Name, "tokyo <2>");  // a repeated member: the later one counts
  EXPECT_EQ(n.CPUCores, 8);
  EXPECT_EQ(n.MemTotal, 17179869184);
  EXPECT_EQ(n.Weight, 3);
  EXPECT_EQ(n.Price, -1.0);
  EXPECT_EQ(n.BillingCycle, 30);
  EXPECT_TRUE(n.AutoRenewal);
  EXPECT_EQ(n.Currency, "$");
  EXPECT_TRUE(n.ExpiredAt.valid);
  EXPECT_EQ(n.ExpiredAt.time.instant, utc(2026, 8, 17, 6, 0, 0));
  EXPECT_EQ(n.Tags, "a;b");
  EXPECT_EQ(n.TrafficLimit, 1099511627776);
  EXPECT_EQ(n.TrafficLimitType, "max");
  EXPECT_EQ(n.Region, "🇯🇵");
  EXPECT_EQ(n.CreatedAt.time.offsetSeconds, 8 * 3600);
  EXPECT_FALSE(n.UpdatedAt.valid);
}

TEST(DecodeRecords, StatusWithPingAndAliases) {
  komari::Status s;
  ASSERT_TRUE(decodeJSON(R"({"client":"u1","time":"2026-07-17T01:02:03.5Z","cpu":12.5,
      "ram":1024,"load":0.5,"load5":0.25,"net_in":10,"net_out":20,"net_total_out":500,
      "net_total_in":700,"online":true,"uptime":3600,"message":"hi",
      "ping":{"3":{"name":"CT","latest":31,"avg":33,"tail":0.21,"loss":1.6,"min":29,"max":80},
              "4":null}})",
                         &s));
  EXPECT_EQ(s.Client, "u1");
  EXPECT_EQ(s.CPU, 12.5);
  EXPECT_EQ(s.RAM, 1024);
  EXPECT_EQ(s.Load5, 0.25);
  EXPECT_TRUE(s.Online);
  EXPECT_EQ(s.Uptime, 3600);
  EXPECT_EQ(s.NetTotalUp, 0);  // the alias is filled in by the client, not here
  EXPECT_EQ(s.NetTotalUpAlias, 500);
  EXPECT_EQ(s.NetDownAlias, 700);
  ASSERT_EQ(s.Ping.size(), 2u);
  EXPECT_EQ(s.Ping.at("3").Name, "CT");
  EXPECT_EQ(s.Ping.at("3").Tail, 0.21);
  EXPECT_EQ(s.Ping.at("4").Name, "");
}

TEST(DecodeRecords, RawMapsKeepEachMember) {
  PublicInfo p;
  ASSERT_TRUE(decodeJSON(R"({"sitename":"Komari","theme":"default","record_preserve_time":720,
      "theme_settings":{"a":1,"b":"x","c":[true,null],"d":{"e":2},"f":null}})",
                         &p));
  EXPECT_EQ(p.SiteName, "Komari");
  EXPECT_EQ(p.RecordPreserveTime, 720);
  EXPECT_EQ(p.ThemeSettings, (RawJSONMap{{"a", "1"},
                                          {"b", "\"x\""},
                                          {"c", "[true,null]"},
                                          {"d", R"({"e":2})"},
                                          {"f", "null"}}));
  PublicInfo bad;
  EXPECT_FALSE(decodeJSON(R"({"theme_settings":[1]})", &bad));
}

TEST(DecodeNodeMap, Shapes) {
  struct Case {
    const char* name;
    const char* json;
    std::map<std::string, std::string> want;  // key to node name
    const char* error = nullptr;
  };
  const Case cases[] = {
      {"object keeps member names", R"({"k1":{"uuid":"other","name":"a"},"k2":{"name":"b"}})",
       {{"k1", "a"}, {"k2", "b"}}},
      {"list keyed by uuid", R"([{"uuid":"u1","name":"a"},{"uuid":"u2","name":"b"}])",
       {{"u1", "a"}, {"u2", "b"}}},
      {"list drops empty uuid", R"([{"uuid":"","name":"a"},{"name":"b"},{"uuid":"u3","name":"c"}])",
       {{"u3", "c"}}},
      {"list later wins", R"([{"uuid":"u1","name":"a"},{"uuid":"u1","name":"b"}])",
       {{"u1", "b"}}},
      {"null is absent", "null", {}},
      {"empty object", "{}", {}},
      {"object with a bad member reports that member's field",
       R"({"k1":{"uuid":"u1","cpu_cores":"many"}})", {},
       "\"k1\": \"cpu_cores\": expected an integer, got a string"},
      {"list with a bad node", R"([{"uuid":"u1","hidden":"no"}])", {}, "[0]: \"hidden\""},
      {"text", R"("nodes")", {}, "expected a list of nodes, got a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NodeMap m;
    auto st = decodeJSON(c.json, &m);
    if (c.error != nullptr) {
      ASSERT_FALSE(st.has_value());
      EXPECT_THAT(st.error().message, HasSubstr(c.error));
      continue;
    }
    ASSERT_TRUE(st.has_value()) << st.error().message;
    std::map<std::string, std::string> got;
    for (const auto& [k, n] : m) got[k] = n.Name;
    EXPECT_EQ(got, c.want);
  }
}

TEST(DecodeLoadRecords, Shapes) {
  struct Case {
    const char* name;
    const char* json;
    std::vector<double> cpus;  // CPU of each record, in order
    std::int64_t count = 0;
    const char* error = nullptr;
  };
  const Case cases[] = {
      {"list", R"({"count":2,"records":[{"cpu":1},{"cpu":2}]})", {1, 2}, 2},
      {"grouped by node, groups in reply order",
       R"({"count":3,"records":{"u1":[{"cpu":1},{"cpu":2}],"u2":[{"cpu":3}]}})", {1, 2, 3}, 3},
      {"null records keep the rest", R"({"count":7,"records":null})", {}, 7},
      {"absent records", R"({"count":1,"load_type":"cpu"})", {}, 1},
      {"empty object", R"({"records":{}})", {}, 0},
      {"group of null", R"({"records":{"u1":null,"u2":[{"cpu":4}]}})", {4}, 0},
      {"text records", R"({"records":"x"})", {}, 0, "expected an object of lists"},
      {"group not a list", R"({"records":{"u1":{"cpu":1}}})", {}, 0, "\"u1\": expected a list"},
      {"bad sample in list", R"({"records":[{"cpu":"hot"}]})", {}, 0, "[0]: \"cpu\""},
      {"bad head member", R"({"count":"3","records":[]})", {}, 0, "\"count\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoadRecordsResp r;
    auto st = decodeJSON(c.json, &r);
    if (c.error != nullptr) {
      ASSERT_FALSE(st.has_value());
      EXPECT_THAT(st.error().message, HasSubstr(c.error));
      continue;
    }
    ASSERT_TRUE(st.has_value()) << st.error().message;
    std::vector<double> cpus;
    for (const auto& s : r.Records) cpus.push_back(s.CPU);
    EXPECT_EQ(cpus, c.cpus);
    EXPECT_EQ(r.Count, c.count);
  }
}

TEST(DecodeLoadRecords, HeadMembers) {
  LoadRecordsResp r;
  ASSERT_TRUE(decodeJSON(R"({"count":1,"from":"2026-01-01T00:00:00Z","to":null,
      "load_type":"all","has_gpu_data":true,"gpu_devices":{"0":{"name":"A100"}},
      "records":[{"cpu":1,"net_total_out":5}]})",
                         &r));
  EXPECT_TRUE(r.From.valid);
  EXPECT_FALSE(r.To.valid);
  EXPECT_EQ(r.LoadType, "all");
  EXPECT_TRUE(r.HasGPUData);
  EXPECT_EQ(r.GPUDevices.at("0"), R"({"name":"A100"})");
  ASSERT_EQ(r.Records.size(), 1u);
  EXPECT_EQ(r.Records[0].NetTotalUp, 0);  // no traffic-total fill for load records
}

TEST(DecodeRecords, PingRecordsAndLists) {
  PingRecordsResp r;
  ASSERT_TRUE(decodeJSON(R"({"count":2,"basic_info":[{"client":"u1","loss":0.5,"min":1,"max":9}],
      "records":[{"task_id":3,"time":"2026-01-01T00:00:00Z","value":31,"client":"u1"},
                 {"time":"2026-01-01T00:01:00Z","value":-1}],
      "tasks":[{"id":3,"name":"CT","type":"icmp","interval":60,"default_on":true,
                "clients":["u1","u2"],"p50":3}],
      "from":"2026-01-01T00:00:00Z","to":"2026-01-01T01:00:00Z"})",
                         &r));
  ASSERT_EQ(r.Records.size(), 2u);
  EXPECT_EQ(r.Records[0].TaskID, 3);
  EXPECT_EQ(r.Records[1].Value, -1);
  ASSERT_EQ(r.Tasks.size(), 1u);
  EXPECT_EQ(r.Tasks[0].Clients, (std::vector<std::string>{"u1", "u2"}));
  ASSERT_EQ(r.BasicInfo.size(), 1u);
  EXPECT_EQ(r.BasicInfo[0].Loss, 0.5);

  std::vector<std::string> methods;
  EXPECT_TRUE(decodeJSON(R"(["a","b"])", &methods));
  EXPECT_EQ(methods, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(decodeJSON(R"(["a",1])", &methods));
}

struct ReplyCase {
  const char* name;
  const char* body;
  const char* error;  // whole message, or null
  std::string want = {};
};

TEST(DecodeRPCReply, Envelope) {
  const ReplyCase cases[] = {
      {"result", R"({"jsonrpc":"2.0","id":1,"result":"2.0"})", nullptr, "2.0"},
      {"result then trailing text", R"({"result":"2.0"} trailing "unclosed)", nullptr, "2.0"},
      {"two values", R"({"result":"a"}{"result":"b"})", nullptr, "a"},
      {"brackets and quotes inside texts", R"({"result":"a}\"]{"} {)", nullptr, "a}\"]{"},
      {"null then more", R"(null {"result":"x"})", "m: empty result"},
      {"null result leaves zero", R"({"result":null})", nullptr, ""},
      {"no result", R"({"jsonrpc":"2.0","id":1})", "m: empty result"},
      {"top-level null", "null", "m: empty result"},
      {"error wins over result", R"({"result":"x","error":{"code":-32041,"message":"Permission denied"}})",
       "m: RPC -32041: Permission denied"},
      {"error before a bad result", R"({"error":{"code":401,"message":"Unauthorized"},"result":5})",
       "m: RPC 401: Unauthorized"},
      {"null error", R"({"error":null,"result":"ok"})", nullptr, "ok"},
      {"bad result", R"({"result":5})", "m: decode result: expected a string, got a number"},
      {"string id", R"({"id":"1","result":"x"})",
       "m: decode response: \"id\": expected an integer, got a string"},
      {"error code as text", R"({"error":{"code":"x","message":"m"}})",
       "m: decode response: \"error\": \"code\": expected an integer, got a string"},
      {"list body", R"([1])", "m: decode response: expected an object, got a list"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string body = c.body;
    std::string out;
    auto st = decodeRPCReply("m", body, &out);
    if (c.error == nullptr) {
      ASSERT_TRUE(st.has_value()) << st.error().message;
      EXPECT_EQ(out, c.want);
    } else {
      ASSERT_FALSE(st.has_value());
      EXPECT_EQ(st.error().message, c.error);
    }
  }
}

TEST(DecodeRPCReply, MalformedBodies) {
  for (const char* body : {"", "not json", R"({"result":)", "<html>"}) {
    SCOPED_TRACE(body);
    std::string text = body;
    std::string out;
    auto st = decodeRPCReply("common:getNodes", text, &out);
    ASSERT_FALSE(st.has_value());
    EXPECT_THAT(st.error().message, ::testing::StartsWith("common:getNodes: decode response: "));
  }
}

TEST(DecodePublicEnvelope, Members) {
  std::string body = R"({"status":"success","message":"","data":{"sitename":"Site"}})";
  PublicEnvelope env;
  ASSERT_TRUE(decodePublicEnvelope(body, env));
  EXPECT_EQ(env.status, "success");
  EXPECT_EQ(env.data.SiteName, "Site");
  std::string bad = R"({"status":1})";
  EXPECT_FALSE(decodePublicEnvelope(bad, env));
}

}  // namespace
}  // namespace tarn::komari

namespace tarn::komari {
namespace {

// Every cut of a valid reply, and every single-byte corruption of it, must
// come back as a value or an error, never as a crash or a stray read.
TEST(DecodeRPCReply, CutAndCorruptedReplies) {
  const std::string reply =
      R"({"jsonrpc":"2.0","id":1,"result":{"u1":{"client":"u1","time":"2026-07-17T01:02:03.5Z",)"
      R"("cpu":12.5,"ram":1024,"online":true,"message":"a \"quoted\" \\ text",)"
      R"("ping":{"3":{"name":"CT","latest":31,"loss":1.6}},"net_total_out":5}}})";
  StatusMap whole;
  std::string copy = reply;
  ASSERT_TRUE(decodeRPCReply("m", copy, &whole));
  ASSERT_EQ(whole.at("u1").Message, "a \"quoted\" \\ text");
  for (std::size_t cut = 0; cut < reply.size(); ++cut) {
    std::string body = reply.substr(0, cut);
    StatusMap out;
    auto st = decodeRPCReply("m", body, &out);
    EXPECT_FALSE(st.has_value()) << "cut at " << cut;
  }
  for (std::size_t at = 0; at < reply.size(); ++at) {
    for (char bad : {'"', '\\', '{', ']', '\0', '\xff'}) {
      std::string body = reply;
      body[at] = bad;
      StatusMap out;
      (void)decodeRPCReply("m", body, &out);
    }
  }
}

}  // namespace
}  // namespace tarn::komari
