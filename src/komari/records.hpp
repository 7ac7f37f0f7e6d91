#pragma once
// The records Komari replies decode into. Field meanings and units:
// bytes for memory, swap, disk and traffic; bytes per second for rates;
// percent for CPU, GPU and loss; seconds for uptime.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/time.hpp"
#include "komari/text_map.hpp"

namespace tarn::komari {

// A timestamp that may be missing ("expired_at": null, "" or unreadable).
struct NullTime {
  base::Timestamp time;  // zero when !valid
  bool valid = false;
  friend bool operator==(const NullTime&, const NullTime&) = default;
};

// Raw JSON text of each member, for maps "from text to any value".
using RawJSONMap = std::map<std::string, std::string>;

struct Node {
  std::string UUID;              // "uuid"
  std::string Token;             // "token"
  std::string Name;              // "name"
  std::string CPUName;           // "cpu_name"
  std::string Virtualization;    // "virtualization"
  std::string Arch;              // "arch"
  std::int64_t CPUCores = 0;     // "cpu_cores"
  std::int64_t CPUPhysicalCores = 0;  // "cpu_physical_cores"
  std::string OS;                // "os"
  std::string KernelVersion;     // "kernel_version"
  std::string GPUName;           // "gpu_name"
  std::string IPv4;              // "ipv4"
  std::string IPv6;              // "ipv6"
  std::string Region;            // "region"
  std::string Remark;            // "remark"
  std::string PublicRemark;      // "public_remark"
  std::int64_t MemTotal = 0;     // "mem_total", bytes
  std::int64_t SwapTotal = 0;    // "swap_total", bytes
  std::int64_t DiskTotal = 0;    // "disk_total", bytes
  std::string Version;           // "version", agent version
  std::int64_t Weight = 0;       // "weight", lower sorts first
  double Price = 0;              // "price"; negative means free
  std::int64_t BillingCycle = 0; // "billing_cycle", days
  bool AutoRenewal = false;      // "auto_renewal"
  std::string Currency;          // "currency"
  NullTime ExpiredAt;            // "expired_at"
  std::string Group;             // "group"
  std::string Tags;              // "tags", one text
  bool Hidden = false;           // "hidden"
  std::int64_t TrafficLimit = 0; // "traffic_limit", bytes; <= 0 means none
  std::string TrafficLimitType;  // "traffic_limit_type"
  NullTime CreatedAt;            // "created_at"
  NullTime UpdatedAt;            // "updated_at"
};

// Latest ping summary of one task inside a Status.
struct Ping {
  std::string Name;   // "name"
  double Latest = 0;  // "latest"
  double Avg = 0;     // "avg"
  double Tail = 0;    // "tail"
  double Loss = 0;    // "loss", percent
  double Min = 0;     // "min"
  double Max = 0;     // "max"
};

// One live sample of a node.
struct Status {
  std::string Client;            // "client", node UUID
  NullTime Time;                 // "time"
  double CPU = 0;                // "cpu", percent
  double GPU = 0;                // "gpu", percent
  std::int64_t RAM = 0;          // "ram", bytes
  std::int64_t RAMTotal = 0;     // "ram_total", bytes
  std::int64_t Swap = 0;         // "swap", bytes
  std::int64_t SwapTotal = 0;    // "swap_total", bytes
  double Load = 0;               // "load"
  double Load5 = 0;              // "load5"
  double Load15 = 0;             // "load15"
  double Temp = 0;               // "temp"
  std::int64_t Disk = 0;         // "disk", bytes
  std::int64_t DiskTotal = 0;    // "disk_total", bytes
  std::int64_t NetIn = 0;        // "net_in", receive bytes/s
  std::int64_t NetOut = 0;       // "net_out", send bytes/s
  std::int64_t NetTotalUp = 0;   // "net_total_up", bytes sent
  std::int64_t NetTotalDown = 0; // "net_total_down", bytes received
  std::int64_t Process = 0;      // "process"
  std::int64_t Connections = 0;  // "connections"
  std::int64_t ConnectionsUDP = 0;  // "connections_udp"
  bool Online = false;           // "online"
  std::int64_t Uptime = 0;       // "uptime", seconds
  std::string Message;           // "message"
  TextMap<komari::Ping> Ping;    // "ping", keyed by the server's task key
  std::int64_t NetTotalUpAlias = 0;  // "net_total_out"
  std::int64_t NetDownAlias = 0;     // "net_total_in"
};

struct PingRecord {
  std::int64_t TaskID = 0;  // "task_id"
  NullTime Time;            // "time"
  double Value = 0;         // "value"
  std::string Client;       // "client"
};

struct PingTask {
  std::int64_t ID = 0;        // "id"
  std::string Name;           // "name"
  std::string Type;           // "type"
  std::int64_t Interval = 0;  // "interval"
  bool DefaultOn = false;     // "default_on"
  double Loss = 0;            // "loss", percent
  double Min = 0;             // "min"
  double Max = 0;             // "max"
  double Avg = 0;             // "avg"
  std::int64_t Total = 0;     // "total"
  std::vector<std::string> Clients;  // "clients"
};

struct BasicInfo {
  std::string Client;  // "client"
  double Loss = 0;     // "loss"
  double Min = 0;      // "min"
  double Max = 0;      // "max"
};

struct RecentStatusResp {
  std::int64_t Count = 0;        // "count"
  std::vector<Status> Records;   // "records"
};

struct LoadRecordsResp {
  std::int64_t Count = 0;        // "count"
  std::vector<Status> Records;   // "records": a list, or lists grouped by node
  NullTime From;                 // "from"
  NullTime To;                   // "to"
  std::string LoadType;          // "load_type"
  bool HasGPUData = false;       // "has_gpu_data"
  RawJSONMap GPUDevices;         // "gpu_devices"
};

struct PingRecordsResp {
  std::int64_t Count = 0;             // "count"
  std::vector<PingRecord> Records;    // "records"
  std::vector<komari::BasicInfo> BasicInfo;  // "basic_info"
  std::vector<PingTask> Tasks;        // "tasks"
  NullTime From;                      // "from"
  NullTime To;                        // "to"
};

struct PublicInfo {
  bool CORSOriginCheckEnabled = false;     // "cors_origin_check_enabled"
  std::string Description;                 // "description"
  bool DisablePasswordLogin = false;       // "disable_password_login"
  bool OAuthEnable = false;                // "oauth_enable"
  std::string OAuthProvider;               // "oauth_provider"
  std::int64_t PingRecordPreserveTime = 0; // "ping_record_preserve_time"
  bool PrivateSite = false;                // "private_site"
  bool RecordEnabled = false;              // "record_enabled"
  std::int64_t RecordPreserveTime = 0;     // "record_preserve_time"
  std::string SiteName;                    // "sitename"
  std::string Theme;                       // "theme"
  RawJSONMap ThemeSettings;                // "theme_settings"
};

struct VersionInfo {
  std::string Version;  // "version"
  std::string Hash;     // "hash"
};

struct MeInfo {
  bool TwoFAEnabled = false;  // "2fa_enabled"
  bool LoggedIn = false;      // "logged_in"
  std::string SSOID;          // "sso_id"
  std::string SSOType;        // "sso_type"
  std::string Username;       // "username"
  std::string UUID;           // "uuid"
};

// Node UUID to Node; an empty map stands for an absent one.
using NodeMap = std::map<std::string, Node>;
// Node UUID to its latest Status.
using StatusMap = std::unordered_map<std::string, Status>;

}  // namespace tarn::komari
