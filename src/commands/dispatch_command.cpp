/*
 * Maps a command name from the page to its body and turns the outcome into a reply. Arguments are
 * read first, and a bad one is answered without running the body. Results that are already JSON
 * text go out through `with_text`, other values are wrapped as JSON, and a plain success becomes
 * null. The returned flag says that the name was recognised, not that the command succeeded.
 */
#include "commands/dispatch_command.hpp"

#include "commands/command_args.hpp"
#include "commands/commands.hpp"
#include "config/pairing_code.hpp"

namespace vantorelle {
namespace {

void answer(const shell::Reply& reply, const Status& status) {
  if (status) {
    reply(nlohmann::json(nullptr));
  } else {
    reply(make_error(status.error()));
  }
}

}  // namespace

bool dispatch_command(const shell::AppPtr& app, const std::string& name, const nlohmann::json& args,
                      const shell::Reply& reply) {
  if (name == "platform") {
    reply(nlohmann::json(platform_name()));
  } else if (name == "load_config") {
    reply.with_text(load_config_text(app));
  } else if (name == "save_config") {
    auto config = config_arg(args, name, "config");
    if (!config) {
      reply(make_error(config.error()));
    } else {
      answer(reply, save_config(app, *config));
    }
  } else if (name == "run_action") {
    auto button_id = text_arg(args, name, "buttonId");
    if (!button_id) {
      reply(make_error(button_id.error()));
    } else {
      // The reply is still open when this branch returns; it is answered from another thread.
      start_run_action(app, std::move(*button_id), reply);
    }
  } else if (name == "remote_info") {
    reply.with_text(remote_info_text(list_interface_addresses()));
  } else if (name == "set_edit_mode") {
    auto editing = bool_arg(args, name, "editing");
    if (!editing) {
      reply(make_error(editing.error()));
    } else {
      answer(reply, set_edit_mode(app, *editing));
    }
  } else if (name == "new_pairing_code") {
    reply(nlohmann::json(generate_pairing_code()));
  } else if (name == "open_accessibility_settings") {
    answer(reply, open_accessibility_settings());
  } else {
    // Nothing was sent to `reply`, so an unknown name is left to the caller to answer.
    return false;
  }
  return true;
}

}  // namespace vantorelle
