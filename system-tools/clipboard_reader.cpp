#include "clipboard_reader.hpp"

#include <optional>

#include "x_connection.hpp"

namespace vantorelle::tools {
namespace {

constexpr const char* PASTE_PROPERTY = "VANTORELLE_PASTE";

struct Property {
  Atom type = None;
  std::string bytes;
};

// Reads and deletes the property; none when it does not exist.
std::optional<Property> take_property(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // A first look for the size, then all of it at once.
  if (XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &type, &format,
                         &count, &after, &data) != Success)
    return std::nullopt;
  if (data)
    XFree(data);
  if (type == None)
    return std::nullopt;
  if (XGetWindowProperty(display, window, property, 0, static_cast<long>((after + 3) / 4), True,
                         AnyPropertyType, &type, &format, &count, &after, &data) != Success)
    return std::nullopt;
  Property result{type, {}};
  if (data) {
    // Only 8-bit data is text; for the others `count` counts items, not bytes.
    if (format == 8)
      result.bytes.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
  }
  return result;
}

std::string latin1_to_utf8(const std::string& latin1) {
  std::string utf8;
  for (const unsigned char c : latin1) {
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

Error no_answer() {
  return make_error("the clipboard's owner does not answer");
}

}  // namespace

Result<std::string> read_clipboard_text(Display* display) {
  const Atom clipboard = atom(display, "CLIPBOARD");
  if (XGetSelectionOwner(display, clipboard) == None)
    return std::string();
  const Window window = make_property_window(display);
  const Atom property = atom(display, PASTE_PROPERTY);
  const Atom incr = atom(display, "INCR");
  const Time time = server_time(display, window);

  // UTF-8 first; plain STRING is Latin-1, from older clients.
  for (const Atom target : {atom(display, "UTF8_STRING"), XA_STRING}) {
    XConvertSelection(display, clipboard, target, property, window, time);
    XEvent event;
    if (!wait_for_event(
            display, event,
            [&](const XEvent& e) {
              return e.type == SelectionNotify && e.xselection.requestor == window;
            },
            OWNER_ANSWER_LIMIT))
      return no_answer();
    if (event.xselection.property == None)
      continue;
    auto answer = take_property(display, window, event.xselection.property);
    if (!answer)
      continue;
    std::string text = std::move(answer->bytes);
    if (answer->type == incr) {
      // The owner sends pieces, each once we have deleted the one before; an empty one ends.
      text.clear();
      for (;;) {
        if (!wait_for_event(
                display, event,
                [&](const XEvent& e) {
                  return e.type == PropertyNotify && e.xproperty.window == window &&
                         e.xproperty.atom == property && e.xproperty.state == PropertyNewValue;
                },
                OWNER_ANSWER_LIMIT))
          return no_answer();
        const auto piece = take_property(display, window, property);
        if (!piece || piece->bytes.empty())
          break;
        text += piece->bytes;
      }
    }
    return target == XA_STRING ? latin1_to_utf8(text) : text;
  }
  return std::string();
}

}  // namespace vantorelle::tools
