#include "actions/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>

#include "common/system_error.hpp"
#include "common/unique_fd.hpp"

extern char** environ;

namespace vantorelle {
namespace {

constexpr std::size_t CHUNK = 64 * 1024;

/// Closes the descriptor when it goes out of scope.
struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

// Close-on-exec from the start, so a child spawned by another thread meanwhile gets none of
// these ends (a leaked write end would keep our reader waiting for that other child).
Status make_pipe(Pipe& pipe) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    return make_error(system_error_text(errno));
  pipe.read = UniqueFd(fds[0]);
  pipe.write = UniqueFd(fds[1]);
  return {};
}

// Holds the spawn attributes and file actions for the duration of one spawn.
class SpawnSetup {
 public:
  SpawnSetup() {
    ok = ::posix_spawn_file_actions_init(&actions) == 0;
    ok = ::posix_spawnattr_init(&attr) == 0 && ok;
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attr);
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  bool ok = false;
};

// Blocks SIGPIPE on this thread while we write to a child, so a child that stops reading
// gives EPIPE instead of ending the program; a SIGPIPE raised by our writes is consumed.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigemptyset(&pipe_set_);
    sigaddset(&pipe_set_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_set_, &old_mask_);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;
  ~SigpipeGuard() {
    if (raised_ && !was_pending_) {
      const timespec zero{};
      while (sigtimedwait(&pipe_set_, nullptr, &zero) == -1 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
  }

  void note_epipe() { raised_ = true; }

 private:
  sigset_t pipe_set_;
  sigset_t old_mask_;
  bool was_pending_ = false;
  bool raised_ = false;
};

Result<pid_t> spawn(const ChildCommand& command, Pipe* input, Pipe* out, Pipe* err) {
  SpawnSetup setup;
  if (!setup.ok)
    return make_error(system_error_text(ENOMEM));
  posix_spawn_file_actions_t* fa = &setup.actions;
  int rc = 0;
  if (input)
    rc = ::posix_spawn_file_actions_adddup2(fa, input->read.get(), STDIN_FILENO);
  else if (!command.inherit_input)
    rc = ::posix_spawn_file_actions_addopen(fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (rc == 0 && out)
    rc = ::posix_spawn_file_actions_adddup2(fa, out->write.get(), STDOUT_FILENO);
  if (rc == 0 && err)
    rc = ::posix_spawn_file_actions_adddup2(fa, err->write.get(), STDERR_FILENO);
  // Nothing of ours beyond the standard streams reaches the child: a program it launches
  // would otherwise hold our sockets (the listening port among them) for its whole life.
  if (rc == 0)
    rc = ::posix_spawn_file_actions_addclosefrom_np(fa, STDERR_FILENO + 1);
  if (rc != 0)
    return make_error(system_error_text(rc));

  // The child starts with no blocked signals and SIGPIPE at its default, whatever this
  // thread's mask or the program's dispositions are.
  sigset_t empty;
  sigemptyset(&empty);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  ::posix_spawnattr_setsigmask(&setup.attr, &empty);
  ::posix_spawnattr_setsigdefault(&setup.attr, &defaults);
  ::posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  argv.reserve(command.args.size() + 2);
  argv.push_back(const_cast<char*>(command.program.c_str()));
  for (const auto& arg : command.args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  rc = ::posix_spawnp(&pid, command.program.c_str(), fa, &setup.attr, argv.data(), environ);
  if (rc != 0)
    return make_error(system_error_text(rc));
  return pid;
}

// Reads what is there; closes the end at end of file or on a read error.
void drain(UniqueFd& fd, std::string& into) {
  char buffer[CHUNK];
  const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
  if (n > 0)
    into.append(buffer, static_cast<std::size_t>(n));
  else if (n == 0 || (errno != EINTR && errno != EAGAIN))
    fd.reset();
}

// Takes what the pipe holds at this moment, without waiting for more, and closes it.
void take_rest(UniqueFd& fd, std::string& into) {
  int held = 0;
  if (fd.valid() && ::ioctl(fd.get(), FIONREAD, &held) == 0) {
    char buffer[CHUNK];
    while (held > 0) {
      const ssize_t n = ::read(fd.get(), buffer, std::min<std::size_t>(sizeof buffer, held));
      if (n <= 0 && errno != EINTR)
        break;
      if (n > 0) {
        into.append(buffer, static_cast<std::size_t>(n));
        held -= static_cast<int>(n);
      }
    }
  }
  fd.reset();
}

// Moves bytes between this process and the child until its input is written and both of its
// outputs are at end of file, or until the child has ended (`ended` becomes readable): then
// what its pipes hold is taken and the rest is left, since a program it started may keep them
// open for as long as it runs. Answers the errno of a failed write or poll, or 0.
int pump(UniqueFd& input, std::string_view bytes, UniqueFd& out, UniqueFd& err,
         const UniqueFd& ended, ChildResult& result, SigpipeGuard* guard) {
  std::size_t written = 0;
  if (input.valid() && bytes.empty())
    input.reset();
  const auto write_some = [&]() -> int {
    const std::size_t size = std::min(CHUNK, bytes.size() - written);
    const ssize_t n = ::write(input.get(), bytes.data() + written, size);
    if (n >= 0) {
      written += static_cast<std::size_t>(n);
      if (written == bytes.size())
        input.reset();
    } else if (errno != EINTR && errno != EAGAIN) {
      const int error = errno;
      if (error == EPIPE && guard)
        guard->note_epipe();
      return error;
    }
    return 0;
  };
  while (input.valid() || out.valid() || err.valid()) {
    pollfd fds[4];
    nfds_t count = 0;
    UniqueFd* owners[4];
    if (input.valid()) {
      fds[count] = {input.get(), POLLOUT, 0};
      owners[count++] = &input;
    }
    if (out.valid()) {
      fds[count] = {out.get(), POLLIN, 0};
      owners[count++] = &out;
    }
    if (err.valid()) {
      fds[count] = {err.get(), POLLIN, 0};
      owners[count++] = &err;
    }
    if (ended.valid()) {
      fds[count] = {ended.get(), POLLIN, 0};
      owners[count++] = nullptr;
    }
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR)
        continue;
      return errno;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0)
        continue;
      if (owners[i] == nullptr) {
        // Input the child left unread is an error only when nobody can read it any more.
        const int error = input.valid() ? write_some() : 0;
        input.reset();
        take_rest(out, result.out);
        take_rest(err, result.err);
        return error == EPIPE ? error : 0;
      }
      if (owners[i] == &out) {
        drain(out, result.out);
      } else if (owners[i] == &err) {
        drain(err, result.err);
      } else if (const int error = write_some(); error != 0) {
        return error;
      }
    }
  }
  return 0;
}

Result<int> wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return make_error(system_error_text(errno));
  }
  return status;
}

}  // namespace

