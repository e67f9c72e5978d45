#pragma once

// One reader per board record, from a parsed JSON value (object keys ascending, each once) and
// from JSON text (entries in the order written, so a record key given twice is refused). Both
// roads share one implementation and answer the same error texts.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "common/result.hpp"
#include "config/board.hpp"

namespace vantorelle {

/// The records the reader knows, the action variants' field records included.
enum class BoardRecord {
  config,
  grid,
  page,
  button,
  settings,
  remote_settings,
  hotkey,
  launch_app,
  open,
  type_text
};

/// An action's tag, in variant order.
enum class ActionTag { hotkey, launch_app, open, type_text };

/// The record's names as error texts use them.
struct BoardExpectingTexts {
  std::string_view record;  // "struct Button"
  std::string_view array;   // "struct Button with 7 elements"
};

/// The field of `record` whose key is exactly `key`, as its declaration index; none for a key
/// that the reader skips.
std::optional<std::size_t> board_field_ids(BoardRecord record, std::string_view key);
/// The expectation texts of `record`.
BoardExpectingTexts board_expecting_texts(BoardRecord record);
/// The variant whose tag is exactly `tag`.
std::optional<ActionTag> action_tag_id(std::string_view tag);

Result<Grid> grid_from_value(const nlohmann::json& value);
Result<Page> page_from_value(const nlohmann::json& value);
Result<Button> button_from_value(const nlohmann::json& value);
Result<Settings> settings_from_value(const nlohmann::json& value);
Result<RemoteSettings> remote_settings_from_value(const nlohmann::json& value);
/// A button's `action` entry: null for none, anything else read as an `Action`.
Result<std::optional<Action>> optional_action_from_content(const nlohmann::json& value);
Result<Action> action_from_value(const nlohmann::json& value);
Result<ActionTag> action_tag_from_content(const nlohmann::json& value);

Result<Grid> grid_from_json(std::string_view text);
Result<Page> page_from_json(std::string_view text);
Result<Button> button_from_json(std::string_view text);
Result<Settings> settings_from_json(std::string_view text);
Result<RemoteSettings> remote_settings_from_json(std::string_view text);
Result<std::optional<Action>> optional_action_from_json(std::string_view text);
Result<Action> action_from_json(std::string_view text);
Result<ActionTag> action_tag_from_json(std::string_view text);

}  // namespace vantorelle
