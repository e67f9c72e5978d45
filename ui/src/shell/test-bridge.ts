// A fake shell for component tests: answers `/__ipc/<name>` calls from handlers and records them.

import { vi } from "vitest";

/// Answers one call; a thrown text becomes the call's error text.
export type Handler = (args: Record<string, unknown>) => unknown;

export interface FakeBridge {
  /// Every call in order, with its parsed arguments.
  calls: Array<{ name: string; args: Record<string, unknown> }>;
  /// The arguments of each call of `name`, in order.
  argsOf: (name: string) => Array<Record<string, unknown>>;
  /// Replaces or adds handlers.
  handle: (handlers: Record<string, Handler>) => void;
}

/// Replaces fetch until `vi.unstubAllGlobals()`. Unknown names fail as the shell's do.
export function fakeBridge(handlers: Record<string, Handler> = {}): FakeBridge {
  const table = { ...handlers };
  const calls: FakeBridge["calls"] = [];
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    const name = url.replace(/^\/__ipc\//, "");
    const args = JSON.parse(String(init.body)) as Record<string, unknown>;
    calls.push({ name, args });
    const answer = (status: number, value: unknown) => ({ status, text: async () => JSON.stringify(value ?? null) });
    const handler = table[name];
    if (handler === undefined) return answer(404, `command ${name} not found`);
    try {
      return answer(200, await handler(args));
    } catch (error) {
      return answer(500, String(error));
    }
  });
  return {
    calls,
    argsOf: (name) => calls.filter((call) => call.name === name).map((call) => call.args),
    handle: (more) => Object.assign(table, more),
  };
}

/// A promise with its settle functions, for answers the test releases itself.
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
