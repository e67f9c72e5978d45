// The remote server's costs over loopback, each beside the same loop on a bare TCP echo as its
// floor: ping→pong round trip, run→result with a tool that does nothing, one save fanned out to
// 1,000 paired phones, connection set-up, and the resident memory that 1,000 idle phones add
// (and leave behind once they are gone) in a server process of its own.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "actions/run_button.hpp"
#include "server/phone_client.hpp"
#include "server/server_message.hpp"
#include "server/test_server.hpp"
#include "true_tools.hpp"

// Times blocking clients on the benchmark's own thread against servers that run as coroutines on
// the shared runtime. bench_server() and echo_port() start their servers on first use and keep
// them, so later benchmarks connect to the same ones. The latency benchmarks hand one exchange to
// timed_loop, which adds p50 and p99 counters to the library's own timing. The memory benchmarks
// go through idle_memory instead: ServerProcess starts this same binary with --serve, main passes
// that to serve_for_parent, and the two exchange lines of text over a pair of pipes.
extern char** environ;

namespace vantorelle {
namespace {

using namespace vantorelle::testing;
using Clock = std::chrono::steady_clock;

using bench::use_true_tools;

// The server as the program runs it, presses through the real runner; lives for the process.
struct BenchServer {
  // Port 0 lets the system choose a free port, so it has to be read back before the listener is
  // moved into the accept loop.
  BenchServer() : app(std::make_shared<fakes::FakeApp>()) {
    state = std::make_shared<AppState>("/nonexistent/config.json", test_board());
    app->managed().manage(state);
    auto listener = server::open_listener(process_runtime().listen_executor(), loopback(0));
    port = listener->local_endpoint().port();
    server::SessionOptions options;
    options.press = [](const shell::AppPtr& a, std::string_view id) { return run_button(a, id); };
    asio::co_spawn(listener->get_executor(),
                   server::accept_connections(std::move(*listener), app, options,
                                              std::make_shared<server::ConnectionSet>()),
                   asio::detached);
  }
  std::shared_ptr<fakes::FakeApp> app;
  std::shared_ptr<AppState> state;
  std::uint16_t port = 0;
};

// Built on the first call, so a --serve child never starts it. It is not deleted: the accept loop
// still uses the app and state while the process shuts down.
BenchServer& bench_server() {
  static BenchServer* s = new BenchServer();
  return *s;
}

// Connections the echo server holds now.
std::atomic<int> echo_connections{0};

asio::awaitable<void> echo(tcp::socket socket) {
  // Counts by lifetime: whichever co_return ends the coroutine, the destructor takes the
  // connection off again. serve_for_parent reports this count for its tcp kind.
  struct Held {
    Held() { ++echo_connections; }
    ~Held() { --echo_connections; }
  } held;
  // Used across co_await, so it lives in the coroutine frame: each open echo connection has a 64
  // KiB block of its own there.
  char data[65536];
  for (;;) {
    auto [ec, n] =
        co_await socket.async_read_some(asio::buffer(data), asio::as_tuple(asio::use_awaitable));
    // A peer that closes normally also arrives here, as an end-of-file error.
    if (ec)
      co_return;
    // async_write finishes only when all n bytes are out, so a message that arrived in pieces
    // still goes back whole.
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
  // The static's initialiser runs once, so every caller gets the port of one echo server.
  static const std::uint16_t port = [] {
    auto listener = server::open_listener(runtime_executor(), loopback(0));
    std::uint16_t p = listener->local_endpoint().port();
    asio::co_spawn(runtime_executor(), echo_server(std::move(*listener)), asio::detached);
    return p;
  }();
  return port;
}

// Sorts the samples in place and picks by index: 1,000 samples give p50 from index 500 and p99
// from index 990. With no samples there is nothing to index and size() - 1 would wrap, so no
// counter is set.
void report_percentiles(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty())
    return;
  std::sort(micros.begin(), micros.end());
  state.counters["p50_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

// Keeps each duration, because percentiles cannot be had from the library's total. The push_back
// falls outside the sample but inside the library's own timed loop.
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

// The echo returns as many bytes as it gets, so reading exactly message.size() bytes waits for the
// whole reply and leaves nothing for the next round. The content is not compared.
void tcp_round_trip(tcp::socket& socket, const std::string& message) {
  asio::write(socket, asio::buffer(message));
  std::string back(message.size(), '\0');
  asio::read(socket, asio::buffer(back));
}

// Pairing happens before the loop, so only the exchange on an open connection is timed.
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
  // The server runs in this process and PATH is process-wide, so the tools must be in place before
  // the first press.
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
  // Serialised once, outside the loop: the figure is for delivery, not for building the frame.
  const std::string save = config_frame(test_board());
  timed_loop(state, [&] {
    (void)bench_server().state->config_updates.send({save, PAIRING_CODE});
    // The phones are read in turn, so a sample ends when the last one has its frame, and it
    // includes the clients' reading.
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
    // The system completes the connect from the listen backlog, so one thread can connect first
    // and accept afterwards.
    peers.back().connect(acceptor.local_endpoint());
    ends.push_back(acceptor.accept());
  }
  const std::string save = config_frame(test_board());
  std::string back(save.size(), '\0');
  timed_loop(state, [&] {
    // All writes come before any read on the same thread, so each frame must fit in the socket
    // buffers; a larger one would block here with nobody to drain it.
    for (auto& e : ends)
      asio::write(e, asio::buffer(save));
    for (auto& p : peers)
      asio::read(p, asio::buffer(back));
  });
}
BENCHMARK(BM_ThousandTcpWritesFloor)->UseRealTime()->Unit(benchmark::kMillisecond);

// The returned client is a temporary that dies at the end of the statement, so closing the
// connection is timed too.
void BM_ConnectPairAndGetBoard(benchmark::State& state) {
  timed_loop(state, [&] { PhoneClient::paired(bench_server().port, PAIRING_CODE); });
}
BENCHMARK(BM_ConnectPairAndGetBoard)->UseRealTime();

void BM_TcpConnectEchoFloor(benchmark::State& state) {
  asio::io_context context;
  timed_loop(state, [&] {
    tcp::socket socket(context);
    socket.connect(loopback(echo_port()));
    // connect can return before the server has accepted; the echoed byte shows that its coroutine
    // is running.
    tcp_round_trip(socket, "x");
  });
}
BENCHMARK(BM_TcpConnectEchoFloor)->UseRealTime();

// Resident memory: a server in a process of its own, so that only the server's memory is in the
// figures; the phones are in this process. `server_bench --serve phones|tcp` is that server: it
// prints its port, then answers each "rss" line on its standard input with its resident bytes and
// the connections it holds, and ends when its input does.

std::size_t resident_bytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long size = 0, resident = 0;
  if (statm != nullptr) {
    if (std::fscanf(statm, "%lu %lu", &size, &resident) != 2)
      resident = 0;
    std::fclose(statm);
  }
  // statm counts in pages: 2,560 resident pages of 4,096 bytes are 10,485,760 bytes. A failed read
  // gives 0.
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Raises the soft limit to the hard one, which needs no privilege. Each process holds one end of
// every connection, and a common soft limit of 1,024 leaves little room beside 1,000 sockets. On
// failure the limit stays as it was.
void allow_many_descriptors() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

int serve_for_parent(std::string_view kind) {
  allow_many_descriptors();
  auto listener = server::open_listener(process_runtime().listen_executor(), loopback(0));
  if (!listener)
    return 1;
  const std::uint16_t port = listener->local_endpoint().port();
  std::shared_ptr<fakes::FakeApp> app;
  std::shared_ptr<AppState> state;
  if (kind == "phones") {
    app = std::make_shared<fakes::FakeApp>();
    state = std::make_shared<AppState>("/nonexistent/config.json", test_board());
    app->managed().manage(state);
    server::SessionOptions options;
    options.press = [](const shell::AppPtr&, std::string_view) -> Status { return {}; };
    // Taken out first, because the order in which co_spawn's arguments are evaluated is not fixed
    // and one of them moves the listener away.
    auto loop = listener->get_executor();
    asio::co_spawn(loop,
                   server::accept_connections(std::move(*listener), app, options,
                                              std::make_shared<server::ConnectionSet>()),
                   asio::detached);
  } else {
    auto loop = listener->get_executor();
    asio::co_spawn(loop, echo_server(std::move(*listener)), asio::detached);
  }
  // endl flushes, which matters on a pipe: the parent's constructor blocks until this line
  // arrives.
  std::cout << "port " << port << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
    // Paired phones are the session's subscribers.
    const std::size_t held =
        state ? state->config_updates.receiver_count() : echo_connections.load();
    // The wording is a protocol: ServerProcess::read() scans for exactly these words in this
    // order.
    std::cout << "rss " << resident_bytes() << " connections " << held << std::endl;
  }
  stop_runtime();
  return 0;
}

// The parent's side of a `--serve` process.
class ServerProcess {
 public:
  explicit ServerProcess(const char* kind) {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0)
      return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    // If the child kept the write end of its own input, getline would never see the end of it, and
    // the parent's waitpid would wait for ever.
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    char name[] = "server_bench", serve[] = "--serve";
    std::string kind_arg = kind;
    char* argv[] = {name, serve, kind_arg.data(), nullptr};
    // /proc/self/exe is this binary however it was started; the three arguments are what main
    // tests for.
    if (posix_spawn(&pid_, "/proc/self/exe", &actions, nullptr, argv, environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // With the child's ends closed here, a child that dies shows up as end of file on from_
    // instead of a read that never returns.
    close(to_child[0]);
    close(from_child[1]);
    to_ = fdopen(to_child[1], "w");
    from_ = fdopen(from_child[0], "r");
    unsigned port = 0;
    if (pid_ > 0 && std::fscanf(from_, " port %u", &port) == 1)
      port_ = static_cast<std::uint16_t>(port);
  }
  ~ServerProcess() {
    // Closing to_ ends the child's input and so its loop; it has to come before waitpid, which
    // waits for that exit.
    if (to_)
      std::fclose(to_);
    if (from_)
      std::fclose(from_);
    if (pid_ > 0)
      waitpid(pid_, nullptr, 0);
  }

  std::uint16_t port() const { return port_; }

  struct Reading {
    std::size_t rss = 0;
    std::size_t connections = 0;
  };
  std::optional<Reading> read() {
    Reading r;
    // The flush pushes the request out of stdio's buffer. The leading space in the format skips
    // the newline left by the previous reply.
    if (std::fputs("rss\n", to_) < 0 || std::fflush(to_) != 0 ||
        std::fscanf(from_, " rss %zu connections %zu", &r.rss, &r.connections) != 2)
      return std::nullopt;
    return r;
  }
  /// The reading once the server holds exactly `connections` and its size has settled (what
  /// ended connections freed goes back to the system a moment later).
  std::optional<Reading> read_when(std::size_t connections) {
    const auto limit = Clock::now() + SAFETY_LIMIT;
    std::optional<Reading> last;
    while (Clock::now() < limit) {
      auto r = read();
      if (!r)
        return r;
      // Two readings in a row must agree in both figures: 1,000 connections at 40, 42 and 42 MB
      // return the third. The first reading is never enough.
      if (r->connections == connections && last && last->connections == connections &&
          last->rss == r->rss)
        return r;
      last = r;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  std::FILE* to_ = nullptr;
  std::FILE* from_ = nullptr;
  std::uint16_t port_ = 0;
};

// What FAN_OUT idle connections add to the server's resident memory, and what stays after
// they are gone. The start is the server once one connection came and went, as a program that
// has answered its first phone: its code for connections is in memory by then.
template <class Connect>
void idle_memory(benchmark::State& state, const char* kind, Connect connect) {
  allow_many_descriptors();
  const double mb = 1024.0 * 1024.0;
  for (auto _ : state) {
    ServerProcess server(kind);
    { auto first = connect(server.port(), 1); }
    auto start = server.read_when(0);
    std::optional<ServerProcess::Reading> held;
    {
      // The clients live only in this block, so they are all closed before the server is asked for
      // zero connections again.
      auto clients = connect(server.port(), FAN_OUT);
      held = server.read_when(FAN_OUT);
    }
    auto after = server.read_when(0);
    if (!start || !held || !after) {
      state.SkipWithError("the server process did not answer");
      return;
    }
    state.counters["start_mb"] = start->rss / mb;
    // Converted to double before subtracting, since the sizes are unsigned and a server that
    // shrank would wrap. With 10 MB at the start and 34 MB held, added_mb is 24; left_mb can be
    // negative.
    state.counters["added_mb"] = (static_cast<double>(held->rss) - start->rss) / mb;
    state.counters["left_mb"] = (static_cast<double>(after->rss) - start->rss) / mb;
  }
}

void BM_ThousandIdlePhonesMemory(benchmark::State& state) {
  idle_memory(state, "phones", [](std::uint16_t port, int count) {
    std::vector<std::unique_ptr<PhoneClient>> phones;
    for (int i = 0; i < count; ++i)
      phones.push_back(PhoneClient::paired(port, PAIRING_CODE));
    return phones;
  });
}
// The results are the counters, which each iteration would overwrite, so a single pass is fixed.
BENCHMARK(BM_ThousandIdlePhonesMemory)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ThousandIdleTcpMemoryFloor(benchmark::State& state) {
  idle_memory(state, "tcp", [](std::uint16_t port, int count) {
    // Members are destroyed in reverse order, so the sockets go before the context they refer to.
    // An io_context cannot be moved, hence the unique_ptr around the pair.
    struct Clients {
      asio::io_context context;
      std::vector<tcp::socket> sockets;
    };
    auto clients = std::make_unique<Clients>();
    for (int i = 0; i < count; ++i) {
      clients->sockets.emplace_back(clients->context);
      clients->sockets.back().connect(loopback(port));
      // The round trip makes sure the server has counted this connection.
      tcp_round_trip(clients->sockets.back(), "x");
    }
    return clients;
  });
}
BENCHMARK(BM_ThousandIdleTcpMemoryFloor)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantorelle

int main(int argc, char** argv) {
  // Checked before the library sees the arguments, which would reject --serve as unrecognised.
  if (argc == 3 && std::string_view(argv[1]) == "--serve")
    return vantorelle::serve_for_parent(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  vantorelle::stop_runtime();
  return 0;
}
