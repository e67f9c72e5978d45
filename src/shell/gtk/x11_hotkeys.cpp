#include "shell/gtk/x11_hotkeys.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
// Xlib defines `Status` as a macro; ours is a type.
#undef Status

#include <algorithm>
#include <array>
#include <utility>

#include "shell/gtk/main_thread.hpp"

namespace vantorelle::shell::gtk {
namespace {

// The X keysym of each named key; the static_assert below holds it to the parser's list.
constexpr std::array<std::pair<NamedKey, KeySym>, 26> kNamedKeysyms = {{
    {NamedKey::enter, XK_Return},
    {NamedKey::numpad_enter, XK_KP_Enter},
    {NamedKey::tab, XK_Tab},
    {NamedKey::space, XK_space},
    {NamedKey::backspace, XK_BackSpace},
    {NamedKey::escape, XK_Escape},
    {NamedKey::del, XK_Delete},
    {NamedKey::home, XK_Home},
    {NamedKey::end, XK_End},
    {NamedKey::page_up, XK_Page_Up},
    {NamedKey::page_down, XK_Page_Down},
    {NamedKey::arrow_left, XK_Left},
    {NamedKey::arrow_right, XK_Right},
    {NamedKey::arrow_up, XK_Up},
    {NamedKey::arrow_down, XK_Down},
    {NamedKey::minus, XK_minus},
    {NamedKey::equal, XK_equal},
    {NamedKey::bracket_left, XK_bracketleft},
    {NamedKey::bracket_right, XK_bracketright},
    {NamedKey::backslash, XK_backslash},
    {NamedKey::semicolon, XK_semicolon},
    {NamedKey::quote, XK_apostrophe},
    {NamedKey::comma, XK_comma},
    {NamedKey::period, XK_period},
    {NamedKey::slash, XK_slash},
    {NamedKey::backquote, XK_grave},
}};

constexpr KeySym keysym_of(NamedKey key) {
  for (const auto& [named, keysym] : kNamedKeysyms) {
    if (named == key)
      return keysym;
  }
  return NoSymbol;
}

constexpr bool every_named_key_has_a_keysym() {
  return std::all_of(NAMED_KEYS.begin(), NAMED_KEYS.end(),
                     [](const NamedKeyCode& named) { return keysym_of(named.key) != NoSymbol; });
}
static_assert(every_named_key_has_a_keysym(), "a named key of the accelerators has no X keysym");

// The modifier bits a key event's state can carry; pointer buttons are not looked at.
constexpr unsigned int kAllModifiers =
    ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;

// The modifier bit that holds the key producing `keysym`, or 0 when none does.
unsigned int mask_of_keysym(Display* display, XModifierKeymap* map, KeySym keysym) {
  const KeyCode keycode = XKeysymToKeycode(display, keysym);
  if (keycode == 0)
    return 0;
  for (int modifier = 0; modifier < 8; ++modifier) {
    for (int i = 0; i < map->max_keypermod; ++i) {
      if (map->modifiermap[modifier * map->max_keypermod + i] == keycode)
        return 1u << modifier;
    }
  }
  return 0;
}

::Window root_of(GdkDisplay* display) {
  return GDK_WINDOW_XID(gdk_screen_get_root_window(gdk_display_get_default_screen(display)));
}

}  // namespace

std::optional<unsigned long> keysym_for_code(std::string_view code) {
  if (!is_accelerator_key_code(code))
    return std::nullopt;
  if (code.starts_with("Key"))
    return XK_a + (code[3] - 'A');
  if (code.starts_with("Digit"))
    return XK_0 + (code[5] - '0');
  if (const auto key = named_key(code))
    return keysym_of(*key);
  if (code.starts_with("F"))
    return XK_F1 + (std::stoi(std::string(code.substr(1))) - 1);
  return std::nullopt;
}

unsigned int modifier_mask(const Accelerator& accelerator) {
  return (accelerator.control ? ControlMask : 0u) | (accelerator.alt ? Mod1Mask : 0u) |
         (accelerator.shift ? ShiftMask : 0u) | (accelerator.super ? Mod4Mask : 0u);
}

std::vector<unsigned int> lock_combinations(const std::vector<unsigned int>& lock_masks) {
  std::vector<unsigned int> combinations{0};
  for (unsigned int mask : lock_masks) {
    const std::size_t count = combinations.size();
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned int combined = combinations[i] | mask;
      if (std::find(combinations.begin(), combinations.end(), combined) == combinations.end())
        combinations.push_back(combined);
    }
  }
  return combinations;
}

X11Hotkeys::~X11Hotkeys() {
  // Only the main thread may touch the display; at the process's end nothing else is left.
  if (listening_ && on_main_thread()) {
    gdk_x11_display_error_trap_push(display_);
    for (const auto& entry : entries_)
      ungrab(entry);
    XSync(GDK_DISPLAY_XDISPLAY(display_), False);
    gdk_x11_display_error_trap_pop_ignored(display_);
    gdk_window_remove_filter(gdk_screen_get_root_window(gdk_display_get_default_screen(display_)),
                             filter, this);
  }
}

Status X11Hotkeys::register_hotkey(std::string_view accelerator, Handler handler) {
  return call_on_main([this, accelerator, handler = std::move(handler)]() mutable {
    return register_on_main(accelerator, std::move(handler));
  });
}

Status X11Hotkeys::unregister_all() {
  return call_on_main([this]() -> Status {
    if (entries_.empty())
      return {};
    gdk_x11_display_error_trap_push(display_);
    for (const auto& entry : entries_)
      ungrab(entry);
    entries_.clear();
    // Waits for the server, so the keys are free for others once this returns.
    XSync(GDK_DISPLAY_XDISPLAY(display_), False);
    gdk_x11_display_error_trap_pop_ignored(display_);
    return {};
  });
}

