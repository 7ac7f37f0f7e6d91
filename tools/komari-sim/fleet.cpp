// Fleet layout. The first twelve indices have fixed roles so that tests and
// demos can rely on them; with fewer nodes the fleet is cut after the count.
//
//   0  "web-01"          online, visible, plain ASCII name, region "🇯🇵", paid 5.99 "$"/30 d,
//                         expiry far, traffic limit "sum", group "prod", tags "prod;web",
//                         public remark, runs CT, CU and the lossy CM task
//   1  "东京-01"          online, CJK name, arm64, Ubuntu, free (price -1), limit "max"
//   2  "db-backup"       OFFLINE for 3 h (status with online false), 4.50 "€"/365 d,
//                         expiry past, limit "min"
//   3  "internal-build"  online, HIDDEN, private remark, expiry near
//   4  long name (55 characters), plain-text region "Frankfurt", Alpine, limit "up",
//                         public remark with <, > and &
//   5  "spare-01"        NEVER REPORTED (no live status), no price (0), expiry null, no limit
//   6  "win-build-02"    online, Windows Server 2022, rebooted 2 h ago, expiry in 3 days,
//                         limit "down"
//   7  "bsd-edge"        online, FreeBSD, plain-text region "Amsterdam", no limit,
//                         same weight as 8
//   8  "香港-边缘节点-03"  online, CJK name, arm64, auto renewal
//   9  "lon-cache"       OFFLINE for 2 days, expiry past
//  10  "gpu-worker"      online, GPU figures, high load, temperature
//  11  "old-vps"         HIDDEN and OFFLINE, free
//  12+ generated: "node-0012"..., every 7th a CJK name, every 13th an over-long name,
//      every 10th (index % 10 == 9) offline, every 17th never reported, every
//      23rd hidden; OS, arch, region, price and limit types rotate.
//
// With --health-fixtures, the fixture nodes of quotas and billing follow the
// fleet (see kFixtures).
//
// Traffic totals restart each month; with a limit, a month's traffic comes to
// 15% to 95% of it (lon-cache: 130%). Uptime counts from boot.
//
// Ping tasks: CT (id 1) and CU (id 2) run on every node, CM (id 3, about 9%
// lost probes, at least one in every 17) on even indices.
#include "fleet.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "noise.hpp"

namespace komari_sim {
namespace {

constexpr std::int64_t kGiB = 1024LL * 1024 * 1024;
constexpr std::int64_t kTiB = 1024 * kGiB;
constexpr std::int64_t kDay = 86400;
// 2025-03-01T00:00:00Z: the fleet was set up around then.
constexpr std::int64_t kFleetEpoch = 1740787200;

std::string uuidFrom(std::uint64_t a, std::uint64_t b) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08x-%04x-4%03x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                static_cast<unsigned>((a >> 16) & 0xffff), static_cast<unsigned>(a & 0xfff),
                static_cast<unsigned>(((b >> 48) & 0x3fff) | 0x8000),
                static_cast<unsigned long long>(b & 0xffffffffffffULL));
  return buf;
}

std::string tokenFrom(std::uint64_t h) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string t;
  for (int i = 0; i < 24; ++i) {
    h = mix(h + static_cast<std::uint64_t>(i));
    t.push_back(alphabet[h % 62]);
  }
  return t;
}

struct OsInfo {
  const char* os;
  const char* kernel;
  const char* virt;
};

constexpr std::array<OsInfo, 6> kOses{{
    {"Debian GNU/Linux 12", "6.1.0-23-amd64", "kvm"},
    {"Ubuntu 24.04 LTS", "6.8.0-41-generic", "kvm"},
    {"Alpine Linux v3.20", "6.6.43-0-virt", "lxc"},
    {"Windows Server 2022 Datacenter", "10.0.20348.2582", "hyperv"},
    {"FreeBSD 14.1-RELEASE", "14.1-RELEASE", "kvm"},
    {"Ubuntu 22.04.4 LTS", "5.15.0-119-generic", "vmware"},
}};

