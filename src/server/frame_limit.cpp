#include "server/frame_limit.hpp"

#include <algorithm>

namespace vantorelle::server {
namespace {

// The length of the header that begins with `first_two` bytes.
std::size_t header_size(const unsigned char* first_two) {
  const unsigned length = first_two[1] & 0x7f;
  const std::size_t extended = length == 126 ? 2 : length == 127 ? 8 : 0;
  const std::size_t mask = (first_two[1] & 0x80) ? 4 : 0;
  return 2 + extended + mask;
}

std::uint64_t payload_size(const unsigned char* head) {
  const unsigned length = head[1] & 0x7f;
  if (length < 126)
    return length;
  const std::size_t bytes = length == 126 ? 2 : 8;
  std::uint64_t size = 0;
  for (std::size_t i = 0; i < bytes; ++i)
    size = (size << 8) | head[2 + i];
  return size;
}

}  // namespace

bool FrameLimit::pass(const unsigned char* data, std::size_t size) {
  while (size > 0 && !over_) {
    if (payload_left_ > 0) {
      const auto skipped = static_cast<std::size_t>(std::min<std::uint64_t>(payload_left_, size));
      payload_left_ -= skipped;
      data += skipped;
      size -= skipped;
      continue;
    }
    // A header, perhaps split over several reads.
    const std::size_t wanted = head_size_ < 2 ? 2 : header_size(head_);
    const std::size_t taken = std::min(wanted - head_size_, size);
    std::copy_n(data, taken, head_ + head_size_);
    head_size_ += taken;
    data += taken;
    size -= taken;
    if (head_size_ < 2 || head_size_ < header_size(head_))
      continue;
    payload_left_ = payload_size(head_);
    head_size_ = 0;
    over_ = payload_left_ > max_payload_;
  }
  return !over_;
}

}  // namespace vantorelle::server
