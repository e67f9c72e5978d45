#include "config/config_json.hpp"

#include <type_traits>

#include "config/json_text_writer.hpp"

namespace vantorelle {
namespace {

template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

const char* action_tag_text(const Action& action) {
  static constexpr const char* tags[] = {"hotkey", "launchApp", "open", "typeText"};
  return tags[action.index()];
}

/// Starts an action's object with its `type` entry; the variant's field follows.
void insert_action_tag(nlohmann::json& object, const Action& action) {
  object["type"] = action_tag_text(action);
}

// Declaration order: the order of the records' fields; in an action `type` comes first.

void write_action(JsonTextWriter& w, const std::optional<Action>& action) {
  if (!action) {
    w.null();
    return;
  }
  w.begin_object();
  w.key("type");
  w.string(action_tag_text(*action));
  std::visit(Overloaded{
                 [&](const Hotkey& a) {
                   w.key("keys");
                   w.begin_array();
                   for (const std::string& key : a.keys) {
                     w.string(key);
                   }
                   w.end_array();
                 },
                 [&](const LaunchApp& a) {
                   w.key("app");
                   w.string(a.app);
                 },
                 [&](const Open& a) {
                   w.key("target");
                   w.string(a.target);
                 },
                 [&](const TypeText& a) {
                   w.key("text");
                   w.string(a.text);
                 },
             },
             *action);
  w.end_object();
}

void write_button(JsonTextWriter& w, const Button& b) {
  w.begin_object();
  w.key("id");
  w.string(b.id);
  w.key("row");
  w.unsigned_number(b.row);
  w.key("col");
  w.unsigned_number(b.col);
  w.key("label");
  w.string(b.label);
  w.key("icon");
  w.string(b.icon);
  w.key("color");
  w.string(b.color);
  w.key("action");
  write_action(w, b.action);
  w.end_object();
}

void write_page(JsonTextWriter& w, const Page& p) {
  w.begin_object();
  w.key("id");
  w.string(p.id);
  w.key("name");
  w.string(p.name);
  w.key("buttons");
  w.begin_array();
  for (const Button& b : p.buttons) {
    write_button(w, b);
  }
  w.end_array();
  w.end_object();
}

void write_settings(JsonTextWriter& w, const Settings& s) {
  w.begin_object();
  w.key("toggleHotkey");
  w.string(s.toggleHotkey);
  w.key("alwaysOnTop");
  w.boolean(s.alwaysOnTop);
  w.key("theme");
  w.string(s.theme);
  w.key("remote");
  w.begin_object();
  w.key("enabled");
  w.boolean(s.remote.enabled);
  w.key("code");
  w.string(s.remote.code);
  w.end_object();
  w.end_object();
}

void write_value(JsonTextWriter& w, const nlohmann::json& value) {
  using T = nlohmann::json::value_t;
  switch (value.type()) {
    case T::object:
      w.begin_object();
      for (auto it = value.begin(); it != value.end(); ++it) {
        w.key(it.key());
        write_value(w, it.value());
      }
      w.end_object();
      break;
    case T::array:
      w.begin_array();
      for (const nlohmann::json& element : value) {
        write_value(w, element);
      }
      w.end_array();
      break;
    case T::string:
      w.string(value.get_ref<const std::string&>());
      break;
    case T::boolean:
      w.boolean(value.get<bool>());
      break;
    case T::number_unsigned:
      w.unsigned_number(value.get<std::uint64_t>());
      break;
    case T::number_integer:
      w.signed_number(value.get<std::int64_t>());
      break;
    case T::number_float:
    case T::binary:
      w.raw_value(value.dump());
      break;
    default:
      w.null();
      break;
  }
}

}  // namespace

nlohmann::json action_to_value(const std::optional<Action>& action) {
  if (!action) {
    return nullptr;
  }
  nlohmann::json value = nlohmann::json::object();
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

nlohmann::json config_to_value(const Config& config) {
  nlohmann::json pages = nlohmann::json::array();
  for (const Page& page : config.pages) {
    nlohmann::json buttons = nlohmann::json::array();
    for (const Button& b : page.buttons) {
      buttons.push_back({{"id", b.id},
                         {"row", b.row},
                         {"col", b.col},
                         {"label", b.label},
                         {"icon", b.icon},
                         {"color", b.color},
                         {"action", action_to_value(b.action)}});
    }
    pages.push_back({{"id", page.id}, {"name", page.name}, {"buttons", std::move(buttons)}});
  }
  const Settings& s = config.settings;
  nlohmann::json settings = {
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

std::string config_to_json(const Config& config, bool pretty) {
  JsonTextWriter w(pretty);
  w.begin_object();
  w.key("version");
  w.unsigned_number(config.version);
  w.key("grid");
  w.begin_object();
  w.key("rows");
  w.unsigned_number(config.grid.rows);
  w.key("cols");
  w.unsigned_number(config.grid.cols);
  w.end_object();
  w.key("pages");
  w.begin_array();
  for (const Page& page : config.pages) {
    write_page(w, page);
  }
  w.end_array();
  w.key("settings");
  write_settings(w, config.settings);
  w.end_object();
  return w.take();
}

std::string json_to_text(const nlohmann::json& value) {
  JsonTextWriter w(false);
  write_value(w, value);
  return w.take();
}

}  // namespace vantorelle
