#include "net/body.hpp"

#include <algorithm>

namespace tarn::net {

bool BodyCollector::operator()(const ReplyHead& head, std::string_view piece) {
  if (!isSuccess(head.status)) {
    body_.append(piece.substr(0, std::min(piece.size(), kErrorBodyLimit - body_.size())));
    return body_.size() < kErrorBodyLimit;
  }
  // The session has already refused a body announced larger than its cap.
  if (body_.empty() && head.announcedLength > 0) {
    body_.reserve(static_cast<std::size_t>(head.announcedLength) + spare_);
  }
  body_.append(piece);
  return true;
}

}  // namespace tarn::net
