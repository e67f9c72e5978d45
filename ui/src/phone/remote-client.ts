// The phone's end of the WebSocket protocol: pairs with the code, passes on every board, sends
// presses and matches their answers, keeps the socket alive and reconnects after a loss.

import type { Config } from "../shared/board-types";
import type { PressResult } from "../shared/press-result";

/// The Mac's phone server port, added to a host without ":".
export const REMOTE_PORT = 47321;
/// Interval of the keep-alive while the socket is open.
export const PING_INTERVAL_MS = 15000;
/// Delay of the reconnect after an unexpected close.
export const RECONNECT_DELAY_MS = 2000;
/// A press without an answer fails after this long.
export const RUN_REPLY_TIMEOUT_MS = 8000;

export const BAD_ADDRESS_TEXT = "アドレスの形が正しくありません";
export const FAILED_TEXT = "失敗しました";
export const CONNECTION_LOST_TEXT = "Mac との接続が切れました";
export const NOT_CONNECTED_TEXT = "Mac につながっていません";
export const NO_REPLY_TEXT = "Mac から返事がありません";

export type RemoteStatus =
  | { kind: "idle" }
  | { kind: "connecting" }
  | { kind: "connected" }
  | { kind: "lost" }
  | { kind: "refused"; message: string };

export interface RemoteListener {
  onStatus: (status: RemoteStatus) => void;
  onConfig: (config: Config) => void;
}

/// The WebSocket address for a host as typed: a host with ":" carries its own port.
export function remoteAddress(host: string): string {
  const authority = host.includes(":") ? host : `${host}:${REMOTE_PORT}`;
  return `ws://${authority}/ws`;
}

type Timer = ReturnType<typeof setTimeout>;

/// Takes one press's answer; an answer may also be owed to an earlier press it replaced.
interface Waiter {
  answer: (result: PressResult) => void;
}

/// One saved connection to the Mac; `close` ends it for good.
export class RemoteClient {
  readonly host: string;
  readonly code: string;
  private readonly listener: RemoteListener;
  private ws: WebSocket | null = null;
  private readonly pending = new Map<string, Waiter>();
  private retryTimer: Timer | null = null;
  private pingTimer: ReturnType<typeof setInterval> | null = null;
  private closedByUs = false;

  constructor(host: string, code: string, listener: RemoteListener) {
    this.host = host;
    this.code = code;
    this.listener = listener;
  }

  /// Starts a connection attempt; the client calls it again for each reconnect.
  connect(): void {
    this.closedByUs = false;
    this.listener.onStatus({ kind: "connecting" });
    const address = remoteAddress(this.host);
    let refused = false;
    let ws: WebSocket;
    try {
      ws = new WebSocket(address);
    } catch {
      this.listener.onStatus({ kind: "refused", message: BAD_ADDRESS_TEXT });
      return;
    }
    this.ws = ws;
    ws.addEventListener("open", () => {
      ws.send(JSON.stringify({ type: "hello", code: this.code }));
    });
    ws.addEventListener("message", (event: MessageEvent) => {
      const frame = parseFrame(event.data);
      if (frame === null) return;
      switch (frame.type) {
        case "config":
          this.listener.onStatus({ kind: "connected" });
          this.listener.onConfig(frame.config as Config);
          break;
        case "result": {
          const id = String(frame.buttonId);
          const waiter = this.pending.get(id);
          if (waiter === undefined) break;
          this.pending.delete(id);
          const error = typeof frame.error === "string" ? frame.error : FAILED_TEXT;
          waiter.answer(frame.ok === true ? { ok: true } : { ok: false, error });
          break;
        }
        case "error":
          refused = true;
          this.listener.onStatus({ kind: "refused", message: String(frame.message ?? "") });
          break;
      }
    });
    ws.addEventListener("close", () => {
      if (this.pingTimer !== null) clearInterval(this.pingTimer);
      this.pingTimer = null;
      const waiting = [...this.pending.values()];
      this.pending.clear();
      for (const waiter of waiting) waiter.answer({ ok: false, error: CONNECTION_LOST_TEXT });
      if (this.closedByUs || refused) return;
      this.listener.onStatus({ kind: "lost" });
      this.retryTimer = setTimeout(() => {
        this.retryTimer = null;
        this.connect();
      }, RECONNECT_DELAY_MS);
    });
    this.pingTimer = setInterval(() => {
      if (ws.readyState === WebSocket.OPEN) ws.send(JSON.stringify({ type: "ping" }));
    }, PING_INTERVAL_MS);
  }

  /// Presses a button on the Mac; never rejects. A second press of the same button before the
  /// answer takes the first one's place: the answer that comes for the button answers both.
  run(buttonId: string): Promise<PressResult> {
    const ws = this.ws;
    if (ws === null || ws.readyState !== WebSocket.OPEN) {
      return Promise.resolve({ ok: false, error: NOT_CONNECTED_TEXT });
    }
    return new Promise((resolve) => {
      const earlier = this.pending.get(buttonId);
      const waiter: Waiter = {
        answer: (result) => {
          earlier?.answer(result);
          resolve(result);
        },
      };
      this.pending.set(buttonId, waiter);
      ws.send(JSON.stringify({ type: "run", buttonId }));
      setTimeout(() => {
        if (this.pending.get(buttonId) !== waiter) return;
        this.pending.delete(buttonId);
        waiter.answer({ ok: false, error: NO_REPLY_TEXT });
      }, RUN_REPLY_TIMEOUT_MS);
    });
  }

  /// Ends the client: no reconnect and no further status; waiting presses are answered by the
  /// socket's close.
  close(): void {
    this.closedByUs = true;
    if (this.retryTimer !== null) clearTimeout(this.retryTimer);
    this.retryTimer = null;
    if (this.pingTimer !== null) clearInterval(this.pingTimer);
    this.pingTimer = null;
    this.ws?.close();
  }
}

/// A frame's JSON object, or null for text that is not a JSON object.
function parseFrame(data: unknown): Record<string, unknown> | null {
  if (typeof data !== "string") return null;
  try {
    const value: unknown = JSON.parse(data);
    return typeof value === "object" && value !== null && !Array.isArray(value)
      ? (value as Record<string, unknown>)
      : null;
  } catch {
    return null;
  }
}
