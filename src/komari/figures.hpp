#pragma once
// Figures worked out from a live status rather than read from it.

#include <cstdint>
#include <optional>

#include "komari/records.hpp"

namespace tarn::komari {

// The TCP connections of a status: the agent's connection count covers TCP
// and UDP together, so TCP is the count less the UDP ones. Nothing when
// either count is negative or UDP exceeds the whole, which no machine has.
inline std::optional<std::int64_t> tcpConnections(const Status& st) {
  if (st.Connections < 0 || st.ConnectionsUDP < 0 || st.ConnectionsUDP > st.Connections) {
    return std::nullopt;
  }
  return st.Connections - st.ConnectionsUDP;
}

}  // namespace tarn::komari
