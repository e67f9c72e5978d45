/*
 * Turns board JSON into the plain board structs, or into an error text for the first problem met.
 * Text is first parsed into a JsonNode, while a ready nlohmann::json value is read as it is; the
 * same templates serve both through helpers such as kind_of and element_of. The public readers
 * start with an empty record, descend from the config through pages and buttons to the actions,
 * and return the record only if each step succeeds. A record may be an object or an array of its
 * fields in declaration order, so the positions in field_names drive both forms.
 */
#include "config/board_reader.hpp"

#include <array>
#include <limits>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "config/config_json.hpp"
#include "config/json_node.hpp"
#include "config/json_value.hpp"
#include "config/read_errors.hpp"

namespace vantorelle {
namespace {

using Kind = JsonNode::Kind;

// True when the value was parsed from text here, false for a ready nlohmann::json value; it
// decides only the wording of one error in read_record.
template <class V>
constexpr bool is_text_road = std::is_same_v<V, JsonNode>;

template <class V>
Status type_error(const V& v, std::string_view expected) {
  return make_error(invalid_type_message(describe_value(v), expected));
}

// Field names in declaration order.
std::span<const std::string_view> field_names(BoardRecord record) {
  // The arrays are static because the returned span points into them after the call. A name's
  // position is its field number: the switch statements in the readers below and the array form
  // rely on it, so a reordered or inserted name needs the same change there.
  static constexpr std::string_view config[] = {"version", "grid", "pages", "settings"};
  static constexpr std::string_view grid[] = {"rows", "cols"};
  static constexpr std::string_view page[] = {"id", "name", "buttons"};
  static constexpr std::string_view button[] = {"id",   "row",   "col",   "label",
                                                "icon", "color", "action"};
  static constexpr std::string_view settings[] = {"toggleHotkey", "alwaysOnTop", "theme", "remote"};
  static constexpr std::string_view remote[] = {"enabled", "code"};
  static constexpr std::string_view hotkey[] = {"keys"};
  static constexpr std::string_view launch_app[] = {"app"};
  static constexpr std::string_view open[] = {"target"};
  static constexpr std::string_view type_text[] = {"text"};
  switch (record) {
    case BoardRecord::config:
      return config;
    case BoardRecord::grid:
      return grid;
    case BoardRecord::page:
      return page;
    case BoardRecord::button:
      return button;
    case BoardRecord::settings:
      return settings;
    case BoardRecord::remote_settings:
      return remote;
    case BoardRecord::hotkey:
      return hotkey;
    case BoardRecord::launch_app:
      return launch_app;
    case BoardRecord::open:
      return open;
    case BoardRecord::type_text:
      return type_text;
  }
  return {};
}

// No field index can equal this, so with it as the optional field a record must have all its
// fields.
constexpr std::size_t NO_FIELD = std::numeric_limits<std::size_t>::max();
// Size of the `seen` table in read_entries, set by the button, the record with the most fields. A
// record with an eighth field needs a larger value, or `seen` would be indexed past its end.
constexpr std::size_t MAX_FIELDS = 7;
constexpr std::string_view TAG_KEY = "type";
// Shown when a tag is unknown; keep it in step with the names that action_tag_id accepts.
constexpr std::string_view VARIANTS_EXPECTED = "one of `hotkey`, `launchApp`, `open`, `typeText`";

/// Reads a record's fields from (key, value) entries: `for_each(fn)` walks the entries,
/// `read_field(index, value)` reads one. `optional_field` may be missing.
template <class ForEach, class ReadField>
Status read_entries(BoardRecord record, ForEach&& for_each, ReadField&& read_field,
                    std::size_t optional_field = NO_FIELD) {
  const auto names = field_names(record);
  std::array<bool, MAX_FIELDS> seen{};
  Status status;
  // The callback returns true to go on and false to end the walk, which leaves the first error in
  // `status`.
  for_each([&](std::string_view key, const auto& value) {
    // An unknown key is skipped without reading its value, so extra entries, even repeated ones,
    // are no error.
    const std::optional<std::size_t> id = board_field_ids(record, key);
    if (!id) {
      return true;
    }
    // The check comes before the value is read: in {"rows":1,"rows":"x"} the error is the
    // duplicate, not the wrong type.
    if (seen[*id]) {
      status = make_error(duplicate_field_message(names[*id]));
      return false;
    }
    seen[*id] = true;
    status = read_field(*id, value);
    return status.has_value();
  });
  // An error in an entry wins over a missing field: a grid {"rows":"x"} reports the type of rows,
  // not the absent cols.
  if (!status) {
    return status;
  }
  // Missing fields are reported in declaration order, so an empty grid object names rows. A
  // missing optional field keeps the value the record already had.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!seen[i] && i != optional_field) {
      return make_error(missing_field_message(names[i]));
    }
  }
  return {};
}

