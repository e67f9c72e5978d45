#pragma once

// Turns a hotkey action's key names into the AppleScript that sends them.

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.hpp"

namespace vantorelle {

/// Start of every key script, ending in one blank.
inline constexpr std::string_view KEY_SCRIPT_PREFIX =
    "tell application \"System Events\" to key code ";

/// The Command-V script that pastes a typed text.
inline constexpr std::string_view PASTE_SCRIPT =
    "tell application \"System Events\" to key code 9 using {command down}";

/// Modifier names and the clause each adds to the script. Matched exactly, case included.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 6> MODIFIER_CLAUSES = {{
    {"cmd", "command down"},
    {"ctrl", "control down"},
    {"control", "control down"},
    {"alt", "option down"},
    {"option", "option down"},
    {"shift", "shift down"},
}};

/// Key names and their macOS virtual key codes (US ANSI positions). Matched exactly.
inline constexpr std::array<std::pair<std::string_view, int>, 73> KEY_CODES = {{
    {"a", 0},
    {"b", 11},
    {"c", 8},
    {"d", 2},
    {"e", 14},
    {"f", 3},
    {"g", 5},
    {"h", 4},
    {"i", 34},
    {"j", 38},
    {"k", 40},
    {"l", 37},
    {"m", 46},
    {"n", 45},
    {"o", 31},
    {"p", 35},
    {"q", 12},
    {"r", 15},
    {"s", 1},
    {"t", 17},
    {"u", 32},
    {"v", 9},
    {"w", 13},
    {"x", 7},
    {"y", 16},
    {"z", 6},
    {"0", 29},
    {"1", 18},
    {"2", 19},
    {"3", 20},
    {"4", 21},
    {"5", 23},
    {"6", 22},
    {"7", 26},
    {"8", 28},
    {"9", 25},
    {"'", 39},
    {",", 43},
    {"-", 27},
    {".", 47},
    {"/", 44},
    {";", 41},
    {"=", 24},
    {"[", 33},
    {"\\", 42},
    {"]", 30},
    {"`", 50},
    {"return", 36},
    {"tab", 48},
    {"space", 49},
    {"delete", 51},
    {"escape", 53},
    {"forwarddelete", 117},
    {"pageup", 116},
    {"pagedown", 121},
    {"left", 123},
    {"right", 124},
    {"up", 126},
    {"down", 125},
    {"home", 115},
    {"end", 119},
    {"f1", 122},
    {"f2", 120},
    {"f3", 99},
    {"f4", 118},
    {"f5", 96},
    {"f6", 97},
    {"f7", 98},
    {"f8", 100},
    {"f9", 101},
    {"f10", 109},
    {"f11", 103},
    {"f12", 111},
}};

/// The script for `keys`: modifiers in the order given (repeats kept), the last key's code.
/// An unknown name fails with "知らないキーです: {name}", no key at all with
/// "ショートカットのキーが入っていません".
Result<std::string> key_script(const std::vector<std::string>& keys);

}  // namespace vantorelle
