// Field tables of the wire records and their custom decoders (node
// collections and load records in more than one shape).
#include <fmt/format.h>

#include "komari/decode.hpp"
#include "komari/json_reader.hpp"

namespace tarn::komari::json {

namespace {

// Each entry ties a struct member to its wire name. The member is a template argument, so a wrong
// member name fails to compile, while a misspelt wire string compiles and has to be caught by eye.
// The array takes its length from the entries, so adding one needs no count changed.
constexpr FieldTable kNodeFields(std::array{
    field<&Node::UUID>("uuid"),
    field<&Node::Token>("token"),
    field<&Node::Name>("name"),
    field<&Node::CPUName>("cpu_name"),
    field<&Node::Virtualization>("virtualization"),
    field<&Node::Arch>("arch"),
    field<&Node::CPUCores>("cpu_cores"),
    field<&Node::CPUPhysicalCores>("cpu_physical_cores"),
    field<&Node::OS>("os"),
    field<&Node::KernelVersion>("kernel_version"),
    field<&Node::GPUName>("gpu_name"),
    field<&Node::IPv4>("ipv4"),
    field<&Node::IPv6>("ipv6"),
    field<&Node::Region>("region"),
    field<&Node::Remark>("remark"),
    field<&Node::PublicRemark>("public_remark"),
    field<&Node::MemTotal>("mem_total"),
    field<&Node::SwapTotal>("swap_total"),
    field<&Node::DiskTotal>("disk_total"),
    field<&Node::Version>("version"),
    field<&Node::Weight>("weight"),
    field<&Node::Price>("price"),
    field<&Node::BillingCycle>("billing_cycle"),
    field<&Node::AutoRenewal>("auto_renewal"),
    field<&Node::Currency>("currency"),
    field<&Node::ExpiredAt>("expired_at"),
    field<&Node::Group>("group"),
    field<&Node::Tags>("tags"),
    field<&Node::Hidden>("hidden"),
    field<&Node::TrafficLimit>("traffic_limit"),
    field<&Node::TrafficLimitType>("traffic_limit_type"),
    field<&Node::CreatedAt>("created_at"),
    field<&Node::UpdatedAt>("updated_at"),
});

// Traffic totals have two wire spellings, and each goes to a member of its own: net_total_up to
// NetTotalUp and net_total_out to NetTotalUpAlias, likewise net_total_down and net_total_in.
// Decoding therefore never lets one spelling overwrite the other; a refresh calls
// fillTrafficTotals once the statuses are decoded.
constexpr FieldTable kStatusFields(std::array{
    field<&Status::Client>("client"),
    field<&Status::Time>("time"),
    field<&Status::CPU>("cpu"),
    field<&Status::GPU>("gpu"),
    field<&Status::RAM>("ram"),
    field<&Status::RAMTotal>("ram_total"),
    field<&Status::Swap>("swap"),
    field<&Status::SwapTotal>("swap_total"),
    field<&Status::Load>("load"),
    field<&Status::Load5>("load5"),
    field<&Status::Load15>("load15"),
    field<&Status::Temp>("temp"),
    field<&Status::Disk>("disk"),
    field<&Status::DiskTotal>("disk_total"),
    field<&Status::NetIn>("net_in"),
    field<&Status::NetOut>("net_out"),
    field<&Status::NetTotalUp>("net_total_up"),
    field<&Status::NetTotalDown>("net_total_down"),
    field<&Status::Process>("process"),
    field<&Status::Connections>("connections"),
    field<&Status::ConnectionsUDP>("connections_udp"),
    field<&Status::Online>("online"),
    field<&Status::Uptime>("uptime"),
    field<&Status::Message>("message"),
    field<&Status::Ping>("ping"),
    field<&Status::NetTotalUpAlias>("net_total_out"),
    field<&Status::NetDownAlias>("net_total_in"),
});

constexpr FieldTable kPingFields(std::array{
    field<&Ping::Name>("name"),
    field<&Ping::Latest>("latest"),
    field<&Ping::Avg>("avg"),
    field<&Ping::Tail>("tail"),
    field<&Ping::Loss>("loss"),
    field<&Ping::Min>("min"),
    field<&Ping::Max>("max"),
});

constexpr FieldTable kPingRecordFields(std::array{
    field<&PingRecord::TaskID>("task_id"),
    field<&PingRecord::Time>("time"),
    field<&PingRecord::Value>("value"),
    field<&PingRecord::Client>("client"),
});

constexpr FieldTable kPingTaskFields(std::array{
    field<&PingTask::ID>("id"),
    field<&PingTask::Name>("name"),
    field<&PingTask::Type>("type"),
    field<&PingTask::Interval>("interval"),
    field<&PingTask::DefaultOn>("default_on"),
    field<&PingTask::Loss>("loss"),
    field<&PingTask::Min>("min"),
    field<&PingTask::Max>("max"),
    field<&PingTask::Avg>("avg"),
    field<&PingTask::Total>("total"),
    field<&PingTask::Clients>("clients"),
});

constexpr FieldTable kBasicInfoFields(std::array{
    field<&BasicInfo::Client>("client"),
    field<&BasicInfo::Loss>("loss"),
    field<&BasicInfo::Min>("min"),
    field<&BasicInfo::Max>("max"),
});

}  // namespace

// The tables sit in an unnamed namespace, so other source files reach them through these
// overloads, picked by the type of `out`.
base::Status read(Element e, Node& out) { return kNodeFields.readObject(e, out); }
// Two types called Status meet here: komari::Status is the record being filled, base::Status the
// outcome returned.
base::Status read(Element e, komari::Status& out) { return kStatusFields.readObject(e, out); }
base::Status read(Element e, Ping& out) { return kPingFields.readObject(e, out); }
base::Status read(Element e, PingRecord& out) { return kPingRecordFields.readObject(e, out); }
base::Status read(Element e, PingTask& out) { return kPingTaskFields.readObject(e, out); }
base::Status read(Element e, BasicInfo& out) { return kBasicInfoFields.readObject(e, out); }

namespace {

constexpr FieldTable kRecentFields(std::array{
    field<&RecentStatusResp::Count>("count"),
    field<&RecentStatusResp::Records>("records"),
});

constexpr FieldTable kPingRecordsFields(std::array{
    field<&PingRecordsResp::Count>("count"),
    field<&PingRecordsResp::Records>("records"),
    field<&PingRecordsResp::BasicInfo>("basic_info"),
    field<&PingRecordsResp::Tasks>("tasks"),
    field<&PingRecordsResp::From>("from"),
    field<&PingRecordsResp::To>("to"),
});

// The strings follow the wire spelling, not a pattern: "sitename" has no underscore although
// "record_enabled" does.
constexpr FieldTable kPublicFields(std::array{
    field<&PublicInfo::CORSOriginCheckEnabled>("cors_origin_check_enabled"),
    field<&PublicInfo::Description>("description"),
    field<&PublicInfo::DisablePasswordLogin>("disable_password_login"),
    field<&PublicInfo::OAuthEnable>("oauth_enable"),
    field<&PublicInfo::OAuthProvider>("oauth_provider"),
    field<&PublicInfo::PingRecordPreserveTime>("ping_record_preserve_time"),
    field<&PublicInfo::PrivateSite>("private_site"),
    field<&PublicInfo::RecordEnabled>("record_enabled"),
    field<&PublicInfo::RecordPreserveTime>("record_preserve_time"),
    field<&PublicInfo::SiteName>("sitename"),
    field<&PublicInfo::Theme>("theme"),
    field<&PublicInfo::ThemeSettings>("theme_settings"),
});

constexpr FieldTable kVersionFields(std::array{
    field<&VersionInfo::Version>("version"),
    field<&VersionInfo::Hash>("hash"),
});

// "2fa_enabled" starts with a digit and could not be a C++ member name, so the table maps it to
// TwoFAEnabled.
constexpr FieldTable kMeFields(std::array{
    field<&MeInfo::TwoFAEnabled>("2fa_enabled"),
    field<&MeInfo::LoggedIn>("logged_in"),
    field<&MeInfo::SSOID>("sso_id"),
    field<&MeInfo::SSOType>("sso_type"),
    field<&MeInfo::Username>("username"),
    field<&MeInfo::UUID>("uuid"),
});

// The load-record reply without its "records", which come in two shapes.
struct LoadHead {
  std::int64_t Count = 0;
  NullTime From;
  NullTime To;
  std::string LoadType;
  bool HasGPUData = false;
  RawJSONMap GPUDevices;
};

// A member added here must also be copied over in readLoadRecords, or it is decoded into the
// temporary head and lost.
constexpr FieldTable kLoadHeadFields(std::array{
    field<&LoadHead::Count>("count"),
    field<&LoadHead::From>("from"),
    field<&LoadHead::To>("to"),
    field<&LoadHead::LoadType>("load_type"),
    field<&LoadHead::HasGPUData>("has_gpu_data"),
    field<&LoadHead::GPUDevices>("gpu_devices"),
});

}  // namespace

base::Status read(Element e, RecentStatusResp& out) { return kRecentFields.readObject(e, out); }
base::Status read(Element e, PingRecordsResp& out) { return kPingRecordsFields.readObject(e, out); }
base::Status read(Element e, PublicInfo& out) { return kPublicFields.readObject(e, out); }
base::Status read(Element e, VersionInfo& out) { return kVersionFields.readObject(e, out); }
base::Status read(Element e, MeInfo& out) { return kMeFields.readObject(e, out); }

// A node collection: an object keyed by UUID (the keys are taken as they are),
// or else a list keyed by each node's "uuid", nodes without one dropped and a
// later node replacing an earlier one. Each form reports its own error.
base::Status readNodeMap(Element e, NodeMap& out) {
  // Null counts as success and leaves `out` as the caller passed it; nothing is cleared.
  if (e.is_null()) return {};
  if (e.is_object()) {
    // Decoding into a local map keeps `out` untouched when a node fails. On success the whole map
    // is replaced, unlike the list form below, which adds to whatever `out` already holds.
    NodeMap byKey;
    if (auto st = readMap(e, byKey); !st) return st;
    out = std::move(byKey);
    return {};
  }
  if (!e.is_array()) return base::fail(typeError("a list of nodes", e));
  // The whole list is decoded before the first insert, so one bad entry fails the call with `out`
  // unchanged.
  std::vector<Node> list;
  if (auto st = read(e, list); !st) return st;
  for (Node& n : list) {
    // Without this, all nodes lacking a UUID would share the empty key and replace one another.
    if (n.UUID.empty()) continue;
    // The key is a copy because the node is moved into the map as well and must keep its own UUID.
    std::string key = n.UUID;
    // For a list with the UUIDs a, b, a this leaves two entries, and a holds the third node.
    out.insert_or_assign(std::move(key), std::move(n));
  }
  return {};
}

// Load records: "records" is a list of samples, or an object of lists (one
// per node) appended group after group in reply order.
base::Status readLoadRecords(Element e, LoadRecordsResp& out) {
  // A reply whose head fails to decode returns before `out` is touched. Past that point `out` is
  // filled step by step, so after an error in the records it can hold the new head with only some
  // samples; use it on success only.
  LoadHead head;
  if (auto st = kLoadHeadFields.readObject(e, head); !st) return st;
  // Count is the number the reply states; it is not checked against the samples gathered below.
  out.Count = head.Count;
  out.From = head.From;
  out.To = head.To;
  out.LoadType = std::move(head.LoadType);
  out.HasGPUData = head.HasGPUData;
  out.GPUDevices = std::move(head.GPUDevices);
  // Groups are appended further down, so samples from an earlier use of `out` have to go first.
  out.Records.clear();
  // Null has to leave here, since the conversion to simdjson's object below throws for an element
  // that is not an object.
  if (e.is_null()) return {};

  // The last "records" member counts, as for every other member.
  Element records;
  // A default-constructed element refers to no document and must not be queried, so this flag is
  // tested before `records` is.
  bool present = false;
  for (auto [key, value] : simdjson::dom::object(e)) {
    if (key == "records") {
      records = value;
      present = true;
    }
  }
  // A missing or null member means no samples, not an error. As the last duplicate counts, a list
  // followed by a second "records" of null also ends here with Records empty.
  if (!present || records.is_null()) return {};
  if (records.is_array()) return read(records, out.Records);
  if (!records.is_object()) {
    return base::fail(memberError("records", typeError("an object of lists", records)));
  }
  // For {"n1":[a,b],"n2":[c]} Records becomes a, b, c. The group's key is not stored with the
  // samples; it serves only to name the group in an error.
  for (auto [key, group] : simdjson::dom::object(records)) {
    // A vector per group means a failing group adds none of its own samples, though those of
    // earlier groups stay in `out`.
    std::vector<komari::Status> samples;
    if (auto st = read(group, samples); !st) {
      // The inner call names the group and the outer one "records", so the error carries both
      // levels.
      return base::fail(memberError("records", memberError(key, std::move(st.error()))));
    }
    // Move iterators hand the samples' strings over instead of copying them; `samples` is
    // discarded right after. An empty group appends nothing.
    out.Records.insert(out.Records.end(), std::make_move_iterator(samples.begin()),
                       std::make_move_iterator(samples.end()));
  }
  return {};
}

}  // namespace tarn::komari::json