/// Reads a record's fields from `count` elements in declaration order; `too_many` is the
/// failure for elements beyond the last field.
template <class Element, class ReadField>
Status read_elements(BoardRecord record, std::size_t count, Element&& element,
                     ReadField&& read_field, const std::string& too_many) {
  const auto names = field_names(record);
  for (std::size_t i = 0; i < names.size(); ++i) {
    // A short array fails at the first absent field, after the earlier ones were read. For a grid,
    // [3] reads rows, then stops at i = 1 with length 1 against "struct Grid with 2 elements".
    // There is no optional field in this form: a button without an action must still give null as
    // its seventh element.
    if (i >= count) {
      return make_error(invalid_length_message(count, board_expecting_texts(record).array));
    }
    if (Status s = read_field(i, element(i)); !s) {
      return s;
    }
  }
  // Surplus is checked last, so a bad element among the expected ones is reported first: [1,"x",3]
  // as a grid complains about "x", not about the length.
  if (count > names.size()) {
    return make_error(too_many);
  }
  return {};
}

/// A record from an object or an array.
template <class V, class ReadField>
Status read_record(const V& v, BoardRecord record, ReadField&& read_field,
                   std::size_t optional_field = NO_FIELD) {
  // Both forms end in the same `read_field`, called with a field number and a value, so a record's
  // reader needs no knowledge of which form it was given.
  switch (kind_of(v)) {
    case Kind::object:
      return read_entries(
          record, [&](auto&& fn) { for_each_entry(v, fn); }, read_field, optional_field);
    case Kind::array: {
      const std::size_t count = size_of(v);
      // Parsed text stops at the first element past the record; a parsed value counts them.
      const std::string too_many = is_text_road<V>
                                       ? std::string("trailing characters")
                                       : invalid_length_message(count, "fewer elements in array");
      return read_elements(
          record, count, [&](std::size_t i) -> const V& { return element_of(v, i); }, read_field,
          too_many);
    }
    default:
      return type_error(v, board_expecting_texts(record).record);
  }
}

template <class V>
Status read_u32(const V& v, std::uint32_t& out) {
  switch (kind_of(v)) {
    case Kind::unsigned_integer: {
      const std::uint64_t n = unsigned_of(v);
      // 4294967295 is the largest number accepted; 4294967296 is refused here, because the cast
      // below would turn it into 0.
      if (n > std::numeric_limits<std::uint32_t>::max()) {
        return make_error(invalid_value_message(unexpected_unsigned(n), "u32"));
      }
      out = static_cast<std::uint32_t>(n);
      return {};
    }
    case Kind::negative_integer:
      return make_error(invalid_value_message(unexpected_signed(negative_of(v)), "u32"));
    default:
      return type_error(v, "u32");
  }
}

template <class V>
Status read_string(const V& v, std::string& out) {
  if (kind_of(v) != Kind::string) {
    return type_error(v, "a string");
  }
  out = string_of(v);
  return {};
}

template <class V>
Status read_bool(const V& v, bool& out) {
  if (kind_of(v) != Kind::boolean) {
    return type_error(v, "a boolean");
  }
  out = bool_of(v);
  return {};
}

template <class V, class T, class ReadElement>
Status read_list(const V& v, std::vector<T>& out, ReadElement&& read_element) {
  if (kind_of(v) != Kind::array) {
    return type_error(v, "a sequence");
  }
  // Elements are read into a local list, so `out` keeps its old content when one of them fails.
  std::vector<T> list;
  list.reserve(size_of(v));
  for (std::size_t i = 0; i < size_of(v); ++i) {
    if (Status s = read_element(element_of(v, i), list.emplace_back()); !s) {
      return s;
    }
  }
  out = std::move(list);
  return {};
}

template <class V>
Status read_string_list(const V& v, std::vector<std::string>& out) {
  return read_list(v, out, [](const V& e, std::string& s) { return read_string(e, s); });
}