constexpr std::array<const char*, 10> kRegions{"🇯🇵", "🇩🇪",        "🇺🇸", "Frankfurt", "🇸🇬",
                                               "🇭🇰", "Amsterdam", "🇬🇧", "🇫🇷",        "Tokyo"};

constexpr std::array<const char*, 4> kCpusAmd64{
    "AMD EPYC 7763 64-Core Processor", "Intel(R) Xeon(R) Platinum 8375C CPU @ 2.90GHz",
    "AMD Ryzen 9 7950X 16-Core Processor", "Intel(R) Xeon(R) E-2388G CPU @ 3.20GHz"};
constexpr std::array<const char*, 2> kCpusArm64{"Neoverse-N1", "Ampere Altra Q80-30"};

constexpr std::array<const char*, 4> kLimitTypes{"sum", "max", "min", "up"};

enum class Expiry { Far, Near, Past, None };

// The hand-written part of a node; the rest is derived from the hash.
struct Profile {
  const char* name;
  const char* region;
  int os;  // index into kOses
  const char* arch;
  Presence presence;
  std::int64_t offlineHours;
  bool hidden;
  double price;
  const char* currency;
  int cycle;
  Expiry expiry;
  const char* limitType;  // "" for none
  std::int64_t limit;
  const char* group;
  const char* tags;
  int weight;
  const char* remark;
  const char* publicRemark;
};

const std::array<Profile, 12> kProfiles{{
    {"web-01", "🇯🇵", 0, "amd64", Presence::Online, 0, false, 5.99, "$", 30, Expiry::Far, "sum",
     1 * kTiB, "prod", "prod;web", 1, "rack A3", "Primary web server"},
    {"东京-01", "🇯🇵", 1, "arm64", Presence::Online, 0, false, -1, "$", 30, Expiry::None, "max",
     500 * kGiB, "prod", "prod;db", 2, "", ""},
    {"db-backup", "🇩🇪", 0, "amd64", Presence::Offline, 3, false, 4.5, "€", 365, Expiry::Past, "min",
     2 * kTiB, "backup", "db", 3, "", "Nightly dumps"},
    {"internal-build", "🇺🇸", 1, "amd64", Presence::Online, 0, true, 12, "$", 30, Expiry::Near, "",
     0, "infra", "ci", 4, "build runner, do not expose", ""},
    {"frankfurt-storage-cluster-node-with-a-very-long-name-07", "Frankfurt", 2, "amd64",
     Presence::Online, 0, false, 3, "€", 30, Expiry::Far, "up", 10 * kTiB, "storage", "storage;eu",
     5, "", "Fast <NVMe> & big disks"},
    {"spare-01", "🇸🇬", 0, "amd64", Presence::NeverReported, 0, false, 0, "", 0, Expiry::None, "", 0,
     "", "", 6, "", ""},
    {"win-build-02", "🇺🇸", 3, "amd64", Presence::Online, 0, false, 20, "$", 30, Expiry::Near,
     "down", 1 * kTiB, "infra", "ci;windows", 7, "", ""},
    {"bsd-edge", "Amsterdam", 4, "amd64", Presence::Online, 0, false, 6, "€", 365, Expiry::Far, "",
     0, "edge", "edge", 8, "", ""},
    {"香港-边缘节点-03", "🇭🇰", 0, "arm64", Presence::Online, 0, false, 8.8, "$", 30, Expiry::Far,
     "sum", 3 * kTiB, "edge", "edge;cdn", 8, "", "CDN 边缘"},
    {"lon-cache", "🇬🇧", 5, "amd64", Presence::Offline, 48, false, 2.5, "£", 30, Expiry::Past, "sum",
     500 * kGiB, "edge", "edge;cache", 10, "", ""},
    {"gpu-worker", "🇩🇪", 1, "amd64", Presence::Online, 0, false, 99, "$", 30, Expiry::Far, "max",
     5 * kTiB, "ml", "ml;gpu", 11, "", ""},
    {"old-vps", "🇫🇷", 5, "amd64", Presence::Offline, 24 * 20, true, -1, "$", 30, Expiry::Past, "",
     0, "legacy", "", 12, "", ""},
}};

