#pragma once

// Reads and writes on a descriptor that go on where a signal interrupted them. Header-only, so
// that the system tools can use it without linking the common layer.

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

namespace vantorelle {

/// One read(2), tried again while a signal interrupts it: the bytes read, 0 at the end, or -1
/// with errno set.
inline ssize_t read_some(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) {
      return n;
    }
  }
}

/// Appends what `fd` gives to `into` until its end; false on a read error, with errno set.
inline bool read_all(int fd, std::string& into) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = read_some(fd, buffer, sizeof buffer);
    if (n <= 0) {
      return n == 0;
    }
    into.append(buffer, static_cast<std::size_t>(n));
  }
}

/// Writes all of `data`; false on a write error, with errno set.
inline bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace vantorelle