// Reads the tag alone. It serves both read_action and the public ActionTag readers, and leaves
// `out` untouched on failure.
template <class V>
Status read_action_tag(const V& v, ActionTag& out) {
  if (kind_of(v) != Kind::string) {
    return type_error(v, "variant identifier");
  }
  const std::optional<ActionTag> tag = action_tag_id(string_of(v));
  if (!tag) {
    return make_error(unknown_variant_message(string_of(v), VARIANTS_EXPECTED));
  }
  out = *tag;
  return {};
}

// The variant reader: each variant's one field comes from the action's entries (all but
// `type`) or from the elements after the tag.

/// An action's content once the tag is taken out: kept entries or trailing elements.
template <class V>
struct ActionContent {
  // Keys and values are not copied: these are views and pointers into the action being read, valid
  // only while that value lives. They are used up before read_action returns.
  std::vector<std::pair<std::string_view, const V*>> entries;
  std::vector<const V*> elements;
  // Tells which of the two lists is in use; the other stays empty.
  bool is_array = false;
};

template <class V, class ReadField>
Status read_variant_fields(BoardRecord record, const ActionContent<V>& content,
                           ReadField&& read_field) {
  if (content.is_array) {
    // The count leaves out the tag. ["open","a","b"] has two elements here and fails as too long,
    // while ["open"] has none and fails in read_elements as too short.
    const std::size_t count = content.elements.size();
    return read_elements(
        record, count, [&](std::size_t i) -> const V& { return *content.elements[i]; }, read_field,
        invalid_length_message(count, "1 element in sequence"));
  }
  return read_entries(
      record,
      [&](auto&& fn) {
        // Walks the kept entries under the rule read_entries expects: stop as soon as the callback
        // returns false.
        for (const auto& [key, value] : content.entries) {
          if (!fn(key, *value)) {
            return;
          }
        }
      },
      read_field);
}

/// Reads variant T, whose one field is `field`, from the action's content after the tag.
template <class T, auto field, class V>
Status fields_visitor(BoardRecord record, const ActionContent<V>& content, Action& out) {
  T variant;
  // The field number is ignored because each variant has a single field, the member that `field`
  // points to.
  Status s = read_variant_fields(record, content, [&](std::size_t, const V& v) {
    auto& value = variant.*field;
    // The choice is made at compile time, since read_string would not compile for the key list of
    // a hotkey, nor read_string_list for a single text.
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, std::string>) {
      return read_string(v, value);
    } else {
      return read_string_list(v, value);
    }
  });
  // `out` changes only on success, so a failed read never switches the caller's action to another
  // variant.
  if (s) {
    out = std::move(variant);
  }
  return s;
}

// Works in two steps, because the tag must be known before the other fields can be judged.
// {"target":"x","type":"open"} first keeps target, then finds the tag, and only then reads target
// as a text. An error in the tag is therefore reported before one in the content: {"target":5}
// complains about the missing type.
template <class V>
Status read_action(const V& v, Action& out) {
  ActionContent<V> content;
  std::optional<ActionTag> tag;
  if (kind_of(v) == Kind::object) {
    // The tag may stand anywhere among the entries; the others are kept for the variant.
    Status status;
    for_each_entry(v, [&](std::string_view key, const V& value) {
      if (key != TAG_KEY) {
        content.entries.emplace_back(key, &value);
        return true;
      }
      // A second tag is an error even if it repeats the first one's text.
      if (tag) {
        status = make_error(duplicate_field_message(TAG_KEY));
        return false;
      }
      ActionTag t{};
      status = read_action_tag(value, t);
      // Also set when the tag could not be read, but the status check after the walk returns
      // before `tag` is used.
      tag = t;
      return status.has_value();
    });
    if (!status) {
      return status;
    }
    if (!tag) {
      return make_error(missing_field_message(TAG_KEY));
    }
  } else if (kind_of(v) == Kind::array) {
    // An empty array is reported as a missing tag, like an object without one, not as a wrong
    // length.
    if (size_of(v) == 0) {
      return make_error(missing_field_message(TAG_KEY));
    }
    ActionTag t{};
    if (Status s = read_action_tag(element_of(v, 0), t); !s) {
      return s;
    }
    tag = t;
    content.is_array = true;
    // Starts at 1, so the variant's own fields count from 0 as they do in field_names.
    for (std::size_t i = 1; i < size_of(v); ++i) {
      content.elements.push_back(&element_of(v, i));
    }
  } else {
    return type_error(v, "internally tagged enum Action");
  }
  // Each path that gets here has set `tag`. A new variant needs a case here, its field in
  // field_names, its name in action_tag_id and its expecting texts.
  switch (*tag) {
    case ActionTag::hotkey:
      return fields_visitor<Hotkey, &Hotkey::keys>(BoardRecord::hotkey, content, out);
    case ActionTag::launch_app:
      return fields_visitor<LaunchApp, &LaunchApp::app>(BoardRecord::launch_app, content, out);
    case ActionTag::open:
      return fields_visitor<Open, &Open::target>(BoardRecord::open, content, out);
    case ActionTag::type_text:
      return fields_visitor<TypeText, &TypeText::text>(BoardRecord::type_text, content, out);
  }
  return {};
}