// Profile of a generated node (index 12 and up); its name goes to `name`.
Profile generatedProfile(int i, std::uint64_t h, std::string& name) {
  Profile p{};
  if (i % 13 == 0) {
    name = "generated-node-with-an-unreasonably-long-display-name-" + std::to_string(i);
  } else if (i % 7 == 0) {
    name = "节点-" + std::to_string(i);
  } else {
    char buf[24];
    std::snprintf(buf, sizeof buf, "node-%04d", i);
    name = buf;
  }
  p.name = nullptr;
  p.region = kRegions[static_cast<size_t>(i) % kRegions.size()];
  p.os = static_cast<int>(h % kOses.size());
  p.arch = (h >> 8) % 4 == 0 ? "arm64" : "amd64";
  p.presence = i % 17 == 0   ? Presence::NeverReported
               : i % 10 == 9 ? Presence::Offline
                             : Presence::Online;
  p.offlineHours = 1 + static_cast<std::int64_t>((h >> 16) % 72);
  p.hidden = i % 23 == 0;
  switch ((h >> 24) % 5) {
    case 0:
      p.price = -1;
      p.currency = "$";
      p.cycle = 30;
      break;
    case 1:
      p.price = 0;
      p.currency = "";
      p.cycle = 0;
      break;
    case 2:
      p.price = 4.99;
      p.currency = "€";
      p.cycle = 30;
      break;
    case 3:
      p.price = 49;
      p.currency = "$";
      p.cycle = 365;
      break;
    default:
      p.price = 2.5;
      p.currency = "$";
      p.cycle = 30;
      break;
  }
  p.expiry = static_cast<Expiry>((h >> 32) % 4);
  p.limitType = (h >> 40) % 3 == 0 ? "" : kLimitTypes[(h >> 42) % kLimitTypes.size()];
  p.limit = *p.limitType ? static_cast<std::int64_t>(1 + (h >> 44) % 8) * kTiB / 2 : 0;
  p.group = (h >> 48) % 2 == 0 ? "batch" : "fleet";
  p.tags = (h >> 50) % 3 == 0 ? "batch;auto" : "";
  p.weight = 100 + i / 3;  // shares weights in threes so that names decide
  p.remark = "";
  p.publicRemark = "";
  return p;
}

// The fixture nodes of quotas and billing (--health-fixtures), appended
// after the fleet: a quota of every type, an unknown type among them, shares
// below, near and over the limit, prices in several currencies, a billing
// cycle of every range the web panel names, expiries past, within days and
// far ahead, a lifetime date, the zero date, auto-renewal and a node that
// never reported. Times count from the simulator's start.
enum class FixtureExpiry { At, None, Lifetime, YearOne };

struct Fixture {
  const char* name;
  Presence presence;
  std::int64_t offlineMinutes;  // Offline: since this long before the start
  double price;
  const char* currency;
  int cycle;
  FixtureExpiry expiry;
  std::int64_t expiryMinutes;  // At: this long after the start (before it when negative)
  bool autoRenewal;
  const char* limitType;  // "" for no quota
  std::int64_t limit;
  double share;     // of the limit counted at the start
  double fullDays;  // days in which the steady rate fills the rest (share below 1)
};

constexpr std::int64_t kDayMinutes = 24 * 60;

