#pragma once

// Gives the memory of ended connections back to the system. The allocator keeps what they freed
// for later use, so without this a server that once held a thousand phones would stay at that
// size after they left.

#include <cstddef>
#include <memory>
#include <mutex>

namespace vantorelle::server {

/// Counts the live connections; once at least half of them (and a few dozen at least) have ended
/// since the last time, the allocator gives its free memory back, on the blocking pool.
class FreedMemory : public std::enable_shared_from_this<FreedMemory> {
 public:
  void connection_started();
  void connection_ended();

 private:
  // Whether enough have ended since the last release; under the lock.
  bool wave_ended() const;

  std::mutex mutex_;
  std::size_t live_ = 0;
  std::size_t peak_ = 0;  // the most live since the last release
  bool releasing_ = false;
};

}  // namespace vantorelle::server