Status X11Hotkeys::start_listening() {
  if (listening_)
    return {};
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display))
    return make_error("no X11 display is open");
  display_ = display;
  // A held key then repeats presses only, so a release is always a real one.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(GDK_DISPLAY_XDISPLAY(display), True, &supported);
  gdk_window_add_filter(gdk_screen_get_root_window(gdk_display_get_default_screen(display)), filter,
                        this);
  listening_ = true;
  return {};
}

std::vector<unsigned int> X11Hotkeys::lock_masks_now() const {
  Display* display = GDK_DISPLAY_XDISPLAY(display_);
  std::vector<unsigned int> masks{LockMask};
  if (XModifierKeymap* map = XGetModifierMapping(display)) {
    for (KeySym lock : {XK_Num_Lock, XK_Scroll_Lock}) {
      if (unsigned int mask = mask_of_keysym(display, map, lock))
        masks.push_back(mask);
    }
    XFreeModifiermap(map);
  }
  return masks;
}

Status X11Hotkeys::register_on_main(std::string_view accelerator, Handler handler) {
  auto parsed = parse_accelerator(accelerator);
  if (!parsed)
    return make_error(parsed.error());
  const auto keysym = keysym_for_code(parsed->code);
  if (!keysym)
    return make_error("the key " + parsed->code + " has no X11 key symbol");
  if (Status listening = start_listening(); !listening)
    return listening;

  Display* display = GDK_DISPLAY_XDISPLAY(display_);
  const KeyCode keycode = XKeysymToKeycode(display, *keysym);
  if (keycode == 0)
    return make_error("the key " + parsed->code + " is not on this keyboard");
  Entry entry{.accelerator = std::string(accelerator),
              .keycode = keycode,
              .modifiers = modifier_mask(*parsed),
              .handler = std::move(handler)};
  for (const auto& other : entries_) {
    if (other.keycode == entry.keycode && other.modifiers == entry.modifiers)
      return make_error("this key combination is registered already");
  }

  // One grab per state of the lock keys; a lock sharing a bit with the hotkey's own modifiers
  // is left out.
  const auto locks = lock_masks_now();
  for (unsigned int mask : locks) {
    if (!(mask & entry.modifiers))
      entry.ignored |= mask;
  }
  for (unsigned int combination : lock_combinations(locks)) {
    if (!(combination & entry.modifiers))
      entry.grabbed.push_back(entry.modifiers | combination);
  }
  // The grabs' errors arrive asynchronously; popping the trap waits for them.
  const ::Window root = root_of(display_);
  gdk_x11_display_error_trap_push(display_);
  for (unsigned int grabbed : entry.grabbed)
    XGrabKey(display, entry.keycode, grabbed, root, False, GrabModeAsync, GrabModeAsync);
  const int error = gdk_x11_display_error_trap_pop(display_);
  if (error != 0) {
    // Release the combinations that did get through, so nothing half-registered remains.
    gdk_x11_display_error_trap_push(display_);
    ungrab(entry);
    XSync(display, False);
    gdk_x11_display_error_trap_pop_ignored(display_);
    if (error == BadAccess)
      return make_error("another program holds this key combination");
    return make_error("the X server refused the key grab (error code " + std::to_string(error) +
                      ")");
  }
  entries_.push_back(std::move(entry));
  return {};
}

void X11Hotkeys::ungrab(const Entry& entry) {
  Display* display = GDK_DISPLAY_XDISPLAY(display_);
  const ::Window root = root_of(display_);
  for (unsigned int grabbed : entry.grabbed)
    XUngrabKey(display, entry.keycode, grabbed, root);
}

bool X11Hotkeys::handle_key(GdkXEvent* raw) {
  auto* event = static_cast<XEvent*>(raw);
  if (event->type != KeyPress && event->type != KeyRelease)
    return false;
  const XKeyEvent& key = event->xkey;
  for (auto& entry : entries_) {
    if (static_cast<unsigned int>(entry.keycode) != key.keycode)
      continue;
    HotkeyState state;
    if (event->type == KeyPress) {
      if ((key.state & kAllModifiers & ~entry.ignored) != entry.modifiers)
        continue;
      // A press while held is the keyboard's auto-repeat.
      if (entry.held)
        return true;
      entry.held = true;
      state = HotkeyState::pressed;
    } else {
      // The modifiers may be let go first, so a release is matched by its key alone.
      if (!entry.held)
        continue;
      Display* display = GDK_DISPLAY_XDISPLAY(display_);
      if (XEventsQueued(display, QueuedAfterReading) > 0) {
        // Without detectable auto-repeat a repeat is a release and a press at the same time.
        XEvent next;
        XPeekEvent(display, &next);
        if (next.type == KeyPress && next.xkey.keycode == key.keycode && next.xkey.time == key.time)
          return true;
      }
      entry.held = false;
      state = HotkeyState::released;
    }
    // The handler may change the table, so it gets copies.
    Handler handler = entry.handler;
    const std::string accelerator = entry.accelerator;
    handler(accelerator, state);
    return true;
  }
  return false;
}

GdkFilterReturn X11Hotkeys::filter(GdkXEvent* xevent, GdkEvent* /*event*/, gpointer self) {
  return static_cast<X11Hotkeys*>(self)->handle_key(xevent) ? GDK_FILTER_REMOVE
                                                            : GDK_FILTER_CONTINUE;
}

}  // namespace vantorelle::shell::gtk
