#pragma once

// A hotkey service that registers nothing: every registration fails with a clear text. Stands
// in until the X11 key grab service exists.

#include "shell/app_handle.hpp"

namespace vantorelle::shell::gtk {

class UnavailableHotkeys : public HotkeyService {
 public:
  Status register_hotkey(std::string_view /*accelerator*/, Handler /*handler*/) override {
    return make_error("system-wide hotkeys are not available in this shell");
  }
  Status unregister_all() override { return {}; }
};

}  // namespace vantorelle::shell::gtk
