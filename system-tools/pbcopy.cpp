// pbcopy for X11: makes its standard input the CLIPBOARD selection. A detached process of its
// own keeps serving the text after pbcopy has ended, until another client takes the selection;
// pbcopy ends only once that process holds the selection, so the text can be pasted at once.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "clipboard_owner.hpp"
#include "common/fd_io.hpp"
#include "x_connection.hpp"

namespace {

using namespace vantorelle::tools;
using vantorelle::read_all;
using vantorelle::write_all;

int fail(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return 1;
}

// What the owner reports once it holds the selection; anything else is an error text.
const std::string HOLDS_IT(1, '\0');

// The detached owner: reports on `status` (HOLDS_IT or the error) and then serves. It keeps none of
// the caller's streams, so nobody waits for it by accident.
[[noreturn]] void own_clipboard(std::string text, int status) {
  setsid();
  const int null = open("/dev/null", O_RDWR);
  for (int fd = 0; fd <= 2; ++fd)
    dup2(null, fd);
  if (null > 2)
    close(null);
  if (chdir("/") != 0) {
    // Only so that no folder is kept busy; the owner works from anywhere.
  }
  auto display = open_display();
  if (!display) {
    write_all(status, display.error());
    _exit(1);
  }
  auto owner = ClipboardOwner::take(display->get(), std::move(text));
  if (!owner) {
    write_all(status, owner.error());
    _exit(1);
  }
  write_all(status, HOLDS_IT);
  close(status);
  owner->serve();
  _exit(0);
}

}  // namespace

int main() {
  std::string text;
  if (!read_all(STDIN_FILENO, text))
    return fail(std::string("cannot read the standard input: ") + std::strerror(errno));
  if (const char* name = std::getenv("DISPLAY"); !name || !*name)
    return fail("no X display: set DISPLAY");

  int status[2];
  if (pipe2(status, O_CLOEXEC) != 0)
    return fail(std::string("cannot start the clipboard owner: ") + std::strerror(errno));
  const pid_t pid = fork();
  if (pid < 0)
    return fail(std::string("cannot start the clipboard owner: ") + std::strerror(errno));
  if (pid == 0) {
    close(status[0]);
    own_clipboard(std::move(text), status[1]);
  }
  close(status[1]);
  std::string report;
  read_all(status[0], report);
  close(status[0]);
  if (report == HOLDS_IT)
    return 0;
  // The owner has ended; it is not left behind as a zombie of ours.
  waitpid(pid, nullptr, 0);
  return fail(report.empty() ? "the clipboard owner ended before it held the clipboard" : report);
}