Result<ChildResult> run_child(const ChildCommand& command) {
  const bool capture = command.output == ChildOutput::capture;
  Pipe input, out, err;
  if (command.input) {
    if (auto made = make_pipe(input); !made)
      return make_error(made.error());
    // Only our end: the child reads its standard input as usual.
    ::fcntl(input.write.get(), F_SETFL, ::fcntl(input.write.get(), F_GETFL) | O_NONBLOCK);
  }
  if (capture) {
    if (auto made = make_pipe(out); !made)
      return make_error(made.error());
    if (auto made = make_pipe(err); !made)
      return make_error(made.error());
  }

  auto pid = spawn(command, command.input ? &input : nullptr, capture ? &out : nullptr,
                   capture ? &err : nullptr);
  if (!pid)
    return make_error(pid.error());
  // The child holds its own copies; ours would keep the reads from ever seeing end of file.
  input.read.reset();
  out.write.reset();
  err.write.reset();

  // Readable once the child has ended. Without one (a kernel older than 5.3) only the pipes'
  // end of file tells, which a program the child started can put off. (A direct call: glibc's
  // declaration of pidfd_open lacks C linkage in C++.)
  const UniqueFd ended(static_cast<int>(::syscall(SYS_pidfd_open, *pid, 0)));

  ChildResult result;
  int failure = 0;
  {
    std::optional<SigpipeGuard> guard;
    if (command.input)
      guard.emplace();
    failure = pump(input.write, command.input ? std::string_view(*command.input) : "", out.read,
                   err.read, ended, result, guard ? &*guard : nullptr);
  }
  // After a failure the child sees its pipes closed and ends; it is still reaped.
  input.write.reset();
  out.read.reset();
  err.read.reset();

  auto status = wait_for(*pid);
  if (failure != 0)
    return make_error(system_error_text(failure));
  if (!status)
    return make_error(status.error());
  if (WIFEXITED(*status))
    result.exit_code = WEXITSTATUS(*status);
  else if (WIFSIGNALED(*status))
    result.signal = WTERMSIG(*status);
  return result;
}

}  // namespace vantorelle
