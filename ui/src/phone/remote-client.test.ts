import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { Config } from "../shared/board-types";
import { FakeWebSocket, installFakeWebSocket, latestSocket } from "./fake-web-socket";
import type { PressResult } from "../shared/press-result";
import {
  PING_INTERVAL_MS,
  RECONNECT_DELAY_MS,
  RemoteClient,
  type RemoteStatus,
  RUN_REPLY_TIMEOUT_MS,
} from "./remote-client";

const board = (name: string) => ({ version: 1, grid: { rows: 1, cols: 1 }, pages: [{ id: "p", name, buttons: [] }] });

/// A client with a listener that records statuses and boards in one list, in order.
function start(host = "192.168.0.10", code = "123456") {
  const events: Array<RemoteStatus | { board: Config }> = [];
  const client = new RemoteClient(host, code, {
    onStatus: (status) => events.push(status),
    onConfig: (config) => events.push({ board: config }),
  });
  client.connect();
  const kinds = () => events.map((event) => ("board" in event ? "board" : event.kind));
  return { client, events, kinds };
}

/// A client whose socket is open and paired.
function paired() {
  const started = start();
  const socket = latestSocket();
  socket.open();
  socket.receive({ config: board("A"), type: "config" });
  return { ...started, socket };
}

/// A press whose answer the test reads once it has come.
function press(client: RemoteClient, id: string) {
  let answer: PressResult | undefined;
  void client.run(id).then((result) => (answer = result));
  return { answer: () => answer };
}

const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
  installFakeWebSocket();
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("RemoteClient address", () => {
  it.each([
    ["192.168.0.10", "ws://192.168.0.10:47321/ws"],
    ["192.168.0.10:9000", "ws://192.168.0.10:9000/ws"],
    ["mac.local:", "ws://mac.local:/ws"],
    ["[fe80::1]", "ws://[fe80::1]/ws"],
  ])("%j connects to %s", (host, url) => {
    const { kinds } = start(host);
    expect(FakeWebSocket.instances.map((s) => s.url)).toEqual([url]);
    expect(kinds()).toEqual(["connecting"]);
  });

  it("refuses a host that forms no WebSocket address, before any socket and for good", async () => {
    const { events } = start("192.168 .0.10");
    await vi.advanceTimersByTimeAsync(10 * RECONNECT_DELAY_MS);
    expect(FakeWebSocket.instances).toEqual([]);
    expect(events).toEqual([{ kind: "connecting" }, { kind: "refused", message: "アドレスの形が正しくありません" }]);
  });
});

describe("RemoteClient pairing and boards", () => {
  it("says hello on open, then reports connected before every board", () => {
    const { events } = start("192.168.0.10", "042042");
    const socket = latestSocket();
    socket.open();
    expect(socket.sent).toEqual(['{"type":"hello","code":"042042"}']);
    socket.receive({ config: board("A"), type: "config" });
    socket.receive({ config: board("B"), type: "config" });
    expect(events).toEqual([
      { kind: "connecting" },
      { kind: "connected" },
      { board: board("A") },
      { kind: "connected" },
      { board: board("B") },
    ]);
  });

  it("ignores pongs, unknown types and texts that are not a JSON object", () => {
    const { socket, kinds } = paired();
    for (const frame of ['{"type":"pong"}', '{"type":"news"}', "not json", "null", "[1]", '"text"']) socket.receive(frame);
    expect(kinds()).toEqual(["connecting", "connected", "board"]);
  });

  it("pings every 15 s while open, and neither before opening nor after the end", async () => {
    const { client } = start();
    const socket = latestSocket();
    await vi.advanceTimersByTimeAsync(PING_INTERVAL_MS);
    socket.open();
    await vi.advanceTimersByTimeAsync(2 * PING_INTERVAL_MS);
    expect(socket.sent).toEqual(['{"type":"hello","code":"123456"}', '{"type":"ping"}', '{"type":"ping"}']);
    client.close();
    await vi.advanceTimersByTimeAsync(2 * PING_INTERVAL_MS);
    expect(socket.sent).toHaveLength(3);
  });

  it("after a refusal reports its text and never reconnects", async () => {
    const { socket, events } = paired();
    socket.receive({ message: "ペアリングコードが違います", type: "error" });
    socket.end();
    await vi.advanceTimersByTimeAsync(10 * RECONNECT_DELAY_MS);
    expect(events.at(-1)).toEqual({ kind: "refused", message: "ペアリングコードが違います" });
    expect(FakeWebSocket.instances).toHaveLength(1);
  });
});

