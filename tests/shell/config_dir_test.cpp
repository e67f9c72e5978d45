/*
 * Resolves the configuration directory from values passed in (layout, home and XDG setting), so
 * both platforms' rules run on any machine and the real environment plays no part.
 */
#include "shell/config_dir.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace vantorelle::shell {
namespace {

// With xdg, an absolute setting wins over home: "/xdg" gives "/xdg/app.id" even without a home.
// With mac_os the setting has no effect, so "/x" still gives the Library path.
TEST(ConfigDir, LayoutsOfThePlatforms) {
  const std::optional<std::filesystem::path> home = std::filesystem::path("/home/u");
  const struct {
    ConfigDirLayout layout;
    std::optional<std::filesystem::path> home;
    const char* xdg;
    const char* expected;  // null: resolving fails
  } cases[] = {
      {ConfigDirLayout::mac_os, home, nullptr, "/home/u/Library/Application Support/app.id"},
      {ConfigDirLayout::mac_os, home, "/x", "/home/u/Library/Application Support/app.id"},
      {ConfigDirLayout::mac_os, std::nullopt, nullptr, nullptr},  // unknown home
      {ConfigDirLayout::xdg, home, nullptr, "/home/u/.config/app.id"},
      {ConfigDirLayout::xdg, home, "/xdg", "/xdg/app.id"},
      {ConfigDirLayout::xdg, home, "", "/home/u/.config/app.id"},         // empty: ignored
      {ConfigDirLayout::xdg, home, "rel/dir", "/home/u/.config/app.id"},  // relative: ignored
      {ConfigDirLayout::xdg, std::nullopt, "/xdg", "/xdg/app.id"},        // home not needed
      {ConfigDirLayout::xdg, std::nullopt, nullptr, nullptr},             // unknown home
  };
  for (const auto& c : cases) {
    // Failing rows have a null expected path, which cannot be traced as a string, so they share
    // the label "fails".
    SCOPED_TRACE(c.expected ? c.expected : "fails");
    Result<std::filesystem::path> dir = app_config_dir_from(c.layout, "app.id", c.home, c.xdg);
    if (c.expected == nullptr) {
      ASSERT_FALSE(dir);
      // Only the presence of an error text is required, not its wording.
      EXPECT_FALSE(dir.error().empty());
    } else {
      ASSERT_TRUE(dir) << dir.error();
      EXPECT_EQ(*dir, std::filesystem::path(c.expected));
    }
  }
}

}  // namespace
}  // namespace vantorelle::shell