template <class V>
Status read_optional_action(const V& v, std::optional<Action>& out) {
  // Null means a button without an action. In an object the entry may also be left out, which
  // gives the same result for a fresh button.
  if (kind_of(v) == Kind::null) {
    out.reset();
    return {};
  }
  Action action;
  if (Status s = read_action(v, action); !s) {
    return s;
  }
  out = std::move(action);
  return {};
}

template <class V>
Status read_grid(const V& v, Grid& out) {
  // Writes straight into `out`, as the other record readers do, so a failure can leave it half
  // filled; read_whole discards it in that case.
  return read_record(v, BoardRecord::grid, [&](std::size_t field, const V& x) {
    return read_u32(x, field == 0 ? out.rows : out.cols);
  });
}

template <class V>
Status read_button(const V& v, Button& out) {
  // The 6 at the end is the position of action in field_names, the one field that a button object
  // may leave out. It must move with that name.
  return read_record(
      v, BoardRecord::button,
      [&](std::size_t field, const V& x) -> Status {
        switch (field) {
          case 0:
            return read_string(x, out.id);
          case 1:
            return read_u32(x, out.row);
          case 2:
            return read_u32(x, out.col);
          case 3:
            return read_string(x, out.label);
          case 4:
            return read_string(x, out.icon);
          case 5:
            return read_string(x, out.color);
          // Field 6, the action. The callers pass only positions found in field_names, so the
          // default case stands for the last field here and in the readers below.
          default:
            return read_optional_action(x, out.action);
        }
      },
      6);
}

template <class V>
Status read_page(const V& v, Page& out) {
  return read_record(v, BoardRecord::page, [&](std::size_t field, const V& x) -> Status {
    switch (field) {
      case 0:
        return read_string(x, out.id);
      case 1:
        return read_string(x, out.name);
      default:
        return read_list(x, out.buttons, [](const V& e, Button& b) { return read_button(e, b); });
    }
  });
}

template <class V>
Status read_remote_settings(const V& v, RemoteSettings& out) {
  return read_record(v, BoardRecord::remote_settings, [&](std::size_t field, const V& x) {
    return field == 0 ? read_bool(x, out.enabled) : read_string(x, out.code);
  });
}

template <class V>
Status read_settings(const V& v, Settings& out) {
  return read_record(v, BoardRecord::settings, [&](std::size_t field, const V& x) -> Status {
    switch (field) {
      case 0:
        return read_string(x, out.toggleHotkey);
      case 1:
        return read_bool(x, out.alwaysOnTop);
      case 2:
        return read_string(x, out.theme);
      default:
        return read_remote_settings(x, out.remote);
    }
  });
}

template <class V>
Status read_config(const V& v, Config& out) {
  // Checks the shape only: field names, types, number ranges and lengths. Whether the version is
  // known or a button lies inside the grid is not looked at here.
  return read_record(v, BoardRecord::config, [&](std::size_t field, const V& x) -> Status {
    switch (field) {
      case 0:
        return read_u32(x, out.version);
      case 1:
        return read_grid(x, out.grid);
      case 2:
        return read_list(x, out.pages, [](const V& e, Page& p) { return read_page(e, p); });
      default:
        return read_settings(x, out.settings);
    }
  });
}

/// Runs `read` into a fresh T so that a failure leaves no partial record.
template <class T, class V, class Read>
Result<T> read_whole(const V& v, Read&& read) {
  T value{};
  // The error text passes through unchanged, without the path to the field it concerns.
  if (Status s = read(v, value); !s) {
    return make_error(s.error());
  }
  return value;
}

