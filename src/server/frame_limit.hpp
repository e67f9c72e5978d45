#pragma once

// The size of each frame a phone sends, read off the frame headers as the bytes arrive: the
// WebSocket layer limits only whole messages, and a frame over the limit must end the
// connection before its payload is read.

#include <cstddef>
#include <cstdint>

namespace vantorelle::server {

class FrameLimit {
 public:
  explicit FrameLimit(std::uint64_t max_payload) : max_payload_(max_payload) {}

  /// Follows the next `size` bytes of the stream from the client; false once a frame header
  /// announced a payload over the limit (and from then on).
  bool pass(const unsigned char* data, std::size_t size);

 private:
  std::uint64_t max_payload_;
  std::uint64_t payload_left_ = 0;  // of the frame being read
  unsigned char head_[14] = {};     // the longest header: 2 bytes, 8 of length, 4 of mask
  std::size_t head_size_ = 0;
  bool over_ = false;
};

}  // namespace vantorelle::server
