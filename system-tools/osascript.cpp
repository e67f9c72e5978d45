// osascript for X11: runs the key scripts of the program by sending the key at the script's
// key position, with its modifiers held around it, through the XTest extension.

#include "x11.hpp"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "key_positions.hpp"
#include "key_script_reader.hpp"
#include "x_connection.hpp"

namespace {

using namespace vantorelle::tools;

int fail(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return 1;
}

std::string no_key_at(std::string_view position) {
  return "the X keyboard has no key at the position " + std::string(position);
}

// Looks up every key before sending the first event, so a missing key cannot leave a modifier
// pressed down.
int send(Display* display, const KeyStroke& stroke) {
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event, &error, &major, &minor))
    return fail("the X server has no XTest extension to send keys with");
  const auto positions = KeyboardPositions::read(display);
  if (!positions)
    return fail("the X server has no XKB keyboard extension to find key positions with");

  // Dereferenced below without a check: read_key_script lets only codes from KEY_CODES through,
  // and key_positions.cpp asserts at compile time that each of those has a position.
  const auto key_position = position_of_key_code(stroke.key_code);
  const auto key = positions->key_code(*key_position);
  if (!key)
    return fail(no_key_at(*key_position));
  std::vector<KeyCode> held;
  for (const auto modifier : stroke.modifiers) {
    const auto position = position_of_modifier(modifier);
    const auto code = positions->key_code(position);
    if (!code)
      return fail(no_key_at(position));
    held.push_back(*code);
  }

  // The last argument is a delay in milliseconds; CurrentTime is 0, so the events follow one
  // another at once.
  for (const auto code : held)
    XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, *key, True, CurrentTime);
  XTestFakeKeyEvent(display, *key, False, CurrentTime);
  // Released in reverse order, as nested presses: Control, Shift, key down, key up, Shift,
  // Control.
  for (auto code = held.rbegin(); code != held.rend(); ++code)
    XTestFakeKeyEvent(display, *code, False, CurrentTime);
  // Waits until the server has handled the events. Errors arrive asynchronously, so without this
  // the count read next could miss them.
  XSync(display, False);
  if (x_errors() > 0)
    return fail("the X server refused the key events");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string_view(argv[1]) != "-e")
    return fail("usage: osascript -e SCRIPT");
  // Parsed before the display is opened, so a bad script is reported even without an X server.
  const auto stroke = read_key_script(argv[2]);
  if (!stroke)
    return fail(stroke.error());
  auto display = open_display();
  if (!display)
    return fail(display.error());
  return send(display->get(), *stroke);
}
