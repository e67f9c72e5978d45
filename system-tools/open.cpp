// open for X11: `open TARGET` opens a URL or a path with the user's default handler,
// `open -a APPLICATION` starts an application. What it starts gets the null device as its
// standard streams, never ours: it is launched, not run as our child.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "app_launcher.hpp"

namespace {

// Our standard error, kept aside while the standard streams are the null device.
int error_stream = STDERR_FILENO;

int fail(const std::string& text) {
  const std::string line = text + "\n";
  if (write(error_stream, line.data(), line.size()) < 0) {
    // Nowhere left to report to.
  }
  return 1;
}

void detach_standard_streams() {
  const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  const int null = open("/dev/null", O_RDWR);
  if (saved < 0 || null < 0)
    return;
  error_stream = saved;
  for (int fd = 0; fd <= 2; ++fd)
    dup2(null, fd);
  if (null > 2)
    close(null);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vantorelle::tools;
  const bool application = argc == 3 && std::string_view(argv[1]) == "-a";
  if (!application && (argc != 2 || std::string_view(argv[1]).starts_with("-")))
    return fail("usage: open TARGET | open -a APPLICATION");
  detach_standard_streams();
  const auto done = application ? launch_application(argv[2]) : open_with_default_handler(argv[1]);
  return done ? 0 : fail(done.error());
}
