#include "config/config_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>

#include "common/fd_io.hpp"
#include "common/system_error.hpp"
#include "common/text.hpp"
#include "common/unique_fd.hpp"
#include "config/config_json.hpp"
#include "config/default_config.hpp"

namespace vantorelle {
namespace {

Error last_system_error() {
  return make_error(system_error_text(errno));
}

bool metadata_readable(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::filesystem::path with_extension(std::filesystem::path path, const char* extension) {
  return path.replace_extension(extension);
}

/// Flushes a file's data, or a directory's entries, to the disk; answers errno or 0.
int flush_to_disk(int fd) {
#ifdef __APPLE__
  // There fsync leaves the data in the drive's cache; only F_FULLFSYNC survives a power loss.
  if (::fcntl(fd, F_FULLFSYNC) == 0) {
    return 0;
  }
#endif
  return ::fsync(fd) == 0 ? 0 : errno;
}

/// Makes a rename in `dir` survive a crash of the machine. A failure is not reported: the file
/// has been replaced, and answering an error would leave the board in memory and the one on
/// disk apart.
void flush_directory(const std::filesystem::path& dir) {
  UniqueFd fd(
      ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
  if (fd.valid()) {
    (void)flush_to_disk(fd.get());
  }
}

/// The content of a regular file (or a link to one); anything else cannot be read as a board.
std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  // Non-blocking so that opening a FIFO without a writer cannot hang start-up; it changes
  // nothing for a regular file.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.valid()) {
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return std::nullopt;
  }
  std::string text;
  if (!read_all(fd.get(), text)) {
    return std::nullopt;
  }
  return text;
}

/// Copies a regular file (or a link to one) with its permission bits.
Status copy_regular_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Non-blocking so that a FIFO in its place cannot hang start-up before the type check.
  UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!in.valid()) {
    return last_system_error();
  }
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) {
    return last_system_error();
  }
  if (S_ISDIR(st.st_mode)) {
    return make_error(system_error_text(EISDIR));
  }
  if (!S_ISREG(st.st_mode)) {
    return make_error(system_error_text(EINVAL));
  }
  const mode_t mode = st.st_mode & 07777;
  UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (!out.valid()) {
    return last_system_error();
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = read_some(in.get(), buf, sizeof buf);
    if (n < 0) {
      return last_system_error();
    }
    if (n == 0) {
      break;
    }
    if (!write_all(out.get(), std::string_view(buf, static_cast<std::size_t>(n)))) {
      return last_system_error();
    }
  }
  // The umask narrowed the mode given to open; the copy keeps the source's bits exactly.
  if (::fchmod(out.get(), mode) != 0) {
    return last_system_error();
  }
  if (int err = out.close(); err != 0) {
    return make_error(system_error_text(err));
  }
  return {};
}

void report_copy_failure(const std::string& error) {
  const std::string line =
      "Vantorelle: tamsel switch の設定を引き継げませんでした: " + error + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::filesystem::path predecessor_config_path(const std::filesystem::path& config_dir) {
  return config_dir.parent_path() / PREDECESSOR_IDENTIFIER / CONFIG_FILE_NAME;
}

void copy_predecessor_config(const std::filesystem::path& config_dir,
                             const std::filesystem::path& config_path) {
  if (metadata_readable(config_path)) {
    return;
  }
  const std::filesystem::path source = predecessor_config_path(config_dir);
  if (!metadata_readable(source)) {
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(config_dir, ec);
  if (ec) {
    report_copy_failure(system_error_text(ec));
    return;
  }
  if (Status s = copy_regular_file(source, config_path); !s) {
    report_copy_failure(s.error());
  }
}

Config read_config(const std::filesystem::path& config_path) {
  const std::optional<std::string> text = read_whole_file(config_path);
  if (!text || !is_valid_utf8(*text)) {
    return default_config();
  }
  Result<Config> config = config_from_json(*text);
  if (!config) {
    // Keep the damaged board for the user; a failed move leaves it where it is.
    std::error_code ignored;
    std::filesystem::rename(config_path, with_extension(config_path, ".json.broken"), ignored);
    return default_config();
  }
  return std::move(config).value();
}

Status write_config(const std::filesystem::path& config_path, const Config& config) {
  if (const std::filesystem::path parent = config_path.parent_path(); !parent.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) {
      return make_error(system_error_text(ec));
    }
  }
  const std::string text = config_to_json(config, true);
  const std::filesystem::path tmp = with_extension(config_path, ".json.tmp");
  // Owner-only: the file holds the pairing code that lets a phone operate the board.
  UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!fd.valid()) {
    return last_system_error();
  }
  if (::fchmod(fd.get(), 0600) != 0) {
    return last_system_error();
  }
  if (!write_all(fd.get(), text)) {
    return last_system_error();
  }
  // On the disk before the rename: a crash of the machine then leaves the old board or the new
  // one, never a config.json that is empty or cut short.
  if (int err = flush_to_disk(fd.get()); err != 0) {
    return make_error(system_error_text(err));
  }
  if (int err = fd.close(); err != 0) {
    return make_error(system_error_text(err));
  }
  if (::rename(tmp.c_str(), config_path.c_str()) != 0) {
    return last_system_error();
  }
  flush_directory(config_path.parent_path());
  return {};
}

LoadedBoard load_board_at_start(const std::filesystem::path& config_dir) {
  std::filesystem::path config_path = config_dir / CONFIG_FILE_NAME;
  copy_predecessor_config(config_dir, config_path);
  const bool missing = !metadata_readable(config_path);
  Config config = read_config(config_path);
  if (missing) {
    // Failing here only means the board lives in memory until the first save.
    (void)write_config(config_path, config);
  }
  return {std::move(config_path), std::move(config)};
}

}  // namespace vantorelle
