#include "server/freed_memory.hpp"

#include <algorithm>

#include "common/runtime.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vantorelle::server {
namespace {

// Fewer ended connections than this freed too little to be worth a pass over the heap.
constexpr std::size_t RELEASE_WAVE = 32;

void give_back_free_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace

void FreedMemory::connection_started() {
  std::lock_guard lock(mutex_);
  ++live_;
  peak_ = std::max(peak_, live_);
}

bool FreedMemory::wave_ended() const {
  return peak_ - live_ >= RELEASE_WAVE && live_ <= peak_ / 2;
}

void FreedMemory::connection_ended() {
  std::lock_guard lock(mutex_);
  --live_;
  if (releasing_ || !wave_ended())
    return;
  releasing_ = true;
  peak_ = live_;
  // Again as long as more ended meanwhile: a wave often ends all at once.
  auto job = [self = shared_from_this()] {
    std::unique_lock lock(self->mutex_);
    do {
      self->peak_ = self->live_;
      lock.unlock();
      give_back_free_memory();
      lock.lock();
    } while (self->wave_ended());
    self->releasing_ = false;
  };
  if (!run_blocking(std::move(job)))
    releasing_ = false;
}

}  // namespace vantorelle::server
