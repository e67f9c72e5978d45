/*
 * Translates macOS key codes and modifiers into XKB position names, and those names into the key
 * codes of the connected X keyboard. The first step uses a fixed table; the second uses names that
 * KeyboardPositions::read copies from the server once, so later lookups need no connection. Names
 * are compared as four-character arrays padded with NUL, the form in which XKB stores them.
 */
#include "key_positions.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "actions/key_script.hpp"

namespace vantorelle::tools {
namespace {

// macOS virtual key codes (positions of the US ANSI layout) and the XKB name of each position.
constexpr std::array<std::pair<int, std::string_view>, 73> POSITIONS = {{
    {0, "AC01"},   {1, "AC02"},   {2, "AC03"},   {3, "AC04"},   {4, "AC06"},   {5, "AC05"},
    {6, "AB01"},   {7, "AB02"},   {8, "AB03"},   {9, "AB04"},   {11, "AB05"},  {12, "AD01"},
    {13, "AD02"},  {14, "AD03"},  {15, "AD04"},  {16, "AD06"},  {17, "AD05"},  {18, "AE01"},
    {19, "AE02"},  {20, "AE03"},  {21, "AE04"},  {22, "AE06"},  {23, "AE05"},  {24, "AE12"},
    {25, "AE09"},  {26, "AE07"},  {27, "AE11"},  {28, "AE08"},  {29, "AE10"},  {30, "AD12"},
    {31, "AD09"},  {32, "AD07"},  {33, "AD11"},  {34, "AD08"},  {35, "AD10"},  {36, "RTRN"},
    {37, "AC09"},  {38, "AC07"},  {39, "AC11"},  {40, "AC08"},  {41, "AC10"},  {42, "BKSL"},
    {43, "AB08"},  {44, "AB10"},  {45, "AB06"},  {46, "AB07"},  {47, "AB09"},  {48, "TAB"},
    {49, "SPCE"},  {50, "TLDE"},  {51, "BKSP"},  {53, "ESC"},   {96, "FK05"},  {97, "FK06"},
    {98, "FK07"},  {99, "FK03"},  {100, "FK08"}, {101, "FK09"}, {103, "FK11"}, {109, "FK10"},
    {111, "FK12"}, {115, "HOME"}, {116, "PGUP"}, {117, "DELE"}, {118, "FK04"}, {119, "END"},
    {120, "FK02"}, {121, "PGDN"}, {122, "FK01"}, {123, "LEFT"}, {124, "RGHT"}, {125, "DOWN"},
    {126, "UP"},
}};

// Runs at compile time over the program's own key table. A code added there without a position
// here stops the build, so callers may rely on a position for each code in KEY_CODES.
constexpr bool every_key_code_has_a_position() {
  return std::all_of(KEY_CODES.begin(), KEY_CODES.end(), [](const auto& key) {
    return std::any_of(POSITIONS.begin(), POSITIONS.end(),
                       [&](const auto& position) { return position.first == key.second; });
  });
}
static_assert(every_key_code_has_a_position(), "a key code of the program has no position");

// The zeroed array supplies the padding: "UP" becomes U, P, NUL, NUL and compares equal to the
// same name read from the server. Characters past the fourth are dropped.
std::array<char, 4> four(std::string_view name) {
  std::array<char, 4> result{};
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 4), result.begin());
  return result;
}

// XKB leaves a name of four characters without a terminating NUL, so a fixed count is copied and
// string functions must not be used on it.
std::array<char, 4> four(const char* name) {
  std::array<char, 4> result{};
  std::memcpy(result.data(), name, XkbKeyNameLength);
  // Names shorter than four characters are padded with NUL bytes.
  return result;
}

}  // namespace

// Codes outside the table, such as 10 or 52, give none; 0 gives "AC01".
std::optional<std::string_view> position_of_key_code(int key_code) {
  for (const auto& [code, position] : POSITIONS) {
    if (code == key_code)
      return position;
  }
  return std::nullopt;
}

std::string_view position_of_modifier(Modifier modifier) {
  switch (modifier) {
    case Modifier::control:
      return "LCTL";
    case Modifier::alt:
      return "LALT";
    case Modifier::shift:
      return "LFSH";
    case Modifier::super:
      return "LWIN";
  }
  return {};
}

std::optional<KeyboardPositions> KeyboardPositions::read(Display* display) {
  int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (!XkbQueryExtension(display, &opcode, &event, &error, &major, &minor))
    return std::nullopt;
  // The mask 0 asks for no map components; the description still carries the range of key codes
  // that the loop below needs.
  XkbDescPtr keyboard = XkbGetMap(display, 0, XkbUseCoreKbd);
  if (!keyboard)
    return std::nullopt;
  std::optional<KeyboardPositions> positions;
  if (XkbGetNames(display, XkbKeyNamesMask | XkbKeyAliasesMask, keyboard) == Success &&
      keyboard->names && keyboard->names->keys) {
    // The constructor is private, so optional cannot build the object in place; it is made here
    // and moved in.
    positions.emplace(KeyboardPositions());
    for (int code = keyboard->min_key_code; code <= keyboard->max_key_code && code < 256; ++code)
      positions->names_[code] = four(keyboard->names->keys[code].name);
    for (int i = 0; i < keyboard->names->num_key_aliases; ++i) {
      const auto& alias = keyboard->names->key_aliases[i];
      positions->aliases_.push_back({four(alias.real), four(alias.alias)});
    }
  }
  // Frees the description with its names, which is possible because four has copied every name and
  // alias kept.
  XkbFreeKeyboard(keyboard, 0, True);
  return positions;
}

std::optional<KeyCode> KeyboardPositions::key_code(std::string_view position) const {
  // An alias is replaced by its real name first, because names_ holds only real names. If the
  // server lists "AC12" as an alias of "BKSL", a search for "AC12" goes on as "BKSL".
  auto wanted = four(position);
  for (const auto& alias : aliases_) {
    if (alias.alias == wanted) {
      wanted = alias.real;
      break;
    }
  }
  // X key codes start at 8. If two keys carry the same name, the lower code wins.
  for (std::size_t code = 8; code < names_.size(); ++code) {
    if (names_[code] == wanted)
      return static_cast<KeyCode>(code);
  }
  return std::nullopt;
}

}  // namespace vantorelle::tools
