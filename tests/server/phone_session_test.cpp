// Phones talking to the running server over loopback WebSockets.

#include <gtest/gtest.h>

#include <thread>

#include "common/runtime.hpp"
#include "server/http_connection.hpp"
#include "server/pairing.hpp"
#include "server/phone_session.hpp"
#include "test_server.hpp"

namespace vantorelle::testing {
namespace {

using Kind = Frame::Kind;

const std::string HELLO = R"({"type":"hello","code":"123456"})";
const std::string PING = R"({"type":"ping"})";
const std::string PONG = R"({"type":"pong"})";

std::string error_frame(std::string_view text) {
  return R"({"message":")" + std::string(text) + R"(","type":"error"})";
}

void expect_text(PhoneClient& phone, const std::string& text) {
  Frame f = phone.read();
  EXPECT_EQ(kind_name(f.kind), std::string("text"));
  EXPECT_EQ(f.text, text);
}

void expect_closed(PhoneClient& phone) {
  Frame f = phone.read();
  EXPECT_EQ(kind_name(f.kind), std::string("closed")) << f.text;
  // Our Close frame carries no status code and no reason.
  EXPECT_EQ(phone.socket().reason().code, beast::websocket::close_code::none);
}

void expect_dropped(PhoneClient& phone) {
  Frame f = phone.read();
  EXPECT_EQ(kind_name(f.kind), std::string("dropped")) << f.text;
}

const std::string RESULT_OK_HELD = R"({"buttonId":"held","error":null,"ok":true,"type":"result"})";

// Sends a press of `id` that runs until the test releases it; true once it runs.
bool start_held_press(TestServer& server, PhoneClient& phone, const std::string& id) {
  server.presses().hold(id);
  phone.send(R"({"type":"run","buttonId":")" + id + R"("})");
  return server.presses().wait_pressed(id);
}

TEST(PhoneSession, PairedPhoneGetsTheBoardSortedAndCompact) {
  TestServer server;
  PhoneClient phone(server.port());
  // Key order and further keys do not matter; the code is trimmed.
  phone.send(R"({"code":" 123456\n","extra":[1,{"a":null}],"type":"hello"})");
  Frame board = phone.read();
  ASSERT_EQ(board.kind, Kind::text);
  EXPECT_EQ(board.text, config_frame(test_board()));
  EXPECT_TRUE(board.text.starts_with(R"({"config":{"grid":{"cols":3,"rows":2},"pages":[)"))
      << board.text;
  EXPECT_TRUE(board.text.ends_with(R"("version":1},"type":"config"})")) << board.text;
}

TEST(PhoneSession, BadFirstMessagesAreDroppedWithoutAFrame) {
  using namespace std::literals;
  TestServer server;
  using Send = std::function<void(PhoneClient&)>;
  const struct {
    const char* why;
    Send send;
  } cases[] = {
      {"ping first", [](PhoneClient& p) { p.send(PING); }},
      {"run first", [](PhoneClient& p) { p.send(R"({"type":"run","buttonId":"b1"})"); }},
      {"code as number", [](PhoneClient& p) { p.send(R"({"type":"hello","code":123456})"); }},
      {"unparsable", [](PhoneClient& p) { p.send("hello"); }},
      {"binary", [](PhoneClient& p) { p.send_binary(HELLO); }},
      {"control ping", [](PhoneClient& p) { p.send_ping(); }},
      {"close frame", [](PhoneClient& p) { p.socket().async_close({}, [](auto) {}); }},
      // Malformed first frames: the layer's own Close frame must not go out either.
      {"invalid UTF-8", [](PhoneClient& p) { p.send_raw("\x81\x82\0\0\0\0\xff\xfe"s); }},
      {"unmasked", [](PhoneClient& p) { p.send_raw("\x81\x02hi"s); }},
      {"over the limit",
       [](PhoneClient& p) { p.send_raw("\x81\xff\0\0\0\0\x01\0\0\x01\0\0\0\0"s); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    PhoneClient phone(server.port());
    c.send(phone);
    expect_dropped(phone);
  }
}

TEST(PhoneSession, SilentPhoneIsDroppedAfterTheHelloTimeout) {
  TestServer server(test_board(), std::chrono::milliseconds(200));
  PhoneClient phone(server.port());
  auto start = std::chrono::steady_clock::now();
  expect_dropped(phone);
  // The server's wait starts before this side has seen the handshake answer, so the phone can
  // measure a little less than the whole timeout; the margin only rules out an early drop.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
}

TEST(PhoneSession, RefusedPairingSendsTheErrorThenClose) {
  TestServer server;
  PhoneClient wrong(server.port());
  wrong.send(R"({"type":"hello","code":"654321"})");
  expect_text(wrong, error_frame("ペアリングコードが違います"));
  expect_closed(wrong);

  // Switched off: a new connection is still upgraded, then refused at its hello.
  server.set_remote(false);
  PhoneClient off(server.port());
  off.send(HELLO);
  expect_text(off, error_frame("Mac 側で「iPhone から操作」がオフになっています"));
  expect_closed(off);
}

TEST(PhoneSession, PairingLimitHoldsAcrossPhones) {
  TestServer server;
  for (int i = 0; i < 5; ++i) {
    PhoneClient phone(server.port());
    phone.send(R"({"type":"hello","code":"000000"})");
    expect_text(phone, error_frame("ペアリングコードが違います"));
  }
  PhoneClient other(server.port());
  other.send(HELLO);
  expect_text(other, error_frame("失敗が続いたため、1 分ほど待ってからやり直してください"));
  expect_closed(other);
}

TEST(PhoneSession, AnswersPressesAndPingsAndIgnoresTheRest) {
  TestServer server;
  auto phone = server.pair();
  const struct {
    std::string send;
    std::string answer;
  } cases[] = {
      {R"({"type":"run","buttonId":"b1"})",
       R"({"buttonId":"b1","error":null,"ok":true,"type":"result"})"},
      {R"({"buttonId":"fail:ボタンが見つかりません","type":"run"})",
       R"({"buttonId":"fail:ボタンが見つかりません","error":"ボタンが見つかりません","ok":false,"type":"result"})"},
      // A press that ends abnormally is answered with the runtime's text; the session goes on.
      {R"({"type":"run","buttonId":"throw"})",
       R"({"buttonId":"throw","error":"blocking task failed: boom","ok":false,"type":"result"})"},
      {PING, PONG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.send);
    phone->send(c.send);
    expect_text(*phone, c.answer);
  }
  // None of these is answered; the pong shows that nothing came before it.
  phone->send(R"({"type":"hello","code":"wrong"})");
  phone->send("not json");
  phone->send_binary("\x01\x02");
  phone->send_ping();
  phone->send(PING);
  expect_text(*phone, PONG);
}

TEST(PhoneSession, SwitchedOffWhileQuietForwardsTheSaveThenEnds) {
  TestServer server;
  auto phone = server.pair();
  server.set_remote(false);
  Frame forwarded = phone->read();
  ASSERT_EQ(forwarded.kind, Kind::text);
  EXPECT_EQ(forwarded.text, config_frame(server.state().config_snapshot()));
  EXPECT_NE(forwarded.text.find(R"("remote":{"code":"123456","enabled":false})"),
            std::string::npos);
  expect_text(*phone, error_frame(server::REMOTE_SWITCHED_OFF));
  expect_closed(*phone);
}

TEST(PhoneSession, UnparsableTextRunsTheRemoteCheck) {
  TestServer server;
  auto phone = server.pair();
  Config off = server.state().config_snapshot();
  off.settings.remote.enabled = false;
  server.state().replace_config(off);  // not published: only the check can see it
  phone->send("{unparsable");
  expect_text(*phone, error_frame(server::REMOTE_SWITCHED_OFF));
  expect_closed(*phone);
}

TEST(PhoneSession, LongPressLagsThenForwardsTheSixteenNewestInOrder) {
  TestServer server;
  auto phone = server.pair();
  server.presses().hold("long");
  phone->send(R"({"type":"run","buttonId":"long"})");
  ASSERT_TRUE(server.presses().wait_pressed("long"));

  std::vector<std::string> saves;
  for (std::uint32_t i = 1; i <= 20; ++i) {
    Config board = test_board();
    board.version = i;
    server.publish(board);
    saves.push_back(config_frame(board));
  }
  server.presses().release("long");
  expect_text(*phone, R"({"buttonId":"long","error":null,"ok":true,"type":"result"})");
  for (std::size_t i = 4; i < 20; ++i)
    expect_text(*phone, saves[i]);
  phone->send(PING);
  expect_text(*phone, PONG);
}

TEST(PhoneSession, TwoPhonesPressSideBySideAndBothGetEverySave) {
  TestServer server;
  auto a = server.pair();
  auto b = server.pair();

  Config board = test_board();
  board.version = 7;
  server.publish(board);
  expect_text(*a, config_frame(board));
  expect_text(*b, config_frame(board));

  server.presses().hold("a");
  server.presses().hold("b");
  a->send(R"({"type":"run","buttonId":"a"})");
  b->send(R"({"type":"run","buttonId":"b"})");
  // Both run at once; b ends while a still runs.
  ASSERT_TRUE(server.presses().wait_pressed("a"));
  ASSERT_TRUE(server.presses().wait_pressed("b"));
  server.presses().release("b");
  expect_text(*b, R"({"buttonId":"b","error":null,"ok":true,"type":"result"})");
  b->send(PING);
  expect_text(*b, PONG);
  server.presses().release("a");
  expect_text(*a, R"({"buttonId":"a","error":null,"ok":true,"type":"result"})");
}

TEST(PhoneSession, PairedPhonesMayFragmentLargeMessagesWithinTheFrameLimit) {
  TestServer server;
  auto big = server.pair();
  auto other = server.pair();
  auto& ws = big->socket();
  ws.write_buffer_bytes(1 << 20);
  ws.auto_fragment(false);
  ws.text(true);

  // 20 MiB in two frames of 10 MiB: read whole, no phone message, ignored.
  const std::string ten_mib(10 << 20, 'x');
  ws.write_some(false, asio::buffer(ten_mib));
  ws.write_some(true, asio::buffer(ten_mib));
  big->send(PING);
  expect_text(*big, PONG);

  const struct {
    const char* why;
    std::size_t frame;
    int frames;
  } too_large[] = {
      {"one frame over 16 MiB", server::MAX_PHONE_FRAME + 1, 1},
      {"a message over 64 MiB in frames of 13 MiB", 13 << 20, 5},
  };
  for (const auto& c : too_large) {
    SCOPED_TRACE(c.why);
    auto phone = server.pair();
    auto& socket = phone->socket();
    socket.write_buffer_bytes(1 << 20);
    socket.auto_fragment(false);
    const std::string payload(c.frame, 'x');
    beast::error_code ec;
    for (int i = 0; i < c.frames && !ec; ++i)
      socket.write_some(i == c.frames - 1, asio::buffer(payload), ec);
    Frame end = phone->read();
    EXPECT_TRUE(end.kind == Kind::closed || end.kind == Kind::dropped) << kind_name(end.kind);
  }

  other->send(PING);
  expect_text(*other, PONG);
  big->send(PING);
  expect_text(*big, PONG);
}

TEST(PhoneSession, ARenewedCodeLocksOutThePhonesPairedWithTheOldOne) {
  TestServer server;
  auto old_phone = server.pair();
  auto pressing = server.pair();
  ASSERT_TRUE(start_held_press(server, *pressing, "held"));

  // A save that keeps the code, then the renewal, both while the press runs.
  Config kept = test_board();
  kept.version = 2;
  server.publish(kept);
  Config renewed = test_board();
  renewed.version = 3;
  renewed.settings.remote.code = "654321";
  server.publish(renewed);

  // The board that kept the code is forwarded, the renewed one is not.
  expect_text(*old_phone, config_frame(kept));
  expect_text(*old_phone, error_frame(server::WRONG_CODE));
  expect_closed(*old_phone);

  // The check after the press already finds the code renewed.
  server.presses().release("held");
  expect_text(*pressing, RESULT_OK_HELD);
  expect_text(*pressing, error_frame(server::WRONG_CODE));
  expect_closed(*pressing);

  // The new code pairs, and its phone gets the renewed board.
  auto renewed_phone = PhoneClient::paired(server.port(), "654321");
  renewed_phone->send(PING);
  expect_text(*renewed_phone, PONG);
}

TEST(PhoneSession, APressAfterTheRenewalIsNotRun) {
  TestServer server;
  auto phone = server.pair();
  Config renewed = test_board();
  renewed.settings.remote.code = "654321";
  server.state().replace_config(renewed);  // saved, its board not forwarded yet
  phone->send(R"({"type":"run","buttonId":"b1"})");
  expect_text(*phone, error_frame(server::WRONG_CODE));
  expect_closed(*phone);
  EXPECT_EQ(server.presses().times_pressed("b1"), 0);
}

TEST(PhoneSession, ASessionThatThrowsIsToldAndTheOthersAreServed) {
  TestServer server;
  auto failing = server.pair();
  auto other = server.pair();
  ::testing::internal::CaptureStderr();
  server.presses().fail_next_copy();
  failing->send(R"({"type":"run","buttonId":"b1"})");
  expect_dropped(*failing);
  other->send(PING);
  expect_text(*other, PONG);
  auto late = server.pair();
  late->send(PING);
  expect_text(*late, PONG);
  // The line is written as the failed connection's task ends, before the server lets it go.
  const auto limit = std::chrono::steady_clock::now() + SAFETY_LIMIT;
  while (server.connections().size() > 2 && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(told, "Vantorelle: 電話との接続で例外が起きました: no memory for the press\n");
}

TEST(PhoneSession, MessagesBehindAPressAreAnsweredAfterItInOrder) {
  TestServer server;
  auto phone = server.pair();
  // Sent back to back, before the press has even started.
  server.presses().hold("held");
  phone->send(R"({"type":"run","buttonId":"held"})");
  phone->send(PING);
  phone->send(R"({"type":"run","buttonId":"b1"})");
  phone->send(PING);
  ASSERT_TRUE(server.presses().wait_pressed("held"));
  server.presses().release("held");
  expect_text(*phone, RESULT_OK_HELD);
  expect_text(*phone, PONG);
  expect_text(*phone, R"({"buttonId":"b1","error":null,"ok":true,"type":"result"})");
  expect_text(*phone, PONG);
}

TEST(PhoneSession, ASaveDuringAPressIsForwardedAfterTheResult) {
  TestServer server;
  auto phone = server.pair();
  ASSERT_TRUE(start_held_press(server, *phone, "held"));
  Config board = test_board();
  board.version = 9;
  server.publish(board);
  server.presses().release("held");
  expect_text(*phone, RESULT_OK_HELD);
  expect_text(*phone, config_frame(board));
  phone->send(PING);
  expect_text(*phone, PONG);
}

TEST(PhoneSession, ASaveAndAMessageReadyTogetherAreTakenInEitherOrder) {
  TestServer server;
  auto phone = server.pair();
  int pong_first = 0;
  int save_first = 0;
  // Each order has a chance of one half; 64 trials all alike would take 2^-63.
  for (std::uint32_t trial = 1; trial <= 64; ++trial) {
    SCOPED_TRACE(trial);
    const std::string id = "held" + std::to_string(trial);
    ASSERT_TRUE(start_held_press(server, *phone, id));
    // Both wait while the press runs: the ping in the connection, the save in the broadcast.
    phone->send(PING);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Config board = test_board();
    board.version = trial;
    server.publish(board);
    server.presses().release(id);
    expect_text(*phone, R"({"buttonId":")" + id + R"(","error":null,"ok":true,"type":"result"})");
    const std::string save = config_frame(board);
    Frame first = phone->read();
    Frame second = phone->read();
    if (first.text == PONG && second.text == save) {
      ++pong_first;
    } else if (first.text == save && second.text == PONG) {
      ++save_first;
    } else {
      ADD_FAILURE() << kind_name(first.kind) << " " << first.text << " then "
                    << kind_name(second.kind) << " " << second.text;
      return;
    }
  }
  EXPECT_GT(pong_first, 0);
  EXPECT_GT(save_first, 0);
}

TEST(PhoneSession, APhoneThatStopsReadingHoldsOnlyItsOwnSession) {
  TestServer server;
  auto stuck = server.pair();  // reads nothing from now on
  // One phone more than there are loops, so that some share the stuck session's loop.
  std::vector<std::unique_ptr<PhoneClient>> others;
  for (std::size_t i = 0; i <= process_runtime().loop_count(); ++i)
    others.push_back(server.pair());

  // Far more than the socket buffers of the stuck phone's connection hold.
  Config big = test_board();
  big.pages[0].buttons[0].label = std::string(1 << 20, 'x');
  std::vector<std::string> saves;
  for (std::uint32_t version = 1; version <= 8; ++version) {
    big.version = version;
    server.publish(big);
    saves.push_back(config_frame(big));
  }
  for (auto& phone : others) {
    for (const auto& save : saves) {
      Frame f = phone->read();
      ASSERT_EQ(kind_name(f.kind), std::string("text"));
      ASSERT_TRUE(f.text == save) << f.text.substr(0, 80);
    }
    phone->send(PING);
    expect_text(*phone, PONG);
  }
  auto late = server.pair();
  late->send(PING);
  expect_text(*late, PONG);
}

}  // namespace
}  // namespace vantorelle::testing