const std::array<Fixture, 13> kFixtures{{
    {"quota-sum", Presence::Online, 0, 3, "$", 30, FixtureExpiry::At, 2 * kDayMinutes + 30, false,
     "sum", 1 * kTiB, 0.85, 6},
    {"quota-max", Presence::Online, 0, 7.5, "€", 90, FixtureExpiry::At, 10 * kDayMinutes + 30,
     true, "max", 500 * kGiB, 0.40, 90},
    {"quota-min", Presence::Online, 0, 12, "£", 180, FixtureExpiry::At, -3 * kDayMinutes - 30,
     false, "min", 2 * kTiB, 0.20, 40},
    {"quota-up", Presence::Online, 0, 60, "¥", 365, FixtureExpiry::At, 300 * kDayMinutes, false,
     "up", 1 * kTiB, 1.01, 0},
    {"quota-down", Presence::Online, 0, 100, "$", 730, FixtureExpiry::At, 13 * kDayMinutes + 30,
     true, "down", 800 * kGiB, 0.95, 2},
    {"quota-other", Presence::Online, 0, 150, "CHF", 1095, FixtureExpiry::At,
     20 * kDayMinutes, false, "monthly", 1 * kTiB, 0.50, 20},
    {"plan-5y", Presence::Online, 0, 200, "$", 1825, FixtureExpiry::At, -30 * kDayMinutes - 30,
     true, "", 0, 0, 0},
    {"plan-once", Presence::Online, 0, 49, "$", -1, FixtureExpiry::Lifetime, 0, false, "", 0, 0,
     0},
    {"plan-45d", Presence::Offline, 5 * 60 + 30, 9.9, "€", 45, FixtureExpiry::At,
     1 * kDayMinutes + 30, false, "", 0, 0, 0},
    {"plan-free", Presence::Online, 0, -1, "$", 30, FixtureExpiry::At, -2 * kDayMinutes, false,
     "", 0, 0, 0},
    {"never-seen", Presence::NeverReported, 0, 5, "$", 30, FixtureExpiry::At,
     5 * kDayMinutes + 30, false, "sum", 100 * kGiB, 0, 0},
    {"plan-zero", Presence::Online, 0, 0, "", 0, FixtureExpiry::At, 4 * kDayMinutes + 30, false,
     "", 0, 0, 0},
    {"plan-year1", Presence::Online, 0, 8, "$", 30, FixtureExpiry::YearOne, 0, false, "", 0, 0,
     0},
}};

Profile fixtureProfile(const Fixture& f, int i) {
  Profile p{};
  p.name = f.name;
  p.region = kRegions[static_cast<size_t>(i) % kRegions.size()];
  p.os = 0;
  p.arch = "amd64";
  p.presence = f.presence;
  p.hidden = false;
  p.price = f.price;
  p.currency = f.currency;
  p.cycle = f.cycle;
  p.expiry = Expiry::None;
  p.limitType = f.limitType;
  p.limit = f.limit;
  p.group = "billing";
  p.tags = "fixture";
  p.weight = 200 + i;
  p.remark = "";
  p.publicRemark = "";
  return p;
}

// The exact times and the steady traffic of a fixture node.
void applyFixture(const Fixture& f, std::int64_t startUnix, Node& n) {
  n.autoRenewal = f.autoRenewal;
  switch (f.expiry) {
    case FixtureExpiry::At:
      n.expiredAt = startUnix + f.expiryMinutes * 60;
      break;
    case FixtureExpiry::Lifetime:
      n.expiredAt = 253402300799;  // 9999-12-31T23:59:59Z
      break;
    case FixtureExpiry::YearOne:
      n.expiryYearOne = true;
      break;
    case FixtureExpiry::None:
      n.expiredAt = 0;
      break;
  }
  // Half a minute more, so that the minutes a client counts since the last
  // report do not hang on the fraction of a second reports came at.
  if (f.presence == Presence::Offline) n.offlineSince = startUnix - f.offlineMinutes * 60 - 30;
  if (f.limit <= 0) return;
  const double limit = static_cast<double>(f.limit);
  const double counted = f.share * limit;
  // Below the limit the rest fills in fullDays; over it, the count took 40 days.
  n.quotaRate = f.share < 1 ? (limit - counted) / (f.fullDays * kDay)
                            : counted / (40.0 * kDay);
  if (counted > 0) {
    n.bootTime = startUnix - static_cast<std::int64_t>(counted / n.quotaRate);
  } else {
    n.quotaRate = limit / (1000.0 * kDay);  // a trickle; the node has no report anyway
  }
  // The shares of the count that were sent and received: each type counts
  // exactly the count.
  const std::string type = f.limitType;
  if (type == "max") {
    n.downShare = 1;
    n.upShare = 0.5;
  } else if (type == "min") {
    n.upShare = 1;
    n.downShare = 1.5;
  } else if (type == "up") {
    n.upShare = 1;
    n.downShare = 0.7;
  } else if (type == "down") {
    n.downShare = 1;
    n.upShare = 0.3;
  } else {
    n.upShare = 0.4;
    n.downShare = 0.6;
  }
}

}  // namespace

