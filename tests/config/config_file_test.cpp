#include "config/config_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>

#include "common/system_error.hpp"
#include "config/config_json.hpp"
#include "config/default_config.hpp"

namespace vantorelle {
namespace {

namespace fs = std::filesystem;

// A missing path gives an empty string, because iterators on a stream that failed to open are at
// their end at once. A lost file therefore shows up as a content mismatch, not as an exception.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The parents are created too, so writing to path_ / "kept" turns config.json itself into a
// directory. The temporary stream closes at the end of its statement, so the bytes are in the file
// before the caller goes on.
void put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

unsigned mode_of(const fs::path& path) {
  // Starts zeroed, so a failed stat reports mode 0 besides the failed expectation. The mask drops
  // the file type: 0100600 & 07777 is 0600.
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Our configuration directory's name: the config layer is given the directory, so any sibling
// of the predecessor's serves.
constexpr const char* OWN_DIRECTORY = "app.example.desktop";

/// A fresh directory laid out like the per-user configuration root.
class ConfigFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "config-file-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    dir_ = root_ / OWN_DIRECTORY;
    path_ = dir_ / CONFIG_FILE_NAME;
    broken_ = dir_ / "config.json.broken";
    tmp_ = dir_ / "config.json.tmp";
  }
  void TearDown() override { fs::remove_all(root_); }

  // A sibling of dir_ under the same root, which is how the loader can find it when it is given
  // dir_ alone.
  fs::path predecessor() const { return root_ / PREDECESSOR_IDENTIFIER / CONFIG_FILE_NAME; }

  fs::path root_, dir_, path_, broken_, tmp_;
};

// A board in a form the writer would never produce, to see whether the file was rewritten.
const std::string kHandWritten =
    "{\"version\":2,\"grid\":[1,2],\"pages\":[],"
    "\"settings\":{\"toggleHotkey\":\"\",\"alwaysOnTop\":false,\"theme\":\"light\","
    "\"remote\":{\"enabled\":true,\"code\":\"123456\"}}}\n";

// The code is copied over before comparing, since two default boards normally differ in it. Boards
// with codes "012345" and "999999" both pass; a code of five characters does not.
bool is_default_board(const Config& config) {
  Config expected = default_config();
  expected.settings.remote.code = config.settings.remote.code;
  return config == expected && config.settings.remote.code.size() == 6;
}

TEST_F(ConfigFileTest, WritesTheFileFormOwnerOnly) {
  const Config config = default_config();
  ASSERT_TRUE(write_config(path_, config));  // creates the missing directories
  const std::string text = slurp(path_);
  EXPECT_EQ(text, config_to_json(config, true));
  // Sixteen characters: brace, newline, two spaces, the nine of the quoted key, colon, space and
  // the digit.
  EXPECT_EQ(text.substr(0, 16), "{\n  \"version\": 1");
  EXPECT_EQ(text.back(), '}');
  EXPECT_EQ(mode_of(path_), 0600u);
  EXPECT_FALSE(fs::exists(tmp_));
  EXPECT_EQ(read_config(path_), config);  // read back equal, pairing code included

  Config changed = config;
  changed.grid.rows = 6;
  // The second write meets an existing config.json, so replacing is covered as well as creating.
  ASSERT_TRUE(write_config(path_, changed));
  EXPECT_EQ(read_config(path_), changed);
}

TEST_F(ConfigFileTest, FailedRenameKeepsTheOldFile) {
  // config.json is a non-empty directory: the rename over it fails.
  put(path_ / "kept", "old");
  const Config config = default_config();
  Status status = write_config(path_, config);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), system_error_text(EISDIR));
  EXPECT_EQ(slurp(path_ / "kept"), "old");
  // The complete new board is still in config.json.tmp after the failure, so neither the old nor
  // the new content is lost.
  EXPECT_EQ(slurp(tmp_), config_to_json(config, true));
}

