import { afterEach, describe, expect, it, vi } from "vitest";

import { backendApi, detectPlatform } from "./backend-api";
import { invoke } from "./bridge";
import { ask } from "./shell-dialog";
import { installDragRegion } from "./shell-window";

type Answer = { status: number; body: string } | Error;

/// Replaces fetch with a shell that gives `answer` and records each call.
function fakeShell(answer: Answer) {
  const fetchMock = vi.fn(async (_url: string, _init: RequestInit) => {
    if (answer instanceof Error) throw answer;
    return new Response(answer.body, { status: answer.status });
  });
  vi.stubGlobal("fetch", fetchMock);
  return fetchMock;
}

const calls = (fetchMock: ReturnType<typeof fakeShell>) =>
  fetchMock.mock.calls.map(([url, init]) => [url, init.method, JSON.parse(String(init.body))]);

afterEach(() => vi.unstubAllGlobals());

describe("invoke", () => {
  it.each([
    [{ status: 200, body: '{"rows":3}' }, { resolves: { rows: 3 } }],
    [{ status: 200, body: "null" }, { resolves: null }],
    [{ status: 500, body: '"PERMISSION: no access"' }, { rejects: "PERMISSION: no access" }], // the error text as it came
    [{ status: 404, body: '"command nope not found"' }, { rejects: "command nope not found" }],
    [{ status: 404, body: "<html>Not Found</html>" }, { rejects: "nope failed with HTTP status 404" }], // a plain web server
    [{ status: 200, body: "<html>" }, { rejects: "invalid answer from nope" }],
    [new TypeError("Failed to fetch"), { rejects: "Failed to fetch" }], // no shell at all
  ])("answer %o settles as %o", async (answer, outcome) => {
    fakeShell(answer);
    const call = invoke("nope");
    if ("resolves" in outcome) await expect(call).resolves.toEqual(outcome.resolves);
    else await expect(call).rejects.toBe(outcome.rejects);
  });

  it("posts the arguments as JSON to the command's path", async () => {
    const fetchMock = fakeShell({ status: 200, body: "null" });
    await invoke("save_config", { config: { version: 1 } });
    await invoke("platform");
    expect(calls(fetchMock)).toEqual([
      ["/__ipc/save_config", "POST", { config: { version: 1 } }],
      ["/__ipc/platform", "POST", {}],
    ]);
  });
});

describe("backendApi", () => {
  it("passes each method's arguments under the command's names", async () => {
    const fetchMock = fakeShell({ status: 200, body: "null" });
    await backendApi.setEditMode(true);
    await backendApi.run("btn-1");
    await backendApi.newPairingCode();
    expect(calls(fetchMock)).toEqual([
      ["/__ipc/set_edit_mode", "POST", { editing: true }],
      ["/__ipc/run_action", "POST", { buttonId: "btn-1" }],
      ["/__ipc/new_pairing_code", "POST", {}],
    ]);
  });

  it.each([
    [{ status: 200, body: '"anything"' }, { ok: true }], // the answer is dropped
    [{ status: 500, body: '"PERMISSION:accessibility"' }, { ok: false, error: "PERMISSION:accessibility" }],
    [new TypeError("Failed to fetch"), { ok: false, error: "Failed to fetch" }],
  ])("run with %o resolves %o", async (answer, result) => {
    fakeShell(answer);
    await expect(backendApi.run("x")).resolves.toStrictEqual(result);
  });

  it("rejects the other methods with the error text", async () => {
    fakeShell({ status: 500, body: '"書き込めません"' });
    await expect(backendApi.saveConfig({} as never)).rejects.toBe("書き込めません");
    await expect(backendApi.loadConfig()).rejects.toBe("書き込めません");
  });
});

describe("detectPlatform", () => {
  it.each([
    [{ status: 200, body: '"macos"' }, "macos"],
    [{ status: 200, body: '"ios"' }, "ios"],
    [{ status: 500, body: '"boom"' }, "web"],
    [new TypeError("Failed to fetch"), "web"],
  ])("answer %o gives %s", async (answer, platform) => {
    fakeShell(answer);
    await expect(detectPlatform()).resolves.toBe(platform);
  });
});

describe("ask", () => {
  it.each([
    ['"削除"', true],
    ['"やめる"', false],
    ["true", false], // only the confirm label counts
  ])("answer %s gives %s", async (body, confirmed) => {
    const fetchMock = fakeShell({ status: 200, body });
    const options = { title: "ページを削除", kind: "warning", okLabel: "削除", cancelLabel: "やめる" } as const;
    await expect(ask("消しますか？", options)).resolves.toBe(confirmed);
    expect(calls(fetchMock)).toEqual([["/__ipc/dialog.message", "POST", { message: "消しますか？", ...options }]]);
  });
});

describe("drag region", () => {
  it("drags from the region itself, zooms on a double click released in place, ignores children", async () => {
    const fetchMock = fakeShell({ status: 200, body: "null" });
    document.body.innerHTML = '<header data-drag-region="true"><button>tab</button></header>';
    const remove = installDragRegion();
    const header = document.querySelector("header")!;
    const press = (target: Element, init: MouseEventInit) =>
      target.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0, ...init }));
    const release = (target: Element, init: MouseEventInit) =>
      target.dispatchEvent(new MouseEvent("mouseup", { bubbles: true, button: 0, ...init }));

    press(header, { detail: 1 });
    press(header, { detail: 1, button: 2 }); // not the primary button
    press(header.querySelector("button")!, { detail: 1 }); // a child keeps its press
    press(header, { detail: 2, clientX: 5, clientY: 5 });
    release(header, { clientX: 5, clientY: 5 });
    press(header, { detail: 2, clientX: 5, clientY: 5 });
    release(header, { clientX: 9, clientY: 5 }); // released elsewhere: no zoom
    remove();
    press(header, { detail: 1 });
    await vi.waitFor(() => expect(fetchMock).toHaveBeenCalledTimes(2));
    expect(calls(fetchMock)).toEqual([
      ["/__ipc/window.start_dragging", "POST", { label: "main" }],
      ["/__ipc/window.internal_toggle_maximize", "POST", { label: "main" }],
    ]);
  });
});
