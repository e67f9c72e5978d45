#include "server/remote_server.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cstdio>
#include <exception>
#include <string>

#include "actions/run_button.hpp"
#include "common/open_files.hpp"
#include "common/runtime.hpp"
#include "config/app_state.hpp"
#include "server/listener.hpp"

namespace vantorelle::server {

boost::asio::awaitable<void> run_remote_server(shell::AppPtr app) {
  namespace asio = boost::asio;
  // The listening socket on the runtime's listening loop; each connection goes to a loop of its
  // own from there.
  auto executor = process_runtime().listen_executor();
  auto listener = open_listener(executor, {asio::ip::address_v4::any(), REMOTE_PORT});
  if (!listener) {
    std::fprintf(stderr, "Vantorelle: ポート %u を開けません: %s\n", unsigned{REMOTE_PORT},
                 listener.error().c_str());
    co_return;
  }
  SessionOptions options;
  options.press = [](const shell::AppPtr& a, std::string_view id) { return run_button(a, id); };
  auto connections = std::make_shared<ConnectionSet>(server_limits(open_files_limit()));
  try {
    co_await asio::co_spawn(executor,
                            accept_connections(std::move(*listener), std::move(app),
                                               std::move(options), std::move(connections)),
                            asio::use_awaitable);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Vantorelle: リモートサーバーが止まりました: %s\n", e.what());
  }
}

}  // namespace vantorelle::server
