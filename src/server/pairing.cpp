#include "server/pairing.hpp"

#include <algorithm>
#include <mutex>

#include "common/text.hpp"

namespace vantorelle::server {

Result<std::string> check_pairing(AppState& state, std::string_view code,
                                  std::chrono::steady_clock::time_point now) {
  std::lock_guard failures_lock(state.pairing_failures_mutex);
  auto& failures = state.pairing_failures;
  std::erase_if(failures, [&](auto at) { return now - at >= PAIRING_FAILURE_WINDOW; });
  if (failures.size() >= MAX_PAIRING_FAILURES)
    return make_error("失敗が続いたため、1 分ほど待ってからやり直してください");

  std::lock_guard config_lock(state.current_config_mutex);
  const RemoteSettings& remote = state.current_config.settings.remote;
  if (!remote.enabled)
    return make_error("Mac 側で「iPhone から操作」がオフになっています");
  if (trim_white_space(code) != remote.code) {
    failures.push_back(now);
    return make_error(std::string(WRONG_CODE));
  }
  return remote.code;
}

Result<std::string> check_pairing(AppState& state, std::string_view code) {
  return check_pairing(state, code, std::chrono::steady_clock::now());
}

}  // namespace vantorelle::server
