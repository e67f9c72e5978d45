// Frame sizes read off the headers of a client's byte stream, however the reads cut it.

#include "server/frame_limit.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantorelle::server {
namespace {

// A masked client frame header for a payload of `size` bytes (zero mask).
std::string header(std::uint64_t size, unsigned char first = 0x81) {
  std::string h(1, static_cast<char>(first));
  if (size < 126) {
    h += static_cast<char>(0x80 | size);
  } else if (size <= 0xffff) {
    h += static_cast<char>(0x80 | 126);
    for (int shift = 8; shift >= 0; shift -= 8)
      h += static_cast<char>((size >> shift) & 0xff);
  } else {
    h += static_cast<char>(0x80 | 127);
    for (int shift = 56; shift >= 0; shift -= 8)
      h += static_cast<char>((size >> shift) & 0xff);
  }
  return h + std::string(4, '\0');
}

std::string frame(std::uint64_t size, unsigned char first = 0x81) {
  return header(size, first) + std::string(size, 'x');
}

// Feeds `stream` in pieces of `piece` bytes; false once the limit refused.
bool feed(FrameLimit& limit, const std::string& stream, std::size_t piece) {
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    const std::size_t n = std::min(piece, stream.size() - at);
    if (!limit.pass(reinterpret_cast<const unsigned char*>(stream.data()) + at, n))
      return false;
  }
  return true;
}

TEST(FrameLimit, FollowsFramesAcrossAnyCutOfTheStream) {
  constexpr std::uint64_t MAX = 70000;
  const struct {
    const char* why;
    std::string stream;
    bool passes;
  } cases[] = {
      {"small frames of each length form", frame(0) + frame(125) + frame(126) + frame(65535), true},
      {"exactly the limit, 64-bit length", frame(MAX), true},
      {"a ping between fragments", frame(100, 0x01) + frame(4, 0x89) + frame(100, 0x80), true},
      {"one byte over, after a frame that passed", frame(10) + header(MAX + 1), false},
      {"a length no frame could have", header(~std::uint64_t{0}), false},
      // Payload bytes that look like a header are payload.
      {"a payload of headers", header(28) + header(MAX + 1) + header(MAX + 1), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, c.stream.size()}) {
      SCOPED_TRACE(piece);
      FrameLimit limit(MAX);
      EXPECT_EQ(feed(limit, c.stream, piece), c.passes);
    }
  }
}

TEST(FrameLimit, RefusesFromTheHeaderOnAndForGood) {
  FrameLimit limit(100);
  // Only the header of the large frame has arrived: no payload is needed to refuse it.
  EXPECT_FALSE(feed(limit, header(101), 64));
  EXPECT_FALSE(feed(limit, frame(1), 64));
}

}  // namespace
}  // namespace vantorelle::server