template <class T, class Read>
Result<T> read_text(std::string_view text, Read&& read) {
  // `node` must outlive the read, because an action's kept entries point into it. A syntax error
  // is reported before anything is read as a record.
  Result<JsonNode> node = parse_json_text(text);
  if (!node) {
    return make_error(node.error());
  }
  return read_whole<T>(*node, read);
}

}  // namespace

// The comparison is exact, including case. The index returned is the field number that the readers
// switch on.
std::optional<std::size_t> board_field_ids(BoardRecord record, std::string_view key) {
  const auto names = field_names(record);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == key) {
      return i;
    }
  }
  return std::nullopt;
}

// The first text is for a value that is neither object nor array, the second for an array that is
// too short. The counts are written out by hand and must match field_names.
BoardExpectingTexts board_expecting_texts(BoardRecord record) {
  switch (record) {
    case BoardRecord::config:
      return {"struct Config", "struct Config with 4 elements"};
    case BoardRecord::grid:
      return {"struct Grid", "struct Grid with 2 elements"};
    case BoardRecord::page:
      return {"struct Page", "struct Page with 3 elements"};
    case BoardRecord::button:
      return {"struct Button", "struct Button with 7 elements"};
    case BoardRecord::settings:
      return {"struct Settings", "struct Settings with 4 elements"};
    case BoardRecord::remote_settings:
      return {"struct RemoteSettings", "struct RemoteSettings with 2 elements"};
    case BoardRecord::hotkey:
      return {"struct variant Action::Hotkey", "struct variant Action::Hotkey with 1 element"};
    case BoardRecord::launch_app:
      return {"struct variant Action::LaunchApp",
              "struct variant Action::LaunchApp with 1 element"};
    case BoardRecord::open:
      return {"struct variant Action::Open", "struct variant Action::Open with 1 element"};
    case BoardRecord::type_text:
      return {"struct variant Action::TypeText", "struct variant Action::TypeText with 1 element"};
  }
  return {};
}

// Exact match only: "launchApp" is a tag, "LaunchApp" is not. The empty answer becomes the unknown
// variant error in read_action_tag.
std::optional<ActionTag> action_tag_id(std::string_view tag) {
  if (tag == "hotkey")
    return ActionTag::hotkey;
  if (tag == "launchApp")
    return ActionTag::launch_app;
  if (tag == "open")
    return ActionTag::open;
  if (tag == "typeText")
    return ActionTag::type_text;
  return std::nullopt;
}

// Each record's two public readers share its one template reader.
#define VANTORELLE_DEFINE_READERS(T, value_name, json_name, reader)                    \
  Result<T> value_name(const nlohmann::json& value) {                                  \
    return read_whole<T>(value, [](const auto& v, T& out) { return reader(v, out); }); \
  }                                                                                    \
  Result<T> json_name(std::string_view text) {                                         \
    return read_text<T>(text, [](const auto& v, T& out) { return reader(v, out); });   \
  }

// The readers are function templates, which cannot be passed as arguments by name alone, so the
// macro wraps each in a generic lambda. The two action pairs below differ on null: the optional
// one answers no action, the plain one a type error.
VANTORELLE_DEFINE_READERS(Config, config_from_value, config_from_json, read_config)
VANTORELLE_DEFINE_READERS(Grid, grid_from_value, grid_from_json, read_grid)
VANTORELLE_DEFINE_READERS(Page, page_from_value, page_from_json, read_page)
VANTORELLE_DEFINE_READERS(Button, button_from_value, button_from_json, read_button)
VANTORELLE_DEFINE_READERS(Settings, settings_from_value, settings_from_json, read_settings)
VANTORELLE_DEFINE_READERS(RemoteSettings, remote_settings_from_value, remote_settings_from_json,
                          read_remote_settings)
VANTORELLE_DEFINE_READERS(std::optional<Action>, optional_action_from_content,
                          optional_action_from_json, read_optional_action)
VANTORELLE_DEFINE_READERS(Action, action_from_value, action_from_json, read_action)
VANTORELLE_DEFINE_READERS(ActionTag, action_tag_from_content, action_tag_from_json, read_action_tag)
#undef VANTORELLE_DEFINE_READERS

}  // namespace vantorelle