describe("RemoteClient presses", () => {
  it("sends the press and answers it from the result with its buttonId, in any order", async () => {
    const { client, socket } = paired();
    const a = press(client, "a");
    const b = press(client, "b");
    const c = press(client, "c");
    expect(socket.sentMessages().slice(1)).toEqual([
      { type: "run", buttonId: "a" },
      { type: "run", buttonId: "b" },
      { type: "run", buttonId: "c" },
    ]);
    expect(socket.sent[1]).toBe('{"type":"run","buttonId":"a"}');
    socket.receive({ buttonId: "c", error: null, ok: false, type: "result" });
    socket.receive({ buttonId: "a", error: null, ok: true, type: "result" });
    socket.receive({ buttonId: "b", error: "PERMISSION: キー操作の許可がありません", ok: false, type: "result" });
    await settle();
    expect(a.answer()).toEqual({ ok: true });
    expect(b.answer()).toEqual({ ok: false, error: "PERMISSION: キー操作の許可がありません" });
    expect(c.answer()).toEqual({ ok: false, error: "失敗しました" });
  });

  it("answers both presses of one button with the first result, and the first timer does nothing", async () => {
    const { client, socket } = paired();
    const first = press(client, "a");
    await vi.advanceTimersByTimeAsync(RUN_REPLY_TIMEOUT_MS - 1000);
    const second = press(client, "a");
    await vi.advanceTimersByTimeAsync(1000);
    expect([first.answer(), second.answer()]).toEqual([undefined, undefined]);
    socket.receive({ buttonId: "a", error: null, ok: true, type: "result" });
    await settle();
    expect([first.answer(), second.answer()]).toEqual([{ ok: true }, { ok: true }]);
    // The second run's own answer finds no waiter.
    socket.receive({ buttonId: "a", error: "遅い", ok: false, type: "result" });
    await vi.advanceTimersByTimeAsync(RUN_REPLY_TIMEOUT_MS);
    expect(second.answer()).toEqual({ ok: true });
  });

  it("times out after 8 s; the late result is dropped, or answers a newer press of the button", async () => {
    const { client, socket } = paired();
    const early = press(client, "a");
    await vi.advanceTimersByTimeAsync(RUN_REPLY_TIMEOUT_MS - 1);
    expect(early.answer()).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(early.answer()).toEqual({ ok: false, error: "Mac から返事がありません" });

    socket.receive({ buttonId: "a", error: null, ok: true, type: "result" });
    const newer = press(client, "a");
    socket.receive({ buttonId: "a", error: "前の押下の答え", ok: false, type: "result" });
    await settle();
    expect(early.answer()).toEqual({ ok: false, error: "Mac から返事がありません" });
    expect(newer.answer()).toEqual({ ok: false, error: "前の押下の答え" });
  });

  it("fails at once while opening and while a reconnect is pending, sending nothing", async () => {
    const { client } = start();
    const socket = latestSocket();
    const opening = press(client, "a");
    socket.open();
    socket.end();
    const pending = press(client, "a");
    await settle();
    expect(opening.answer()).toEqual({ ok: false, error: "Mac につながっていません" });
    expect(pending.answer()).toEqual({ ok: false, error: "Mac につながっていません" });
    expect(socket.sent).toEqual(['{"type":"hello","code":"123456"}']);
  });

  it("answers a waiting press when the Mac ends the connection, then reconnects after 2 s with hello", async () => {
    const { client, socket, kinds } = paired();
    const waiting = press(client, "a");
    socket.end();
    await settle();
    expect(waiting.answer()).toEqual({ ok: false, error: "Mac との接続が切れました" });
    expect(kinds().at(-1)).toBe("lost");
    await vi.advanceTimersByTimeAsync(RECONNECT_DELAY_MS - 1);
    expect(FakeWebSocket.instances).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(FakeWebSocket.instances).toHaveLength(2);
    expect(kinds().at(-1)).toBe("connecting");
    latestSocket().open();
    expect(latestSocket().sent).toEqual(['{"type":"hello","code":"123456"}']);
  });

  it("retries without end while the Mac cannot be reached", async () => {
    start();
    for (let attempt = 1; attempt <= 5; attempt++) {
      latestSocket().end();
      await vi.advanceTimersByTimeAsync(RECONNECT_DELAY_MS);
    }
    expect(FakeWebSocket.instances).toHaveLength(6);
  });
});

describe("RemoteClient close", () => {
  it("cancels a pending reconnect and reports nothing more", async () => {
    const { client, socket, kinds } = paired();
    socket.end();
    client.close();
    await vi.advanceTimersByTimeAsync(10 * RECONNECT_DELAY_MS);
    expect(FakeWebSocket.instances).toHaveLength(1);
    expect(kinds()).toEqual(["connecting", "connected", "board", "lost"]);
  });

  it("answers waiting presses with the lost connection, without a status or a reconnect", async () => {
    const { client, socket, kinds } = paired();
    const waiting = [press(client, "a"), press(client, "b")];
    client.close();
    await vi.advanceTimersByTimeAsync(10 * RECONNECT_DELAY_MS);
    expect(socket.readyState).toBe(FakeWebSocket.CLOSED);
    expect(waiting.map((w) => w.answer())).toEqual([
      { ok: false, error: "Mac との接続が切れました" },
      { ok: false, error: "Mac との接続が切れました" },
    ]);
    expect(kinds()).toEqual(["connecting", "connected", "board"]);
    expect(FakeWebSocket.instances).toHaveLength(1);
  });
});