TEST_F(ConfigFileTest, WriteFailuresAnswerTheSystemText) {
  put(root_ / "file", "x");
  Status parent_is_file = write_config(root_ / "file" / CONFIG_FILE_NAME, default_config());
  ASSERT_FALSE(parent_is_file);
  EXPECT_EQ(parent_is_file.error(), system_error_text(ENOTDIR));

  // This creates dir_ as well, so the missing parent is ruled out as the cause and only opening
  // the .tmp can fail.
  fs::create_directories(tmp_);  // config.json.tmp cannot be opened for writing
  Status tmp_is_dir = write_config(path_, default_config());
  ASSERT_FALSE(tmp_is_dir);
  EXPECT_EQ(tmp_is_dir.error(), system_error_text(EISDIR));
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(ConfigFileTest, ReadRecoversFromDamagedFiles) {
  // Several cases wrap a board that is valid by itself, so the extra bytes alone make the file
  // damaged. The flag tells whether the file must move to config.json.broken or stay where it is
  // with its bytes unchanged.
  const struct {
    const char* why;
    std::string bytes;
    bool moved_to_broken;
  } cases[] = {
      {"empty file", "", true},
      {"white space only", " \n\t\r\n", true},
      {"a second value behind the board", kHandWritten + "{}", true},
      {"other characters behind the board", kHandWritten + "x", true},
      {"byte-order mark", "\xEF\xBB\xBF" + kHandWritten, true},
      {"no board at all", "[1,2,3]", true},
      {"not UTF-8: left alone", "{\"version\":1,\"x\":\"\xff\"}", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Clears what the case before left behind. The .broken file is then filled first, so that a
    // move has something to replace and a file left alone has something to preserve.
    fs::remove_all(dir_);
    put(broken_, "older damage");
    put(path_, c.bytes);
    EXPECT_TRUE(is_default_board(read_config(path_)));
    if (c.moved_to_broken) {
      EXPECT_FALSE(fs::exists(path_));
      EXPECT_EQ(slurp(broken_), c.bytes);  // the older broken file is replaced
    } else {
      EXPECT_EQ(slurp(path_), c.bytes);
      EXPECT_EQ(slurp(broken_), "older damage");
    }
  }
}

TEST_F(ConfigFileTest, UnreadableFilesGiveTheDefaultBoardAndStay) {
  EXPECT_TRUE(is_default_board(read_config(path_)));  // missing
  // Reading alone must not create the directory.
  EXPECT_FALSE(fs::exists(dir_));
  const struct {
    const char* why;
    void (*arrange)(const fs::path& path);
  } cases[] = {
      {"a directory", [](const fs::path& path) { fs::create_directories(path); }},
      {"a link to a device", [](const fs::path& path) { fs::create_symlink("/dev/null", path); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    c.arrange(path_);
    // symlink_status looks at the link itself. Following it would report the character device
    // behind /dev/null and miss a link that had been replaced.
    const auto type = fs::symlink_status(path_).type();
    EXPECT_TRUE(is_default_board(read_config(path_)));
    EXPECT_EQ(fs::symlink_status(path_).type(), type);  // left where it is
    EXPECT_FALSE(fs::exists(broken_));
  }
  // A link to a regular file is read through.
  fs::remove_all(dir_);
  put(root_ / "elsewhere.json", kHandWritten);
  fs::create_directories(dir_);
  fs::create_symlink(root_ / "elsewhere.json", path_);
  // Version 2 can only come from the hand-written board, as the default board has version 1.
  EXPECT_EQ(read_config(path_).version, 2u);
}

TEST_F(ConfigFileTest, AFifoInPlaceOfTheFileDoesNotBlockStartUp) {
  fs::create_directories(dir_);
  ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
  // Opening a FIFO for reading can block until a writer appears, so the load runs on its own
  // thread and the test can time it. A future from std::async also waits in its destructor, which
  // is why a stuck load has to be released before the test may return.
  auto loading = std::async(std::launch::async, [this] { return load_board_at_start(dir_); });
  if (loading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Stuck in open(): a writer coming and going lets it go on to the end of the file, so
    // that the test fails instead of hanging.
    ::close(::open(path_.c_str(), O_WRONLY | O_NONBLOCK));
    loading.wait();
    FAIL() << "start-up blocked on a FIFO named config.json";
  }
  const LoadedBoard loaded = loading.get();
  EXPECT_TRUE(is_default_board(loaded.config));
  // Unreadable, not missing: left alone and not written at start; the first save replaces it.
  EXPECT_TRUE(fs::is_fifo(path_));
  EXPECT_FALSE(fs::exists(broken_));
  // Renaming over a FIFO replaces the directory entry without opening it, so the save needs no
  // reader on the other end.
  ASSERT_TRUE(write_config(path_, loaded.config));
  EXPECT_EQ(read_config(path_), loaded.config);
}

TEST_F(ConfigFileTest, StartWithoutAnyFileWritesTheDefaultBoard) {
  const LoadedBoard loaded = load_board_at_start(dir_);
  EXPECT_EQ(loaded.config_path, path_);
  EXPECT_TRUE(is_default_board(loaded.config));
  // Compared with the returned board, not a new default one, so the pairing code on disk must be
  // the one in use.
  EXPECT_EQ(slurp(path_), config_to_json(loaded.config, true));
}

TEST_F(ConfigFileTest, StartKeepsAValidFileByteForByte) {
  put(path_, kHandWritten);
  const LoadedBoard loaded = load_board_at_start(dir_);
  EXPECT_EQ(loaded.config.version, 2u);
  EXPECT_EQ(slurp(path_), kHandWritten);
}

TEST_F(ConfigFileTest, StartSetsADamagedFileAsideWithoutWriting) {
  put(path_, "{");
  EXPECT_TRUE(is_default_board(load_board_at_start(dir_).config));
  // No default board takes its place during start: config.json stays absent until something saves.
  EXPECT_FALSE(fs::exists(path_));
  EXPECT_EQ(slurp(broken_), "{");
}

TEST_F(ConfigFileTest, StartTakesOverThePredecessorsFile) {
  put(predecessor(), kHandWritten);
  // 0640 differs from the 0600 that write_config gives, so the mode checked below shows that the
  // permissions came along with the copy. Setting it explicitly keeps the umask out of the result.
  ASSERT_EQ(::chmod(predecessor().c_str(), 0640), 0);
  const LoadedBoard loaded = load_board_at_start(dir_);  // creates our directory too
  EXPECT_EQ(loaded.config.settings.theme, "light");
  EXPECT_EQ(slurp(path_), kHandWritten);  // copied, not rewritten
  EXPECT_EQ(mode_of(path_), 0640u);
  EXPECT_EQ(slurp(predecessor()), kHandWritten);

  // Our own file wins over the predecessor's.
  put(path_, "{}");
  // Called directly to watch this step alone. An existing file of our own is no error, so stderr
  // must stay empty, and "{}" would be gone if the copy had gone ahead.
  testing::internal::CaptureStderr();
  copy_predecessor_config(dir_, path_);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(slurp(path_), "{}");
}

TEST_F(ConfigFileTest, FailedTakeOverIsReportedAndStartGoesOn) {
  const std::string line = "Vantorelle: tamsel switch の設定を引き継げませんでした: ";
  const struct {
    const char* why;
    void (*arrange)(const fs::path& root, const fs::path& dir);
    std::string error;
  } cases[] = {
      {"predecessor's config.json is a directory",
       [](const fs::path& root, const fs::path&) {
         fs::create_directories(root / PREDECESSOR_IDENTIFIER / CONFIG_FILE_NAME / "x");
       },
       system_error_text(EISDIR)},
      {"our directory cannot be created",
       [](const fs::path& root, const fs::path& dir) {
         put(root / PREDECESSOR_IDENTIFIER / CONFIG_FILE_NAME, kHandWritten);
         put(dir, "a file where the directory belongs");
       },
       system_error_text(ENOTDIR)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The whole root goes, not just dir_: the first case leaves a directory at the predecessor's
    // config.json, where the second has to write a file.
    fs::remove_all(root_);
    fs::create_directories(root_);
    c.arrange(root_, dir_);
    testing::internal::CaptureStderr();
    const LoadedBoard loaded = load_board_at_start(dir_);
    // The exact match allows one line and no more, even in the second case, where the default
    // board cannot be stored either.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line + c.error + "\n");
    EXPECT_TRUE(is_default_board(loaded.config));
  }
  // In the directory case the default board was written after the failed copy.
  fs::remove_all(root_);
  fs::create_directories(root_ / PREDECESSOR_IDENTIFIER / CONFIG_FILE_NAME);
  testing::internal::CaptureStderr();
  const LoadedBoard loaded = load_board_at_start(dir_);
  // Ends the capture and drops the text, which the loop has already checked for this kind of
  // failure.
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(slurp(path_), config_to_json(loaded.config, true));
}

}  // namespace
}  // namespace vantorelle
