/*
 * Pins the application's identity, its main window's settings, the icon size and the number of
 * permissions as make_app_context delivers them. The size constants are checked against literal
 * numbers first and the window against the constants after, so a failure tells a changed constant
 * from a window that ignores it.
 */
#include "app/app_context.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace vantorelle::shell {
namespace {

// Counts the UTF-8 bytes that do not have the form 10xxxxxx, which only continuation bytes have.
// For é, stored as C3 A9, C3 is counted and A9 is not, giving 1.
std::size_t code_points(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text) {
    n += (c & 0xC0) != 0x80;
  }
  return n;
}

TEST(AppContext, IdentityAndWindowMain) {
  AppContext context = make_app_context({});
  const AppIdentity& identity = context.identity;
  EXPECT_EQ(identity.product_name, "Vantorelle");
  EXPECT_EQ(identity.version, "0.3.0");
  // The package's parsed version agrees with the text.
  EXPECT_EQ(std::to_string(identity.package_version.major) + "." +
                std::to_string(identity.package_version.minor) + "." +
                std::to_string(identity.package_version.patch),
            identity.version);
  EXPECT_EQ(identity.identifier, "app.vantorelle.desktop");  // names the configuration directory
  // Counted in characters because size() would give the number of bytes.
  EXPECT_EQ(code_points(identity.description), 17u);
  EXPECT_EQ(identity.authors, "");

  const WindowDefinition& window = context.main_window;
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.page, "index.html");
  EXPECT_EQ(window.title, identity.product_name);
  EXPECT_EQ(WINDOW_DEFAULT_SIZE.width, 560.0);
  EXPECT_EQ(WINDOW_DEFAULT_SIZE.height, 380.0);
  EXPECT_EQ(WINDOW_MIN_SIZE.width, 360.0);
  EXPECT_EQ(WINDOW_MIN_SIZE.height, 260.0);
  EXPECT_EQ(window.size.width, WINDOW_DEFAULT_SIZE.width);
  EXPECT_EQ(window.size.height, WINDOW_DEFAULT_SIZE.height);
  EXPECT_EQ(window.min_size.width, WINDOW_MIN_SIZE.width);
  EXPECT_EQ(window.min_size.height, WINDOW_MIN_SIZE.height);
  EXPECT_TRUE(window.always_on_top);     // floating before the saved setting is applied
  EXPECT_FALSE(window.shell_drag_drop);  // the page's buttons are moved by drag and drop

  EXPECT_EQ(context.window_icon.size(), 4096u);  // 32 x 32 RGBA, uncompressed
  EXPECT_EQ(context.permissions.entries().size(), 101u);
}

}  // namespace
}  // namespace vantorelle::shell