const std::vector<PingTaskDef>& pingTasks() {
  static const std::vector<PingTaskDef> tasks{
      {1, "CT", "icmp", 60, true, 0.002},
      {2, "CU", "tcp", 60, true, 0.005},
      {3, "CM", "icmp", 120, false, 0.03},
  };
  return tasks;
}

const PingTaskDef* findPingTask(int id) {
  for (const auto& t : pingTasks()) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

Fleet::Fleet(int count, std::uint64_t seed, std::int64_t startUnix, bool fixtures) : seed_(seed) {
  const std::int64_t startHour = startUnix / 3600 * 3600;
  const std::int64_t startDay = startUnix / kDay * kDay;
  const int total = std::max(count, 0) + (fixtures ? static_cast<int>(kFixtures.size()) : 0);
  nodes_.reserve(static_cast<size_t>(total));
  for (int i = 0; i < total; ++i) {
    const std::uint64_t h = hash(seed, static_cast<std::uint64_t>(i), 0x6e6f6465);
    Node n;
    n.index = i;
    n.salt = h;
    Profile p;
    const Fixture* fixture = i >= count ? &kFixtures[static_cast<size_t>(i - count)] : nullptr;
    if (fixture != nullptr) {
      p = fixtureProfile(*fixture, i);
      n.name = p.name;
    } else if (i < static_cast<int>(kProfiles.size())) {
      p = kProfiles[static_cast<size_t>(i)];
      n.name = p.name;
    } else {
      p = generatedProfile(i, h, n.name);
    }
    n.uuid = uuidFrom(h, mix(h ^ 0x75756964));
    n.token = tokenFrom(mix(h ^ 0x746f6b));
    const OsInfo& os = kOses[static_cast<size_t>(p.os)];
    n.os = os.os;
    n.kernelVersion = os.kernel;
    n.virtualization = os.virt;
    n.arch = p.arch;
    if (n.arch == "arm64") {
      n.cpuName = kCpusArm64[(h >> 3) % kCpusArm64.size()];
      if (n.kernelVersion.find("amd64") != std::string::npos) n.kernelVersion = "6.1.0-23-arm64";
    } else {
      n.cpuName = kCpusAmd64[(h >> 3) % kCpusAmd64.size()];
    }
    static constexpr std::array<int, 6> cores{1, 2, 4, 8, 16, 32};
    n.cpuCores = cores[(h >> 5) % cores.size()];
    n.cpuPhysicalCores = std::max(1, n.cpuCores / 2);
    n.memTotal = static_cast<std::int64_t>(n.cpuCores) * 2 * kGiB - (h >> 9) % 64 * 1024 * 1024;
    n.swapTotal = (h >> 12) % 3 == 0 ? 0 : static_cast<std::int64_t>(1 + (h >> 14) % 4) * kGiB;
    n.diskTotal = static_cast<std::int64_t>(20 + (h >> 18) % 40 * 25) * kGiB;
    n.ipv4 =
        "203.0." + std::to_string(113 + (h >> 20) % 3) + "." + std::to_string(1 + (h >> 24) % 254);
    if ((h >> 28) % 2 == 0) {
      char buf[48];
      std::snprintf(buf, sizeof buf, "2001:db8:%x::%x", static_cast<unsigned>((h >> 30) & 0xffff),
                    static_cast<unsigned>(1 + i));
      n.ipv6 = buf;
    }
    n.region = p.region;
    n.remark = p.remark;
    n.publicRemark = p.publicRemark;
    n.version = (h >> 33) % 3 == 0 ? "1.0.5" : "1.1.2";
    n.weight = p.weight;
    n.price = p.price;
    n.billingCycle = p.cycle;
    n.currency = p.currency;
    n.autoRenewal = i == 8 || (i >= 12 && (h >> 36) % 4 == 0);
    switch (p.expiry) {
      case Expiry::Far:
        n.expiredAt = startDay + static_cast<std::int64_t>(120 + (h >> 37) % 300) * kDay;
        break;
      case Expiry::Near:
        n.expiredAt = startDay + 3 * kDay;
        break;
      case Expiry::Past:
        n.expiredAt = startDay - static_cast<std::int64_t>(5 + (h >> 37) % 20) * kDay;
        break;
      case Expiry::None:
        n.expiredAt = 0;
        break;
    }
    n.group = p.group;
    n.tags = p.tags;
    n.hidden = p.hidden;
    n.trafficLimitType = p.limitType;
    n.trafficLimit = p.limit;
    n.createdAt = kFleetEpoch + static_cast<std::int64_t>(i % 200) * kDay / 2 +
                  static_cast<std::int64_t>((h >> 41) % 86400);
    n.updatedAt = n.createdAt + static_cast<std::int64_t>(1 + (h >> 45) % 60) * kDay;
    n.presence = p.presence;
    n.offlineSince =
        startHour - p.offlineHours * 3600 + static_cast<std::int64_t>((h >> 47) % 3600);
    // Old enough boots keep the traffic totals of a 30-day history monotonic;
    // node 6 rebooted recently so that a short uptime shows.
    n.bootTime = i == 6 ? startUnix - 2 * 3600 - 17
                        : startUnix - static_cast<std::int64_t>(35 + (h >> 49) % 300) * kDay -
                              static_cast<std::int64_t>((h >> 7) % 86400);
    n.reportPhase = unit(mix(h ^ 0x7068));
    n.cpuBase = 3 + unit(mix(h ^ 1)) * 45;
    n.cpuSwing = 2 + unit(mix(h ^ 2)) * 15;
    n.memBase = 0.2 + unit(mix(h ^ 3)) * 0.6;
    n.diskBase = 0.1 + unit(mix(h ^ 4)) * 0.75;
    n.tempBase = (h >> 51) % 3 == 0 ? 38 + unit(mix(h ^ 5)) * 15 : 0;
    n.netRate = 2e3 + unit(mix(h ^ 6)) * unit(mix(h ^ 7)) * 5e6;
    n.outRatio = 0.2 + unit(mix(h ^ 8)) * 1.5;
    n.processBase = 60 + static_cast<int>((h >> 52) % 300);
    n.connBase = 5 + static_cast<int>((h >> 54) % 400);
    n.pingBase = 4 + unit(mix(h ^ 9)) * 180;
    if (n.trafficLimit > 0) {
      // A month's traffic lands at 15% to 95% of the allowance; lon-cache
      // runs over it.
      const double share = i == 9 ? 1.3 : 0.15 + 0.8 * unit(mix(h ^ 10));
      n.netRate = static_cast<double>(n.trafficLimit) * share / (30.0 * kDay) / (1 + n.outRatio);
    }
    if (i == 10) {
      n.gpuName = "NVIDIA A100-SXM4-40GB";
      n.cpuBase = 78;
      n.tempBase = 61;
    }
    if (i == 0) {
      n.cpuBase = 18;
      n.pingBase = 32;
    }
    n.tasks = {1, 2};
    if (i % 2 == 0) n.tasks.push_back(3);
    if (fixture != nullptr) applyFixture(*fixture, startUnix, n);
    nodes_.push_back(std::move(n));
  }
  for (size_t k = 0; k < nodes_.size(); ++k) {
    byUuid_.emplace(nodes_[k].uuid, k);
  }
}

std::string Fleet::cachedReply(const std::string& key,
                               const std::function<std::string()>& build) const {
  {
    std::lock_guard<std::mutex> lock(replyMu_);
    auto it = replies_.find(key);
    if (it != replies_.end()) return it->second;
  }
  // Built outside the lock: two first callers may both build, which is harmless.
  std::string reply = build();
  std::lock_guard<std::mutex> lock(replyMu_);
  return replies_.emplace(key, std::move(reply)).first->second;
}

const Node* Fleet::find(std::string_view uuid) const {
  auto it = byUuid_.find(uuid);
  return it == byUuid_.end() ? nullptr : &nodes_[it->second];
}

}  // namespace komari_sim
