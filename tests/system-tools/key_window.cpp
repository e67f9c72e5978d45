// A window of the tests that takes the focus and writes to standard output, one line each,
// what it receives: "ready WINDOW" once mapped, "press CODE KEYSYM STATE" and
// "release CODE KEYSYM STATE" for key events (KEYSYM: of the key's first level in the current
// layout), and on Control+V, as an application pastes, "paste HEX" with the CLIPBOARD's UTF-8
// text (or "paste none" when it has none).

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>

namespace {

void print_key(Display* display, const XKeyEvent& key, const char* kind) {
  const KeySym symbol = XkbKeycodeToKeysym(display, static_cast<KeyCode>(key.keycode), 0, 0);
  const char* name = XKeysymToString(symbol);
  std::printf("%s %u %s %u\n", kind, key.keycode, name ? name : "none", key.state);
}

void print_paste(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (property == None ||
      XGetWindowProperty(display, window, property, 0, 1 << 24, True, AnyPropertyType, &type,
                         &format, &count, &after, &data) != Success) {
    std::printf("paste none\n");
    return;
  }
  std::printf("paste ");
  for (unsigned long i = 0; format == 8 && i < count; ++i)
    std::printf("%02x", data[i]);
  std::printf("\n");
  if (data)
    XFree(data);
}

}  // namespace

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return 2;
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 200, 200, 320, 160,
                                            0, 0, WhitePixel(display, 0));
  XStoreName(display, window, argc > 1 ? argv[1] : "key window");
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = True;
  XSetWMHints(display, window, &hints);
  XSelectInput(display, window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
  XMapWindow(display, window);

  const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom property = XInternAtom(display, "KEY_WINDOW_PASTE", False);
  XEvent event;
  for (;;) {
    XNextEvent(display, &event);
    if (event.type == MapNotify) {
      std::printf("ready %lu\n", window);
    } else if (event.type == KeyPress) {
      print_key(display, event.xkey, "press");
      const KeySym symbol =
          XkbKeycodeToKeysym(display, static_cast<KeyCode>(event.xkey.keycode), 0, 0);
      if (symbol == XK_v && (event.xkey.state & ControlMask))
        XConvertSelection(display, clipboard, utf8, property, window, event.xkey.time);
    } else if (event.type == KeyRelease) {
      print_key(display, event.xkey, "release");
    } else if (event.type == SelectionNotify) {
      print_paste(display, window, event.xselection.property);
    }
    std::fflush(stdout);
  }
}
