#pragma once
// One merged view of the whole Komari server.

#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "base/time.hpp"
#include "komari/node_list.hpp"
#include "komari/records.hpp"

namespace tarn::komari {

struct Snapshot {
  NodeList Nodes;                 // visible nodes in display order
  StatusMap Status;               // the whole latest-status reply
  base::Time FetchedAt{};         // when nodes and statuses were merged; zero before the first fetch
  std::string SourceURL;          // the client's base URL, password masked
  PublicInfo Public;
  VersionInfo Version;
  std::string RPCVersion;
  MeInfo Me;
  std::vector<std::string> Methods;
  std::optional<base::Error> LastErr;        // why the public settings failed
  std::optional<base::Error> NodeDetailErr;  // why the admin node details failed
  std::int64_t Online = 0;
  std::int64_t Total = 0;
  std::int64_t TotalUp = 0;       // bytes sent, summed over visible nodes with a status
  std::int64_t TotalDown = 0;     // bytes received
  std::int64_t SpeedUp = 0;       // sum of NetOut over the online ones, bytes/s
  std::int64_t SpeedDown = 0;     // sum of NetIn over the online ones, bytes/s
  std::vector<std::string> RegionList;  // distinct regions of online visible nodes, byte order
};

// Builds a snapshot from already fetched parts, without remote calls.
Snapshot NewSnapshot(std::string sourceURL, const NodeMap& nodes, StatusMap status,
                     PublicInfo pub);
// The same from the visible nodes already in display order.
Snapshot assembleSnapshot(std::string sourceURL, NodeList visible, StatusMap status,
                          PublicInfo pub);

// Copies of the nodes of `nodes` that are not hidden, in display order: by
// weight, then by the bytes of the name.
std::vector<Node> visibleInOrder(const NodeMap& nodes);

// Lets each admin field that carries a value win over the public node's.
Node mergeNode(const Node& pub, const Node& admin);
// Merges the admin list into `nodes` in place; admin-only nodes are added.
void mergeNodeDetails(NodeMap& nodes, const NodeMap& admin);

}  // namespace tarn::komari
