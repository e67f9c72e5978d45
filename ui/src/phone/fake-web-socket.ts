// A WebSocket stand-in for tests: each instance records what the page sends, and the test plays
// the Mac's side (open, frames, the end of the connection).

import { vi } from "vitest";

type Listener = (event: { data?: unknown }) => void;

export class FakeWebSocket {
  static readonly CONNECTING = 0;
  static readonly OPEN = 1;
  static readonly CLOSING = 2;
  static readonly CLOSED = 3;

  /// Every socket created since `installFakeWebSocket`, oldest first.
  static instances: FakeWebSocket[] = [];

  readonly url: string;
  readyState = FakeWebSocket.CONNECTING;
  /// The texts sent by the page, in order.
  readonly sent: string[] = [];
  private readonly listeners = new Map<string, Set<Listener>>();

  constructor(url: string) {
    // As browsers do: an address that is no WebSocket URL throws a SyntaxError.
    const parsed = new URL(url);
    if (!/^wss?:$/.test(parsed.protocol) || parsed.hash !== "") throw new SyntaxError(`bad address ${url}`);
    this.url = url;
    FakeWebSocket.instances.push(this);
  }

  addEventListener(type: string, listener: Listener): void {
    if (!this.listeners.has(type)) this.listeners.set(type, new Set());
    this.listeners.get(type)!.add(listener);
  }

  removeEventListener(type: string, listener: Listener): void {
    this.listeners.get(type)?.delete(listener);
  }

  send(data: string): void {
    if (this.readyState === FakeWebSocket.CONNECTING) throw new Error("InvalidStateError: still connecting");
    if (this.readyState === FakeWebSocket.OPEN) this.sent.push(data);
  }

  /// The page's close: the close event follows once the Mac has answered (a microtask here).
  close(): void {
    if (this.readyState >= FakeWebSocket.CLOSING) return;
    this.readyState = FakeWebSocket.CLOSING;
    queueMicrotask(() => this.end());
  }

  /// The texts sent, parsed.
  sentMessages(): unknown[] {
    return this.sent.map((text) => JSON.parse(text));
  }

  // --- the Mac's side -------------------------------------------------------------------

  open(): void {
    this.readyState = FakeWebSocket.OPEN;
    this.emit("open", {});
  }

  /// Delivers a frame: an object is sent as its JSON text, a text as it is.
  receive(frame: unknown): void {
    if (this.readyState !== FakeWebSocket.OPEN) return;
    this.emit("message", { data: typeof frame === "string" ? frame : JSON.stringify(frame) });
  }

  /// The connection ends from the Mac's side, or fails before it opened.
  end(): void {
    if (this.readyState === FakeWebSocket.CLOSED) return;
    this.readyState = FakeWebSocket.CLOSED;
    this.emit("close", {});
  }

  private emit(type: string, event: { data?: unknown }): void {
    for (const listener of [...(this.listeners.get(type) ?? [])]) listener(event);
  }
}

/// Replaces the global WebSocket until `vi.unstubAllGlobals()`.
export function installFakeWebSocket(): typeof FakeWebSocket {
  FakeWebSocket.instances = [];
  vi.stubGlobal("WebSocket", FakeWebSocket);
  return FakeWebSocket;
}

/// The newest socket.
export function latestSocket(): FakeWebSocket {
  const socket = FakeWebSocket.instances.at(-1);
  if (socket === undefined) throw new Error("no socket was created");
  return socket;
}
