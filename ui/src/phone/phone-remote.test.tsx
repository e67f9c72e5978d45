import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { Config, Page } from "../shared/board-types";
import { FakeWebSocket, installFakeWebSocket, latestSocket } from "./fake-web-socket";
import { PhoneRemote } from "./phone-remote";
import { REMOTE_STORAGE_KEY } from "./saved-connection";

const button = (id: string, row: number, col: number, label: string) => ({
  id,
  row,
  col,
  label,
  icon: "",
  color: "solid",
  action: null,
});

function board({ pages, rows = 2, cols = 2, theme = "light" }: { pages?: Page[]; rows?: number; cols?: number; theme?: string } = {}): Config {
  return {
    version: 1,
    grid: { rows, cols },
    pages: pages ?? [
      { id: "p1", name: "ホーム", buttons: [button("copy", 0, 0, "コピー"), button("paste", 0, 1, "貼り付け")] },
      { id: "p2", name: "仕事", buttons: [button("mail", 0, 0, "メール")] },
    ],
    settings: { toggleHotkey: "", alwaysOnTop: true, theme, remote: { enabled: true, code: "123456" } },
  };
}

const STORED = JSON.stringify({ host: "192.168.0.10", code: "123456" });

const act0 = () => act(() => vi.advanceTimersByTimeAsync(0));
const connectButton = () => screen.getByRole("button", { name: "つなぐ" });
const fields = () => [screen.getByLabelText("Mac のアドレス"), screen.getByLabelText("ペアリングコード")] as HTMLInputElement[];

/// The Mac's side of the newest socket: open it and send a board.
async function macSends(config: Config) {
  await act(async () => {
    const socket = latestSocket();
    if (socket.readyState === FakeWebSocket.CONNECTING) socket.open();
    socket.receive({ config, type: "config" });
  });
}

async function macAnswers(buttonId: string, error: string | null) {
  await act(async () => latestSocket().receive({ buttonId, error, ok: error === null, type: "result" }));
}

/// The screen started with a stored connection and showing `config`.
async function showing(config = board()) {
  localStorage.setItem(REMOTE_STORAGE_KEY, STORED);
  const view = render(<PhoneRemote />);
  await macSends(config);
  return view;
}

const cells = () => [...document.querySelectorAll("[data-cell]")].map((cell) => cell.getAttribute("data-cell"));
const statusDot = () => document.querySelector("[data-status-dot]")?.getAttribute("data-status-dot");

let user: ReturnType<typeof userEvent.setup>;
const vibrate = vi.fn();

beforeEach(() => {
  vi.useFakeTimers();
  // Testing Library waits for a zero timer after each user event; it advances fake timers only
  // when it finds Jest's, so it is given that name.
  vi.stubGlobal("jest", { advanceTimersByTime: (ms: number) => vi.advanceTimersByTime(ms) });
  installFakeWebSocket();
  localStorage.clear();
  vi.stubGlobal("matchMedia", () => ({ matches: true, addEventListener() {}, removeEventListener() {} }));
  vibrate.mockClear();
  Object.defineProperty(navigator, "vibrate", { value: vibrate, configurable: true });
  user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  document.documentElement.classList.remove("dark");
});

