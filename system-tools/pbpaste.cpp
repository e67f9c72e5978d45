// pbpaste for X11: writes the CLIPBOARD selection's text to standard output; nothing when the
// clipboard is empty or holds no text.

#include <cstdio>
#include <string>

#include "clipboard_reader.hpp"
#include "x_connection.hpp"

int main() {
  using namespace vantorelle::tools;
  auto display = open_display();
  if (!display) {
    std::fprintf(stderr, "%s\n", display.error().c_str());
    return 1;
  }
  auto text = read_clipboard_text(display->get());
  if (!text) {
    std::fprintf(stderr, "%s\n", text.error().c_str());
    return 1;
  }
  if (std::fwrite(text->data(), 1, text->size(), stdout) != text->size() ||
      std::fflush(stdout) != 0)
    return 1;
  return 0;
}
