import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import type { Config } from "../shared/board-types";
import { SettingsDialog } from "./settings-dialog";
import { deferred, fakeBridge } from "../shell/test-bridge";

afterEach(() => vi.unstubAllGlobals());

beforeAll(() => {
  // jsdom lacks what the select primitive calls on open.
  Element.prototype.hasPointerCapture ??= () => false;
  Element.prototype.releasePointerCapture ??= () => {};
  Element.prototype.scrollIntoView ??= () => {};
});

const CONFIG: Config = {
  version: 1,
  grid: { rows: 3, cols: 5 },
  pages: [{ id: "p1", name: "ホーム", buttons: [{ id: "b", row: 2, col: 4, label: "", icon: "", color: "solid" }] }],
  settings: {
    toggleHotkey: "CommandOrControl+Shift+Space",
    alwaysOnTop: true,
    theme: "system",
    remote: { enabled: false, code: "042917" },
  },
};

const withSettings = (change: Partial<Config["settings"]>, config = CONFIG): Config => ({
  ...config,
  settings: { ...config.settings, ...change },
});

/// The dialog fed back with its own changes, as the desktop screen does.
function Screen({ initial, onChange, open = true }: { initial: Config; onChange: (c: Config) => void; open?: boolean }) {
  const [config, setConfig] = useState(initial);
  return (
    <SettingsDialog
      open={open}
      config={config}
      onChange={(next) => {
        onChange(next);
        setConfig(next);
      }}
      onOpenChange={() => {}}
    />
  );
}

function renderScreen(initial: Config = CONFIG, open = true) {
  const onChange = vi.fn();
  const view = render(<Screen initial={initial} onChange={onChange} open={open} />);
  return { onChange, rerender: (nextOpen: boolean) => view.rerender(<Screen initial={initial} onChange={onChange} open={nextOpen} />) };
}

const settle = () => act(async () => {});
const remoteSwitch = () => screen.getByRole("switch", { name: "iPhone から操作" });

async function choose(select: string, option: string) {
  fireEvent.keyDown(screen.getByRole("combobox", { name: select }), { key: "Enter" });
  fireEvent.click(await screen.findByRole("option", { name: option }));
}