describe("PhoneRemote connect form", () => {
  it("starts empty with nothing stored, and connects to nothing", () => {
    render(<PhoneRemote />);
    expect(screen.getByRole("heading", { name: "Vantorelle" })).toBeInTheDocument();
    expect(fields().map((f) => f.value)).toEqual(["", ""]);
    expect(connectButton()).toBeDisabled();
    expect(FakeWebSocket.instances).toEqual([]);
  });

  it.each([
    ["not JSON", "{host:"],
    ["another shape", JSON.stringify({ host: 1, code: "123456" })],
    ["a text", JSON.stringify("192.168.0.10")],
  ])("treats a stored value that is %s as none", (_, stored) => {
    localStorage.setItem(REMOTE_STORAGE_KEY, stored);
    render(<PhoneRemote />);
    expect(fields().map((f) => f.value)).toEqual(["", ""]);
    expect(FakeWebSocket.instances).toEqual([]);
  });

  it("keeps only the digits of the code, at most six, also when pasted", async () => {
    render(<PhoneRemote />);
    const code = fields()[1];
    await user.type(code, "1a2b3c4d5e6f7");
    expect(code.value).toBe("123456");
    await user.clear(code);
    await user.click(code);
    await user.paste("98-76 54 32");
    expect(code.value).toBe("987654");
  });

  it.each([
    ["   ", "123456", false],
    ["192.168.0.10", "12345", false],
    ["\u3000192.168.0.10 ", "123456", true],
  ])("with address %j and code %j can connect: %s", async (host, code, valid) => {
    render(<PhoneRemote />);
    fireEvent.change(fields()[0], { target: { value: host } });
    fireEvent.change(fields()[1], { target: { value: code } });
    expect(connectButton()).toHaveProperty("disabled", !valid);
  });

  it("stores the trimmed host with the code and waits for the board", async () => {
    render(<PhoneRemote />);
    await user.type(fields()[0], "  192.168.0.10  ");
    await user.type(fields()[1], "123456");
    await user.click(connectButton());
    expect(localStorage.getItem(REMOTE_STORAGE_KEY)).toBe('{"host":"192.168.0.10","code":"123456"}');
    expect(screen.getByText("Mac につないでいます…")).toBeInTheDocument();
    expect(latestSocket().url).toBe("ws://192.168.0.10:47321/ws");
    await macSends(board());
    expect(screen.getByText("接続中")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "コピー" })).toBeInTheDocument();
  });

  it("connects at once with a stored connection", () => {
    localStorage.setItem(REMOTE_STORAGE_KEY, STORED);
    render(<PhoneRemote />);
    expect(screen.queryByRole("button", { name: "つなぐ" })).toBeNull();
    expect(screen.getByText("Mac につないでいます…")).toBeInTheDocument();
    expect(FakeWebSocket.instances.map((s) => s.url)).toEqual(["ws://192.168.0.10:47321/ws"]);
  });

  it("brings back the pre-filled form with the Mac's text after a wrong code, and retries with a new client", async () => {
    localStorage.setItem(REMOTE_STORAGE_KEY, STORED);
    render(<PhoneRemote />);
    await act(async () => {
      latestSocket().open();
      latestSocket().receive({ message: "ペアリングコードが違います", type: "error" });
      latestSocket().end();
    });
    expect(screen.getByText("ペアリングコードが違います")).toBeInTheDocument();
    expect(fields().map((f) => f.value)).toEqual(["192.168.0.10", "123456"]);
    expect(localStorage.getItem(REMOTE_STORAGE_KEY)).toBe(STORED);
    await user.click(connectButton());
    expect(FakeWebSocket.instances).toHaveLength(2);
    await act(async () => latestSocket().open());
    expect(latestSocket().sent).toEqual(['{"type":"hello","code":"123456"}']);
  });

  it("shows an address that forms no WebSocket address as refused", async () => {
    render(<PhoneRemote />);
    await user.type(fields()[0], "192.168 .0.10");
    await user.type(fields()[1], "123456");
    await user.click(connectButton());
    expect(screen.getByText("アドレスの形が正しくありません")).toBeInTheDocument();
    expect(fields()[0].value).toBe("192.168 .0.10");
  });
});

