import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { Button, Config } from "../shared/board-types";
import { DesktopBoard } from "./desktop-board";
import { deferred, fakeBridge, type Handler } from "../shell/test-bridge";

const COPY: Button = { id: "b1", row: 0, col: 0, label: "コピー", icon: "copy", color: "solid", action: { type: "hotkey", keys: ["cmd", "c"] } };
const NOTE: Button = { id: "b2", row: 0, col: 1, label: "メモ", icon: "", color: "muted", action: { type: "typeText", text: "よろしく" } };

const BOARD: Config = {
  version: 1,
  grid: { rows: 2, cols: 3 },
  pages: [
    { id: "p1", name: "ホーム", buttons: [COPY, NOTE] },
    { id: "p2", name: "仕事", buttons: [] },
  ],
  settings: { toggleHotkey: "", alwaysOnTop: true, theme: "light", remote: { enabled: false, code: "123456" } },
};

beforeEach(() => {
  vi.useFakeTimers();
  // jsdom has no media queries: a system set to light colours.
  vi.stubGlobal("matchMedia", () => ({ matches: false, addEventListener() {}, removeEventListener() {} }));
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

/// Lets `ms` of fake time pass, with every answer and render it brings.
const advance = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));

async function renderBoard(handlers: Record<string, Handler> = {}, board: Config = BOARD) {
  const bridge = fakeBridge({
    load_config: () => board,
    save_config: () => null,
    run_action: () => null,
    set_edit_mode: () => null,
    "window.inner_size": () => ({ width: 560, height: 380 }),
    "window.scale_factor": () => 1,
    "window.set_size": () => null,
    ...handlers,
  });
  const view = render(<DesktopBoard />);
  await advance();
  return { bridge, cell: (key: string) => view.container.querySelector(`[data-cell="${key}"]`) as HTMLElement };
}

const saves = (bridge: { argsOf: (name: string) => Array<Record<string, unknown>> }) =>
  bridge.argsOf("save_config").map((args) => args.config as Config);
const click = async (element: HTMLElement) => {
  fireEvent.click(element);
  await advance();
};
const button = (name: string) => screen.getByRole("button", { name });
const enterEditMode = () => click(button("編集する"));

describe("loading", () => {
  it("shows the loading text, then the board", async () => {
    const load = deferred<unknown>();
    fakeBridge({ load_config: () => load.promise });
    render(<DesktopBoard />);
    await advance();
    expect(screen.getByText("読み込み中…")).toBeInTheDocument();
    await act(async () => load.resolve(BOARD));
    expect(screen.getByRole("button", { name: /コピー/ })).toBeInTheDocument();
    expect(button("編集する")).toBeInTheDocument();
  });

  it("shows the failure's text and nothing else", async () => {
    fakeBridge({ load_config: () => {
      throw "設定を読めません";
    } });
    render(<DesktopBoard />);
    await advance();
    expect(document.body).toHaveTextContent(/^設定を読めません$/);
    expect(screen.queryByRole("button")).toBeNull();
  });
});

describe("saving", () => {
  it("saves the last of a burst of changes once, 300 ms after it", async () => {
    const { bridge, cell } = await renderBoard();
    await enterEditMode();
    await click(cell("0-0"));
    const label = screen.getByLabelText("ラベル");
    for (const text of ["a", "ab", "abc"]) {
      fireEvent.change(label, { target: { value: text } });
      await advance(100);
    }
    expect(cell("0-0")).toHaveTextContent("abc"); // the grid shows the change at once
    await advance(199);
    expect(saves(bridge)).toEqual([]);
    await advance(1);
    const home = { ...BOARD.pages[0], buttons: [{ ...COPY, label: "abc" }, NOTE] };
    expect(saves(bridge)).toEqual([{ ...BOARD, pages: [home, BOARD.pages[1]] }]);
    await advance(1000);
    expect(saves(bridge)).toHaveLength(1);
  });

  it("reports a failed save and saves both changes with the next one", async () => {
    const { bridge, cell } = await renderBoard({ save_config: () => {
      throw "ディスクがいっぱいです";
    } });
    await enterEditMode();
    await click(cell("0-0"));
    fireEvent.change(screen.getByLabelText("ラベル"), { target: { value: "一" } });
    await advance(300);
    expect(screen.getByRole("alert")).toHaveTextContent("保存できませんでした：ディスクがいっぱいです");

    bridge.handle({ save_config: () => null });
    fireEvent.click(screen.getByRole("radio", { name: "線" }));
    await advance(300);
    expect(saves(bridge)[1].pages[0].buttons[0]).toEqual({ ...COPY, label: "一", color: "outline" });
    expect(screen.getByRole("alert")).toBeInTheDocument(); // a good save hides nothing

    await click(button("完了"));
    await click(cell("0-0"));
    await advance();
    expect(screen.queryByRole("alert")).toBeNull(); // a good press does
  });
});