describe("SettingsDialog", () => {
  it("shows its texts", () => {
    renderScreen(withSettings({ remote: { enabled: true, code: "042917" } }));
    for (const text of [
      "設定",
      "変更はすぐに保存されます。",
      "ボタンの数",
      "縦 × 横",
      "盤を出す / しまうキー",
      "いつも最前面に出す",
      "テーマ",
      "iPhone から操作",
      "同じ Wi-Fi の iPhone からこの盤を使えます",
      "この PC のアドレス",
      "ペアリングコード",
      "042917",
    ]) {
      expect(screen.getByText(text)).toBeInTheDocument();
    }
    expect(screen.getByRole("button", { name: "Ctrl + Shift + Space" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "閉じる" })).toBeInTheDocument();
  });

  it("changes the grid one dimension at a time and notes hidden buttons", async () => {
    const hidden = { ...CONFIG, pages: [{ ...CONFIG.pages[0], buttons: [{ ...CONFIG.pages[0].buttons[0], row: 4 }] }] };
    const { onChange } = renderScreen(hidden);
    expect(screen.getByText("はみ出したボタンは隠れるだけで、消えません。")).toBeInTheDocument();
    await choose("縦", "5");
    expect(onChange).toHaveBeenLastCalledWith({ ...hidden, grid: { rows: 5, cols: 5 } });
    expect(screen.getByText("縦 × 横")).toBeInTheDocument();
    await choose("横", "8");
    expect(onChange).toHaveBeenLastCalledWith({ ...hidden, grid: { rows: 5, cols: 8 } });
  });

  it("shows a stored size outside the choices as an empty field", async () => {
    const { onChange } = renderScreen({ ...CONFIG, grid: { rows: 3, cols: 1 } });
    expect(screen.getByRole("combobox", { name: "横" })).toHaveTextContent(/^$/);
    expect(screen.getByRole("combobox", { name: "縦" })).toHaveTextContent("3");
    await choose("横", "2");
    expect(onChange).toHaveBeenLastCalledWith({ ...CONFIG, grid: { rows: 3, cols: 2 } });
  });

  it("records the toggle hotkey only with a modifier, and clears it", async () => {
    const user = userEvent.setup();
    const { onChange } = renderScreen(withSettings({ toggleHotkey: "" }));
    expect(screen.queryByRole("button", { name: "クリア" })).toBeNull();
    await user.click(screen.getByRole("button", { name: "未設定" }));
    fireEvent.keyDown(window, { code: "KeyK", key: "k" }); // no modifier: still waiting
    expect(onChange).not.toHaveBeenCalled();
    fireEvent.keyDown(window, { code: "KeyK", key: "K", ctrlKey: true, shiftKey: true });
    expect(onChange).toHaveBeenLastCalledWith(withSettings({ toggleHotkey: "CommandOrControl+Shift+KeyK" }));
    await user.click(screen.getByRole("button", { name: "クリア" }));
    expect(onChange).toHaveBeenLastCalledWith(withSettings({ toggleHotkey: "" }));
    expect(screen.getByRole("button", { name: "未設定" })).toBeInTheDocument();
  });

  it("ends recording on Escape and stays open", async () => {
    const user = userEvent.setup();
    const onOpenChange = vi.fn();
    render(<SettingsDialog open config={CONFIG} onChange={() => {}} onOpenChange={onOpenChange} />);
    await user.click(screen.getByRole("button", { name: "Ctrl + Shift + Space" }));
    await user.keyboard("{Escape}");
    expect(screen.getByRole("button", { name: "Ctrl + Shift + Space" })).toBeInTheDocument();
    expect(onOpenChange).not.toHaveBeenCalled();
    await user.keyboard("{Escape}"); // not recording: the dialog asks to close
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it("switches always on top and the theme, keeping the other settings", async () => {
    const user = userEvent.setup();
    const { onChange } = renderScreen();
    await user.click(screen.getByRole("switch", { name: "いつも最前面に出す" }));
    expect(onChange).toHaveBeenLastCalledWith(withSettings({ alwaysOnTop: false }));
    await user.click(screen.getByRole("radio", { name: "自動" })); // already on: nothing
    expect(onChange).toHaveBeenCalledTimes(1);
    await user.click(screen.getByRole("radio", { name: "ダーク" }));
    expect(onChange).toHaveBeenLastCalledWith(withSettings({ alwaysOnTop: false, theme: "dark" }));
  });

  it("ties each title and description to its control", async () => {
    const user = userEvent.setup();
    const { onChange } = renderScreen(withSettings({ remote: { enabled: true, code: "042917" } }));
    const grid = screen.getByRole("group", { name: "ボタンの数" });
    expect(grid).toHaveAccessibleDescription("縦 × 横");
    expect(grid).toContainElement(screen.getByRole("combobox", { name: "縦" }));
    expect(screen.getByRole("group", { name: "盤を出す / しまうキー" })).toContainElement(
      screen.getByRole("button", { name: "Ctrl + Shift + Space" }),
    );
    expect(screen.getByRole("radiogroup", { name: "テーマ" })).toContainElement(screen.getByRole("radio", { name: "ダーク" }));
    expect(screen.getByRole("switch", { name: "iPhone から操作" })).toHaveAccessibleDescription(
      "同じ Wi-Fi の iPhone からこの盤を使えます",
    );
    // A title is the switch's label: clicking it switches.
    await user.click(screen.getByText("いつも最前面に出す"));
    expect(onChange).toHaveBeenLastCalledWith(withSettings({ alwaysOnTop: false, remote: { enabled: true, code: "042917" } }));
    await user.click(screen.getByText("iPhone から操作"));
    expect(screen.getByRole("switch", { name: "iPhone から操作" })).not.toBeChecked();
  });

  it("shows no theme on for a stored theme it does not know", () => {
    renderScreen(withSettings({ theme: "sepia" }));
    expect(screen.queryAllByRole("radio", { checked: true })).toEqual([]);
  });
});

describe("remote operation", () => {
  const ON = withSettings({ remote: { enabled: true, code: "042917" } });
  const address = () => screen.getByText("この PC のアドレス").nextElementSibling;

  it.each<[string, () => unknown, string]>([
    ["two interfaces", () => ({ addresses: ["10.0.0.5", "192.168.1.2"], port: 47321 }), "10.0.0.5 / 192.168.1.2"],
    ["no network", () => ({ addresses: [], port: 47321 }), "Wi-Fi に接続してください"],
    ["a failed question", () => {
      throw "interfaces unreadable";
    }, "Wi-Fi に接続してください"],
  ])("asks on opening with remote on and shows %s", async (_, answer, shown) => {
    const bridge = fakeBridge({ remote_info: answer });
    renderScreen(ON);
    await settle();
    expect(bridge.argsOf("remote_info")).toEqual([{}]);
    expect(address()).toHaveTextContent(shown);
  });

  it("asks when switched on while open, and at no other time", async () => {
    const user = userEvent.setup();
    const bridge = fakeBridge({ remote_info: () => ({ addresses: ["192.168.1.2"], port: 47321 }) });
    const { onChange, rerender } = renderScreen(CONFIG, false);
    rerender(true); // opened with remote off
    await settle();
    expect(bridge.argsOf("remote_info")).toHaveLength(0);
    await user.click(remoteSwitch());
    await settle();
    expect(bridge.argsOf("remote_info")).toHaveLength(1);
    expect(address()).toHaveTextContent("192.168.1.2");
    await user.click(remoteSwitch()); // off: the box goes, the code stays
    expect(onChange).toHaveBeenLastCalledWith(withSettings({ remote: { enabled: false, code: "042917" } }));
    expect(screen.queryByText("ペアリングコード")).toBeNull();
    await user.click(remoteSwitch());
    await settle();
    expect(screen.getByText("042917")).toBeInTheDocument();
    expect(bridge.argsOf("remote_info")).toHaveLength(2);
    await user.click(screen.getByRole("switch", { name: "いつも最前面に出す" }));
    await settle();
    expect(bridge.argsOf("remote_info")).toHaveLength(2);
  });

  it("keeps an answer that arrives after closing, and shows the last one while asking again", async () => {
    const first = deferred<unknown>();
    const bridge = fakeBridge({ remote_info: () => first.promise });
    const { rerender } = renderScreen(ON);
    rerender(false);
    await act(async () => first.resolve({ addresses: ["10.1.1.1"], port: 47321 }));
    const second = deferred<unknown>();
    bridge.handle({ remote_info: () => second.promise });
    rerender(true);
    await settle();
    expect(bridge.argsOf("remote_info")).toHaveLength(2);
    expect(address()).toHaveTextContent("10.1.1.1");
    await act(async () => second.resolve({ addresses: ["10.2.2.2"], port: 47321 }));
    expect(address()).toHaveTextContent("10.2.2.2");
  });

  it("writes a new pairing code into the board as it stands when it arrives", async () => {
    const user = userEvent.setup();
    const code = deferred<unknown>();
    fakeBridge({ remote_info: () => ({ addresses: [], port: 47321 }), new_pairing_code: () => code.promise });
    const { onChange } = renderScreen(ON);
    await user.click(screen.getByRole("button", { name: "コードを作り直す" }));
    await user.click(screen.getByRole("switch", { name: "いつも最前面に出す" })); // a change while waiting
    await act(async () => code.resolve("000123"));
    expect(onChange).toHaveBeenLastCalledWith(withSettings({ alwaysOnTop: false, remote: { enabled: true, code: "000123" } }));
    expect(screen.getByText("000123")).toBeInTheDocument();
  });

  it("changes nothing when a new code cannot be had", async () => {
    const user = userEvent.setup();
    fakeBridge({ remote_info: () => ({ addresses: [], port: 47321 }), new_pairing_code: () => {
      throw "no randomness";
    } });
    const { onChange } = renderScreen(ON);
    await user.click(screen.getByRole("button", { name: "コードを作り直す" }));
    await settle();
    expect(onChange).not.toHaveBeenCalled();
    expect(screen.getByText("042917")).toBeInTheDocument();
  });
});