describe("PhoneRemote board view", () => {
  it("replaces the board with the form when the Mac switches remote operation off", async () => {
    await showing();
    await act(async () => {
      latestSocket().receive({ config: board(), type: "config" });
      latestSocket().receive({ message: "Mac 側で「iPhone から操作」がオフになりました", type: "error" });
      latestSocket().end();
    });
    expect(screen.queryByRole("button", { name: "コピー" })).toBeNull();
    expect(screen.getByText("Mac 側で「iPhone から操作」がオフになりました")).toBeInTheDocument();
    expect(fields().map((f) => f.value)).toEqual(["192.168.0.10", "123456"]);
  });

  it("keeps the board with the hollow dot while reconnecting, and is connected again with the next board", async () => {
    await showing();
    expect(statusDot()).toBe("connected");
    await act(async () => latestSocket().end());
    expect(screen.getByText("つなぎ直しています…")).toBeInTheDocument();
    expect(statusDot()).toBe("waiting");
    await user.click(screen.getByRole("button", { name: "コピー" }));
    await act0();
    expect(screen.getByRole("alert")).toHaveTextContent("Mac につながっていません");
    await act(() => vi.advanceTimersByTimeAsync(2000));
    expect(FakeWebSocket.instances).toHaveLength(2);
    expect(screen.getByText("つなぎ直しています…")).toBeInTheDocument();
    await macSends(board());
    expect(screen.getByText("接続中")).toBeInTheDocument();
    expect(statusDot()).toBe("connected");
  });

  it("presses through the client of the moment, after a refusal and a new connect", async () => {
    await showing();
    await act(async () => {
      latestSocket().receive({ message: "ペアリングコードが違います", type: "error" });
      latestSocket().end();
    });
    await user.click(connectButton());
    // The board from before is shown at once, reconnecting.
    expect(screen.getByText("つなぎ直しています…")).toBeInTheDocument();
    await macSends(board());
    await user.click(screen.getByRole("button", { name: "コピー" }));
    expect(FakeWebSocket.instances[0].sentMessages()).not.toContainEqual({ type: "run", buttonId: "copy" });
    expect(latestSocket().sentMessages()).toContainEqual({ type: "run", buttonId: "copy" });
  });

  it.each([
    ["やめる", false],
    ["切断", true],
  ])("%s forgets the connection, also for the next start", async (name, withBoard) => {
    localStorage.setItem(REMOTE_STORAGE_KEY, STORED);
    const view = render(<PhoneRemote />);
    if (withBoard) await macSends(board());
    const socket = latestSocket();
    await user.click(screen.getByRole("button", { name }));
    await act0();
    expect(socket.readyState).toBe(FakeWebSocket.CLOSED);
    expect(localStorage.getItem(REMOTE_STORAGE_KEY)).toBeNull();
    expect(fields().map((f) => f.value)).toEqual(["", ""]);
    view.unmount();
    render(<PhoneRemote />);
    expect(fields().map((f) => f.value)).toEqual(["", ""]);
    expect(FakeWebSocket.instances).toHaveLength(1);
  });

  it("rewrites the permission prefix in the toast, and a successful press removes the toast", async () => {
    await showing();
    await user.click(screen.getByRole("button", { name: "コピー" }));
    expect(vibrate).toHaveBeenCalledWith(10);
    expect(latestSocket().sentMessages().at(-1)).toEqual({ type: "run", buttonId: "copy" });
    await macAnswers("copy", "PERMISSION: キー操作の許可がありません");
    expect(screen.getByRole("alert")).toHaveTextContent(/^Mac 側で許可が必要です：キー操作の許可がありません$/);
    expect(document.querySelector('[data-result="error"]')).not.toBeNull();
    await user.click(screen.getByRole("button", { name: "貼り付け" }));
    await macAnswers("paste", null);
    expect(screen.queryByRole("alert")).toBeNull();
    expect(document.querySelector('[data-result="ok"]')).not.toBeNull();
  });

  it("shows other error texts unchanged", async () => {
    await showing();
    await user.click(screen.getByRole("button", { name: "コピー" }));
    await macAnswers("copy", "PERMISSION:空白なし");
    expect(screen.getByRole("alert")).toHaveTextContent(/^PERMISSION:空白なし$/);
  });

  it("shows the last page when the shown one is deleted, with no tab marked until one is picked", async () => {
    const three = board().pages.concat({ id: "p3", name: "三", buttons: [button("x", 1, 1, "三つ目")] });
    await showing(board({ pages: three }));
    await user.click(screen.getByRole("tab", { name: "三" }));
    expect(screen.getByRole("button", { name: "三つ目" })).toBeInTheDocument();
    await macSends(board());
    expect(screen.getByRole("button", { name: "メール" })).toBeInTheDocument();
    expect(screen.getAllByRole("tab").map((tab) => tab.getAttribute("aria-selected"))).toEqual(["false", "false"]);
    await user.click(screen.getByRole("tab", { name: "ホーム" }));
    expect(screen.getByRole("tab", { name: "ホーム" })).toHaveAttribute("aria-selected", "true");
  });

  it("shows a board without pages as the header alone", async () => {
    await showing(board({ pages: [] }));
    expect(screen.getByText("接続中")).toBeInTheDocument();
    expect(cells()).toEqual([]);
    expect(screen.queryByRole("tablist")).toBeNull();
  });

  it.each([
    ["portrait, 3 x 5", 390, 844, 3, 5, ["0-0", "1-0", "2-0", "0-1"]],
    ["landscape, 3 x 5", 844, 390, 3, 5, ["0-0", "0-1", "0-2", "0-3"]],
    ["portrait, 3 x 3", 390, 844, 3, 3, ["0-0", "0-1", "0-2", "1-0"]],
  ])("in %s transposes only a wide board in portrait", async (_, width, height, rows, cols, firstCells) => {
    await showing(board({ rows, cols }));
    await act(async () => {
      Object.assign(window, { innerWidth: width, innerHeight: height });
      window.dispatchEvent(new Event("resize"));
    });
    expect(cells().slice(0, 4)).toEqual(firstCells);
  });

  it.each([
    ["dark", true],
    ["light", false],
    ["system", true],
  ])("follows the board's theme %j on a phone that prefers dark", async (theme, dark) => {
    await showing(board({ theme }));
    expect(document.documentElement.classList.contains("dark")).toBe(dark);
  });
});