describe("presses", () => {
  it("marks a good press and shows a failure's text", async () => {
    const { bridge, cell } = await renderBoard({ run_action: ({ buttonId }) => {
      if (buttonId === "b2") throw "クリップボードに書けません";
      return null;
    } });
    await click(cell("0-0"));
    expect(bridge.argsOf("run_action")).toEqual([{ buttonId: "b1" }]);
    expect(cell("0-0").querySelector("[data-result]")).toHaveAttribute("data-result", "ok");
    await click(cell("0-1"));
    expect(cell("0-1").querySelector("[data-result]")).toHaveAttribute("data-result", "error");
    expect(screen.getByRole("alert")).toHaveTextContent("クリップボードに書けません");
  });

  it("offers the Accessibility settings for a refused key press", async () => {
    const { bridge, cell } = await renderBoard({
      run_action: () => {
        throw "PERMISSION: キー操作の許可がありません";
      },
      open_accessibility_settings: () => {
        throw "open failed";
      },
    });
    await click(cell("0-0"));
    const alert = screen.getByRole("alert");
    expect(alert).toHaveTextContent("キー操作を送るには、Mac の「アクセシビリティ」で Vantorelle を許可してください。");
    expect(alert).not.toHaveTextContent("許可がありません");
    await click(within(alert).getByRole("button", { name: "設定を開く" }));
    expect(bridge.argsOf("open_accessibility_settings")).toEqual([{}]);
    expect(screen.getByRole("alert")).toBeInTheDocument(); // its failure is ignored

    bridge.handle({ run_action: () => null });
    await click(cell("0-0"));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("test press saves at once, then presses; a failed save stops it", async () => {
    const { bridge, cell } = await renderBoard();
    await enterEditMode();
    await click(cell("0-1"));
    fireEvent.change(screen.getByLabelText("ラベル"), { target: { value: "新" } });
    await click(button("試しに押す"));
    expect(bridge.calls.map((call) => call.name).slice(-2)).toEqual(["save_config", "run_action"]);
    expect(saves(bridge)[0].pages[0].buttons[1].label).toBe("新");
    await advance(1000);
    expect(saves(bridge)).toHaveLength(1); // the pending save was the same board

    bridge.handle({ save_config: () => {
      throw "書けません";
    } });
    fireEvent.change(screen.getByLabelText("ラベル"), { target: { value: "新2" } });
    await click(button("試しに押す"));
    await advance(1000);
    expect(bridge.argsOf("run_action")).toHaveLength(1);
    expect(saves(bridge)).toHaveLength(2); // and nothing saved after it
    expect(screen.queryByRole("alert")).toBeNull();
    expect(cell("0-1").querySelector("[data-result]")).toBeNull();
  });
});

describe("edit mode window size", () => {
  it.each([
    // [physical inner size, scale factor, size in edit mode]
    [{ width: 1120, height: 760 }, 2, { width: 860, height: 560 }], // a Retina window of 560 x 380
    [{ width: 560, height: 700 }, 1, { width: 860, height: 700 }], // tall enough: only wider
    [{ width: 601, height: 401 }, 2, { width: 600.5, height: 560 }], // fractions kept
  ])("%o at %d is set to %o, and restored on leaving", async (inner, factor, edit) => {
    const { bridge } = await renderBoard({ "window.inner_size": () => inner, "window.scale_factor": () => factor });
    await enterEditMode();
    expect(bridge.argsOf("set_edit_mode")).toEqual([{ editing: true }]);
    expect(bridge.argsOf("window.set_size")).toEqual([{ label: "main", ...edit }]);
    await click(button("完了"));
    expect(bridge.argsOf("set_edit_mode")).toEqual([{ editing: true }, { editing: false }]);
    expect(bridge.argsOf("window.set_size")[1]).toEqual({ label: "main", width: inner.width / factor, height: inner.height / factor });
  });

  it("undoes a resize made in edit mode and resizes even when edit mode cannot be set", async () => {
    const { bridge } = await renderBoard({ set_edit_mode: () => {
      throw "ウインドウがありません";
    } });
    await enterEditMode();
    expect(screen.getByText("ボタンを選ぶと設定できます。＋ で追加、ドラッグで並べ替え。")).toBeInTheDocument();
    bridge.handle({ "window.inner_size": () => ({ width: 1000, height: 900 }) });
    await click(button("完了"));
    expect(bridge.argsOf("window.set_size")).toEqual([
      { label: "main", width: 860, height: 560 },
      { label: "main", width: 560, height: 380 },
    ]);
    expect(button("編集する")).toBeInTheDocument();
  });
});

describe("edit mode switches in quick succession", () => {
  /// A window that keeps the size it was last given, and a core whose answers to
  /// `set_edit_mode` take `enterMs` and `leaveMs`.
  function slowCore(enterMs: number, leaveMs: number) {
    const window = { width: 560, height: 380 };
    const after = (ms: number) => new Promise((done) => setTimeout(() => done(null), ms));
    return {
      window,
      handlers: {
        set_edit_mode: ({ editing }: Record<string, unknown>) => after(editing ? enterMs : leaveMs),
        "window.inner_size": () => ({ ...window }),
        "window.set_size": ({ width, height }: Record<string, unknown>) => {
          Object.assign(window, { width, height });
          return null;
        },
      },
    };
  }

  it.each([
    // [enter answers in, leave answers in, clicks: ms after the previous one]
    [150, 5, [0, 120]], // left before the slow entry answered
    [5, 150, [0, 50, 120, 10]], // entered again before the slow leave answered
  ])("enter in %d ms, leave in %d ms, clicks %o: the window ends at its old size", async (enterMs, leaveMs, gaps) => {
    const core = slowCore(enterMs, leaveMs);
    const { bridge } = await renderBoard(core.handlers);
    for (const gap of gaps) {
      await advance(gap);
      fireEvent.click(screen.getByRole("button", { name: /^(編集する|完了)$/ }));
    }
    await advance(1000);
    expect(bridge.argsOf("set_edit_mode").map((args) => args.editing)).toEqual(gaps.map((_, i) => i % 2 === 0));
    expect(core.window).toEqual({ width: 560, height: 380 });

    // Every later round widens from, and restores to, the size from before edit mode.
    for (let round = 0; round < 2; round++) {
      await enterEditMode();
      await advance(1000);
      expect(core.window).toEqual({ width: 860, height: 560 });
      await click(button("完了"));
      await advance(1000);
      expect(core.window).toEqual({ width: 560, height: 380 });
    }
  });

  it("keeps the window widened when a leave is overtaken by an entry", async () => {
    const core = slowCore(5, 150);
    await renderBoard(core.handlers);
    await enterEditMode();
    await advance(100);
    fireEvent.click(button("完了"));
    await advance(50);
    fireEvent.click(button("編集する"));
    await advance(1000);
    expect(button("完了")).toBeInTheDocument();
    expect(core.window).toEqual({ width: 860, height: 560 });
  });
});

describe("editing buttons", () => {
  it("creates a button on an empty cell and opens it", async () => {
    const { bridge, cell } = await renderBoard();
    await enterEditMode();
    await click(cell("1-2"));
    expect(screen.getByText("ボタンの設定")).toBeInTheDocument();
    await advance(300);
    const created = saves(bridge)[0].pages[0].buttons[2];
    expect(created).toEqual({ id: expect.stringMatching(/^btn-[0-9a-z]+-[0-9a-z]{0,5}$/), row: 1, col: 2, label: "", icon: "", color: "solid", action: null });
    expect(cell("1-2")).toHaveClass("ring-2"); // selected
  });

  it.each([
    // [dragged id, target cell, buttons after]
    ["b1", "1-1", [{ ...COPY, row: 1, col: 1 }, NOTE]], // onto an empty cell: moved
    ["b1", "0-1", [{ ...COPY, col: 1 }, { ...NOTE, col: 0 }]], // onto another button: swapped, order kept
    ["elsewhere", "1-1", [COPY, NOTE]], // no such button: unchanged, still saved
  ])("dropping %s on %s", async (id, target, buttons) => {
    const { bridge, cell } = await renderBoard();
    await enterEditMode();
    fireEvent.drop(cell(target), { dataTransfer: { getData: () => id } });
    await advance(300);
    expect(saves(bridge)).toEqual([{ ...BOARD, pages: [{ ...BOARD.pages[0], buttons }, BOARD.pages[1]] }]);
  });

  it("deletes a button without a question and closes the editor", async () => {
    const { bridge, cell } = await renderBoard();
    await enterEditMode();
    await click(cell("0-0"));
    await click(button("削除"));
    expect(screen.queryByText("ボタンの設定")).toBeNull();
    expect(bridge.argsOf("dialog.message")).toEqual([]);
    await advance(300);
    expect(saves(bridge)[0].pages[0].buttons).toEqual([NOTE]);
  });

  it.each([
    // [cell opened, control pressed, cell focused after]
    ["0-0", "閉じる", "0-0"],
    ["0-1", "削除", "0-1"], // now an empty cell
  ])("opening %s and pressing %s gives the focus back to the grid", async (opened, control, focused) => {
    const { cell } = await renderBoard();
    await enterEditMode();
    await click(cell(opened));
    button(control).focus();
    await click(button(control));
    expect(screen.queryByText("ボタンの設定")).toBeNull();
    expect(document.activeElement).toBe(cell(focused));
  });

  it("opens the settings only in edit mode; their changes go to the board", async () => {
    const { bridge } = await renderBoard();
    expect(screen.queryByRole("button", { name: "設定" })).toBeNull();
    await enterEditMode();
    await click(button("設定"));
    expect(screen.getByRole("dialog", { name: "設定" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("radio", { name: "ダーク" }));
    await advance();
    expect(document.documentElement).toHaveClass("dark");
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    await advance(300);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(saves(bridge)).toEqual([{ ...BOARD, settings: { ...BOARD.settings, theme: "dark" } }]);
  });
});

describe("pages", () => {
  const pages = (count: number, buttonsOf: (i: number) => Button[] = () => []): Config => ({
    ...BOARD,
    pages: Array.from({ length: count }, (_, i) => ({ id: `p${i}`, name: `P${i}`, buttons: buttonsOf(i) })),
  });
  const selectedTab = () => screen.getByRole("tab", { selected: true });

  it("adds a page named after the new count and shows it; renames it", async () => {
    const { bridge } = await renderBoard({}, pages(3));
    await enterEditMode();
    await click(button("ページを追加"));
    expect(selectedTab()).toHaveTextContent("ページ 4");
    fireEvent.doubleClick(selectedTab());
    const field = screen.getByRole("textbox");
    fireEvent.change(field, { target: { value: " 音楽 " } });
    fireEvent.blur(field);
    await advance(300);
    const saved = saves(bridge);
    expect(saved).toHaveLength(1);
    expect(saved[0].pages.map((p) => p.name)).toEqual(["P0", "P1", "P2", "音楽"]);
    expect(saved[0].pages[3]).toEqual({ id: expect.stringMatching(/^page-[0-9a-z]+-[0-9a-z]{0,5}$/), name: "音楽", buttons: [] });
  });

  // Five buttons, three of them outside the 2 x 3 grid.
  const five = [0, 1, 2, 3, 4].map((i) => ({ ...NOTE, id: `n${i}`, row: i, col: 0 }));

  it.each([
    // [index shown, its number of buttons, dialog answer, question, names left, tab shown]
    [2, 0, undefined, undefined, ["P0", "P1"], "P1"], // no buttons: no question
    [0, 0, undefined, undefined, ["P1", "P2"], "P1"], // the first page: the new first is shown
    [1, 5, "やめる", "「P1」とボタン 5 個を削除しますか？", ["P0", "P1", "P2"], "P1"],
    [1, 5, "削除", "「P1」とボタン 5 個を削除しますか？", ["P0", "P2"], "P0"],
    [1, 5, new Error("no dialog"), "「P1」とボタン 5 個を削除しますか？", ["P0", "P1", "P2"], "P1"], // cannot ask: kept
  ])("deleting page %d with %d buttons, answered %s", async (index, count, answer, question, left, shown) => {
    const buttons = five.slice(0, count);
    const { bridge } = await renderBoard(
      { "dialog.message": () => {
        if (answer instanceof Error) throw answer.message;
        return answer;
      } },
      pages(3, (i) => (i === index ? buttons : [])),
    );
    await enterEditMode();
    await click(screen.getByRole("tab", { name: `P${index}` }));
    await click(button("ページを削除"));
    const asked = bridge.argsOf("dialog.message");
    expect(asked).toEqual(question === undefined ? [] : [{ message: question, title: "ページを削除", kind: "warning", okLabel: "削除", cancelLabel: "やめる" }]);
    expect(screen.getAllByRole("tab").map((tab) => tab.textContent)).toEqual(left);
    expect(selectedTab()).toHaveTextContent(shown);
    await advance(300);
    expect(saves(bridge).map((c) => c.pages.map((p) => p.name))).toEqual(left.length < 3 ? [left] : []);
  });
});
