// The remote server's costs over loopback, each beside the same loop on a bare TCP echo as its
// floor: ping→pong round trip, run→result with a tool that does nothing, one save fanned out to
// 1,000 paired phones, and connection set-up.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "actions/run_button.hpp"
#include "server/phone_client.hpp"
#include "server/server_message.hpp"
#include "server/test_server.hpp"
#include "true_tools.hpp"

namespace vantorelle {
namespace {

using namespace vantorelle::testing;
using Clock = std::chrono::steady_clock;

using bench::use_true_tools;

// The server as the program runs it, presses through the real runner; lives for the process.
struct BenchServer {
  BenchServer() : app(std::make_shared<fakes::FakeApp>()) {
    auto [sender, first] = make_broadcast(CONFIG_BROADCAST_CAPACITY);
    state = std::make_shared<AppState>("/nonexistent/config.json", sender, test_board());
    app->managed().manage(state);
    auto listener = server::open_listener(runtime_executor(), loopback(0));
    port = listener->local_endpoint().port();
    server::SessionOptions options;
    options.press = [](const shell::AppPtr& a, std::string_view id) { return run_button(a, id); };
    asio::co_spawn(runtime_executor(),
                   server::accept_connections(std::move(*listener), app, options), asio::detached);
  }
  std::shared_ptr<fakes::FakeApp> app;
  std::shared_ptr<AppState> state;
  std::uint16_t port = 0;
};

BenchServer& bench_server() {
  static BenchServer* s = new BenchServer();
  return *s;
}

asio::awaitable<void> echo(tcp::socket socket) {
  char data[65536];
  for (;;) {
    auto [ec, n] =
        co_await socket.async_read_some(asio::buffer(data), asio::as_tuple(asio::use_awaitable));
    if (ec)
      co_return;
    auto [wec, wn] = co_await asio::async_write(socket, asio::buffer(data, n),
                                                asio::as_tuple(asio::use_awaitable));
    if (wec)
      co_return;
  }
}

asio::awaitable<void> echo_server(tcp::acceptor acceptor) {
  for (;;) {
    auto [ec, socket] = co_await acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
    if (ec)
      continue;
    asio::co_spawn(acceptor.get_executor(), echo(std::move(socket)), asio::detached);
  }
}

// The floor: a bare TCP echo on the same runtime.
std::uint16_t echo_port() {
  static const std::uint16_t port = [] {
    auto listener = server::open_listener(runtime_executor(), loopback(0));
    std::uint16_t p = listener->local_endpoint().port();
    asio::co_spawn(runtime_executor(), echo_server(std::move(*listener)), asio::detached);
    return p;
  }();
  return port;
}

void report_percentiles(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty())
    return;
  std::sort(micros.begin(), micros.end());
  state.counters["p50_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

template <class F>
void timed_loop(benchmark::State& state, F&& once) {
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = Clock::now();
    once();
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  report_percentiles(state, micros);
}

void tcp_round_trip(tcp::socket& socket, const std::string& message) {
  asio::write(socket, asio::buffer(message));
  std::string back(message.size(), '\0');
  asio::read(socket, asio::buffer(back));
}

void BM_PingPong(benchmark::State& state) {
  auto phone = PhoneClient::paired(bench_server().port, PAIRING_CODE);
  timed_loop(state, [&] {
    phone->send(R"({"type":"ping"})");
    if (phone->read().kind != Frame::Kind::text)
      state.SkipWithError("no pong");
  });
}
BENCHMARK(BM_PingPong)->UseRealTime();

void BM_RunResult(benchmark::State& state) {
  use_true_tools();
  auto phone = PhoneClient::paired(bench_server().port, PAIRING_CODE);
  timed_loop(state, [&] {
    phone->send(R"({"type":"run","buttonId":"b2"})");
    Frame result = phone->read();
    if (result.text.find(R"("ok":true)") == std::string::npos)
      state.SkipWithError(result.text.c_str());
  });
}
BENCHMARK(BM_RunResult)->UseRealTime();

void BM_TcpEchoFloor(benchmark::State& state) {
  asio::io_context context;
  tcp::socket socket(context);
  socket.connect(loopback(echo_port()));
  const std::string message = R"({"type":"ping"})";
  timed_loop(state, [&] { tcp_round_trip(socket, message); });
}
BENCHMARK(BM_TcpEchoFloor)->UseRealTime();

constexpr int FAN_OUT = 1000;

void BM_SaveToThousandPhones(benchmark::State& state) {
  std::vector<std::unique_ptr<PhoneClient>> phones;
  for (int i = 0; i < FAN_OUT; ++i)
    phones.push_back(PhoneClient::paired(bench_server().port, PAIRING_CODE));
  // Each session subscribes just after sending the board.
  while (bench_server().state->config_updates.receiver_count() < FAN_OUT)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string save = server::config_message(test_board());
  timed_loop(state, [&] {
    (void)bench_server().state->config_updates.send(save);
    for (auto& p : phones)
      if (p->read().kind != Frame::Kind::text)
        state.SkipWithError("save lost");
  });
}
BENCHMARK(BM_SaveToThousandPhones)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ThousandTcpWritesFloor(benchmark::State& state) {
  asio::io_context context;
  tcp::acceptor acceptor(context, loopback(0));
  std::vector<tcp::socket> ends, peers;
  for (int i = 0; i < FAN_OUT; ++i) {
    peers.emplace_back(context);
    peers.back().connect(acceptor.local_endpoint());
    ends.push_back(acceptor.accept());
  }
  const std::string save = server::config_message(test_board());
  std::string back(save.size(), '\0');
  timed_loop(state, [&] {
    for (auto& e : ends)
      asio::write(e, asio::buffer(save));
    for (auto& p : peers)
      asio::read(p, asio::buffer(back));
  });
}
BENCHMARK(BM_ThousandTcpWritesFloor)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ConnectPairAndGetBoard(benchmark::State& state) {
  timed_loop(state, [&] { PhoneClient::paired(bench_server().port, PAIRING_CODE); });
}
BENCHMARK(BM_ConnectPairAndGetBoard)->UseRealTime();

void BM_TcpConnectEchoFloor(benchmark::State& state) {
  asio::io_context context;
  timed_loop(state, [&] {
    tcp::socket socket(context);
    socket.connect(loopback(echo_port()));
    tcp_round_trip(socket, "x");
  });
}
BENCHMARK(BM_TcpConnectEchoFloor)->UseRealTime();

}  // namespace
}  // namespace vantorelle

BENCHMARK_MAIN();
