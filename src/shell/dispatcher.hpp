#pragma once

// The hook through which the shell hands the page's commands to the core.

#include <atomic>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "common/result.hpp"
#include "shell/app_handle.hpp"

namespace vantorelle::shell {

/// What the page receives for one request: a status and the JSON text of the body.
struct BridgeAnswer {
  int status = 200;
  std::string body;
};

/// Statuses of the bridge's answers.
inline constexpr int STATUS_OK = 200;
inline constexpr int STATUS_BAD_REQUEST = 400;
inline constexpr int STATUS_FORBIDDEN = 403;
inline constexpr int STATUS_NOT_FOUND = 404;
inline constexpr int STATUS_METHOD_NOT_ALLOWED = 405;
inline constexpr int STATUS_FAILED = 500;
inline constexpr int STATUS_NOT_IMPLEMENTED = 501;

/// The answer to one request. Copies share one state; it may be called from any thread and
/// counts once: later calls are ignored. When the last copy goes without an answer, the page
/// gets an error instead of waiting for ever.
class Reply {
 public:
  using Finish = std::function<void(BridgeAnswer)>;

  /// `finish` receives the answer once, on the calling thread; the shell posts it onward.
  explicit Reply(Finish finish);

  /// Answers a JSON value (written compactly) or, as error status, the error text.
  void operator()(Result<nlohmann::json> answer) const;
  /// Answers JSON text the caller wrote itself (for a fixed key order), or an error text.
  void with_text(Result<std::string> json_text) const;
  /// Answers an error text with the given status.
  void fail(int status, std::string text) const;

  /// Whether an answer was given.
  bool answered() const;

 private:
  struct State {
    explicit State(Finish f) : finish(std::move(f)) {}
    ~State();
    void send(BridgeAnswer answer);
    Finish finish;
    std::atomic<bool> answered{false};
  };
  std::shared_ptr<State> state_;
};

/// The core's handler of command names. Called on the main thread with the parsed arguments;
/// answers whether it handles `name`. When it does, it calls `reply` once, now or later from any
/// thread; when it does not, it leaves `reply` alone.
using CommandDispatcher = std::function<bool(const AppPtr& app, const std::string& name,
                                             const nlohmann::json& args, const Reply& reply)>;

}  // namespace vantorelle::shell
