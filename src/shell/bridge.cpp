#include "shell/bridge.hpp"

#include "common/json_text.hpp"
#include "shell/dispatcher.hpp"

namespace vantorelle::shell {

Result<nlohmann::json> parse_bridge_args(std::string_view body) {
  if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return nlohmann::json::object();
  }
  // nlohmann::json's objects are sorted maps (std::map) and its parser overwrites a repeated key.
  auto value = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) {
    return make_error("the arguments are not valid JSON");
  }
  return value;
}

bool is_app_page(std::string_view uri) {
  return uri.starts_with(APP_ORIGIN) && uri.size() > APP_ORIGIN.size() &&
         uri[APP_ORIGIN.size()] == '/';
}

std::string not_found_text(std::string_view name) {
  return "command " + std::string(name) + " not found";
}

std::string not_offered_text(std::string_view name) {
  return std::string(name) + " is not offered by this shell";
}

Reply::Reply(Finish finish) : state_(std::make_shared<State>(std::move(finish))) {}

Reply::State::~State() {
  if (!answered.exchange(true)) {
    finish({STATUS_FAILED, json_to_text("the command ended without an answer")});
  }
}

void Reply::State::send(BridgeAnswer answer) {
  // The exchange sets the flag and returns its old value in one atomic step, so of two threads
  // answering together just one calls finish.
  if (!answered.exchange(true)) {
    finish(std::move(answer));
  }
}

void Reply::operator()(Result<nlohmann::json> answer) const {
  if (answer) {
    state_->send({STATUS_OK, json_to_text(*answer)});
  } else {
    fail(STATUS_FAILED, answer.error());
  }
}

void Reply::with_text(Result<std::string> json_text) const {
  if (json_text) {
    state_->send({STATUS_OK, std::move(*json_text)});
  } else {
    fail(STATUS_FAILED, json_text.error());
  }
}

void Reply::fail(int status, std::string text) const {
  state_->send({status, json_to_text(text)});
}

bool Reply::answered() const {
  return state_->answered.load();
}

}  // namespace vantorelle::shell
