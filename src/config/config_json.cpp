/*
 * Turns a board, or a single action, into JSON. The templates build the tree once for whichever
 * JSON type the caller picks: the value functions instantiate them with the sorted type, the text
 * function with the ordered one and then serialises the result. Actions are built separately and
 * nested in their button.
 */
#include "config/config_json.hpp"

#include "common/json_text.hpp"

namespace vantorelle {
namespace {

// Merges one lambda per alternative into a single visitor; std::visit then refuses to compile if
// an action variant has no matching lambda.
template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

const char* action_tag_text(const Action& action) {
  // Indexed by the variant's position, so the order must match the alternatives of `Action`: index
  // 1 gives "launchApp". A new alternative needs its tag here, or the lookup runs past the end.
  static constexpr const char* tags[] = {"hotkey", "launchApp", "open", "typeText"};
  return tags[action.index()];
}

/// Starts an action's object with its `type` entry; the variant's field follows.
template <class Json>
void insert_action_tag(Json& object, const Action& action) {
  object["type"] = action_tag_text(action);
}

// One construction for both key orders: nlohmann::json keeps its keys sorted, ordered_json in
// the order they are inserted here, which is declaration order (in an action `type` first).

template <class Json>
Json action_json(const std::optional<Action>& action) {
  if (!action) {
    // A button without an action still gets its `action` key, holding null.
    return nullptr;
  }
  Json value = Json::object();
  insert_action_tag(value, *action);
  std::visit(Overloaded{
                 [&](const Hotkey& a) { value["keys"] = a.keys; },
                 [&](const LaunchApp& a) { value["app"] = a.app; },
                 [&](const Open& a) { value["target"] = a.target; },
                 [&](const TypeText& a) { value["text"] = a.text; },
             },
             *action);
  return value;
}

template <class Json>
Json board_json(const Config& config) {
  Json pages = Json::array();
  for (const Page& page : config.pages) {
    Json buttons = Json::array();
    for (const Button& b : page.buttons) {
      // A braced list whose elements are all pairs starting with a string becomes an object, not
      // an array.
      buttons.push_back({{"id", b.id},
                         {"row", b.row},
                         {"col", b.col},
                         {"label", b.label},
                         {"icon", b.icon},
                         {"color", b.color},
                         {"action", action_json<Json>(b.action)}});
    }
    pages.push_back({{"id", page.id}, {"name", page.name}, {"buttons", std::move(buttons)}});
  }
  const Settings& s = config.settings;
  Json settings = {
      {"toggleHotkey", s.toggleHotkey},
      {"alwaysOnTop", s.alwaysOnTop},
      {"theme", s.theme},
      {"remote", {{"enabled", s.remote.enabled}, {"code", s.remote.code}}},
  };
  return {{"version", config.version},
          {"grid", {{"rows", config.grid.rows}, {"cols", config.grid.cols}}},
          {"pages", std::move(pages)},
          {"settings", std::move(settings)}};
}

}  // namespace

nlohmann::json action_to_value(const std::optional<Action>& action) {
  return action_json<nlohmann::json>(action);
}

nlohmann::json config_to_value(const Config& config) {
  return board_json<nlohmann::json>(config);
}

// The text starts with `version` and ends with `settings`, whereas `config_to_value` yields grid,
// pages, settings, version.
std::string config_to_json(const Config& config, bool pretty) {
  return json_to_text(board_json<nlohmann::ordered_json>(config), pretty ? 2 : -1);
}

}  // namespace vantorelle
