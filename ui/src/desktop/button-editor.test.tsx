import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { appBaseName, appPickerOptions } from "./app-picker";
import type { Button } from "../shared/board-types";
import { ButtonEditor } from "./button-editor";
import { fakeBridge } from "../shell/test-bridge";

afterEach(() => vi.unstubAllGlobals());

const BUTTON: Button = { id: "b1", row: 1, col: 2, label: "メモ", icon: "star", color: "muted", action: null };

function renderEditor(button: Button = BUTTON) {
  const handlers = { onChange: vi.fn(), onTest: vi.fn(), onDelete: vi.fn(), onClose: vi.fn() };
  render(<ButtonEditor button={button} {...handlers} />);
  return handlers;
}

/// The editor fed back with its own changes, as the desktop screen does.
function Stateful({ initial, onChange }: { initial: Button; onChange: (b: Button) => void }) {
  const [button, setButton] = useState(initial);
  return (
    <ButtonEditor
      button={button}
      onChange={(next) => {
        onChange(next);
        setButton(next);
      }}
      onTest={() => {}}
      onDelete={() => {}}
      onClose={() => {}}
    />
  );
}

const card = (name: string) => screen.getByRole("button", { name: new RegExp(name) });
const test = () => screen.getByRole("button", { name: "試しに押す" });

describe("ButtonEditor", () => {
  it("offers nothing to run for a button without action until a kind is chosen", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<Stateful initial={BUTTON} onChange={onChange} />);
    expect(screen.queryAllByRole("button", { pressed: true })).toEqual([]); // no card marked
    expect(screen.getAllByRole("textbox")).toEqual([screen.getByLabelText("ラベル")]); // no action input
    expect(test()).toBeDisabled();
    await user.click(card("定型文"));
    expect(onChange).toHaveBeenLastCalledWith({ ...BUTTON, action: { type: "typeText", text: "" } });
    expect(card("定型文")).toHaveAttribute("aria-pressed", "true");
    expect(test()).toBeEnabled();
  });

  it.each<[string, Button, () => Promise<void> | void, Partial<Button>]>([
    ["typing a label, blanks kept", BUTTON, () => void fireEvent.change(screen.getByLabelText("ラベル"), { target: { value: "  " } }), { label: "  " }],
    ["choosing a colour", BUTTON, () => void fireEvent.click(screen.getByRole("radio", { name: "線" })), { color: "outline" }],
    ["switching the kind drops the old action", { ...BUTTON, action: { type: "typeText", text: "こんにちは" } }, () => void fireEvent.click(card("URL・ファイル")), { action: { type: "open", target: "" } }],
    ["typing an app name", { ...BUTTON, action: { type: "launchApp", app: "" } }, () => void fireEvent.change(screen.getByPlaceholderText("アプリ名（例：Slack）"), { target: { value: "Slack" } }), { action: { type: "launchApp", app: "Slack" } }],
    ["typing a target", { ...BUTTON, action: { type: "open", target: "" } }, () => void fireEvent.change(screen.getByPlaceholderText("https://… または C:\\Users\\…"), { target: { value: "~/Documents" } }), { action: { type: "open", target: "~/Documents" } }],
    ["typing a text, line breaks kept", { ...BUTTON, action: { type: "typeText", text: "" } }, () => void fireEvent.change(screen.getByPlaceholderText("入力する文字"), { target: { value: "a\nb" } }), { action: { type: "typeText", text: "a\nb" } }],
  ])("%s replaces only that field", async (_, button, edit, change) => {
    const { onChange } = renderEditor(button);
    await edit();
    expect(onChange).toHaveBeenCalledExactlyOnceWith({ ...button, ...change });
  });

  it("picks an icon from the picker and clears it again", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<Stateful initial={BUTTON} onChange={onChange} />);
    await user.click(screen.getByRole("button", { name: "アイコンを選ぶ" }));
    expect(screen.getByTitle("star")).toHaveAttribute("aria-pressed", "true");
    expect(screen.getAllByRole("button", { pressed: false }).filter((b) => b.title).length).toBe(52);
    await user.click(screen.getByTitle("rocket"));
    expect(onChange).toHaveBeenLastCalledWith({ ...BUTTON, icon: "rocket" });
    expect(screen.queryByTitle("star")).toBeNull(); // closed on the choice
    await user.click(screen.getByRole("button", { name: "アイコンを選ぶ" }));
    await user.click(screen.getByRole("button", { name: "アイコンなし" }));
    expect(onChange).toHaveBeenLastCalledWith({ ...BUTTON, icon: "" });
    expect(screen.getByRole("button", { name: "アイコンを選ぶ" })).toHaveTextContent("—");
  });

  it("ignores clicks on the marked card and the chosen colour", async () => {
    const user = userEvent.setup();
    const { onChange } = renderEditor({ ...BUTTON, color: "purple", action: { type: "hotkey", keys: ["k"] } });
    expect(screen.getByRole("radio", { name: "塗り" })).toHaveAttribute("aria-checked", "true"); // unknown shows as solid
    await user.click(screen.getByRole("radio", { name: "塗り" }));
    await user.click(card("ショートカット"));
    expect(onChange).not.toHaveBeenCalled();
  });

  it("records a key combination over the old one and clears it", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<Stateful initial={{ ...BUTTON, action: { type: "hotkey", keys: ["ctrl", "a"] } }} onChange={onChange} />);
    await user.click(screen.getByRole("button", { name: "Ctrl + A" }));
    expect(screen.queryByRole("button", { name: "クリア" })).toBeNull(); // hidden while listening
    fireEvent.keyDown(window, { code: "ShiftLeft", key: "Shift", shiftKey: true }); // a modifier alone: still listening
    fireEvent.keyDown(window, { code: "KeyK", key: "K", shiftKey: true, metaKey: true });
    expect(onChange).toHaveBeenCalledExactlyOnceWith({ ...BUTTON, action: { type: "hotkey", keys: ["shift", "cmd", "k"] } });
    await user.click(screen.getByRole("button", { name: "クリア" }));
    expect(onChange).toHaveBeenLastCalledWith({ ...BUTTON, action: { type: "hotkey", keys: [] } });
    expect(screen.getByRole("button", { name: "未設定" })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "クリア" })).toBeNull();
  });

  it("runs, deletes and closes with the button as shown", async () => {
    const user = userEvent.setup();
    const button = { ...BUTTON, action: { type: "open" as const, target: "https://example.com" } };
    const { onTest, onDelete, onClose } = renderEditor(button);
    await user.click(test());
    await user.click(screen.getByRole("button", { name: "削除" }));
    await user.click(screen.getByRole("button", { name: "閉じる" }));
    expect(onTest).toHaveBeenCalledExactlyOnceWith(button);
    expect(onDelete).toHaveBeenCalledExactlyOnceWith(button);
    expect(onClose).toHaveBeenCalledOnce();
  });
});

describe("app picker", () => {
  it.each([
    // [label before, answered path, label after]
    ["", "/Applications/Safari.app", "Safari"], // an empty label takes the base name
    ["Web", "/Applications/Safari.app", "Web"], // a label of the user's stays
    ["", "/Volumes/x/Tool.APP", "Tool"], // the extension in any capitals
    ["", "C:\\Tools\\code.exe", "code"], // backslash separators
  ])("label %j with %s becomes %j, the app its full path", async (label, path, expected) => {
    const bridge = fakeBridge({ "dialog.open": () => path });
    const button: Button = { ...BUTTON, label, action: { type: "launchApp", app: "" } };
    const { onChange } = renderEditor(button);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "選ぶ…" })));
    expect(bridge.argsOf("dialog.open")).toEqual([appPickerOptions(false)]);
    expect(onChange).toHaveBeenCalledExactlyOnceWith({ ...button, label: expected, action: { type: "launchApp", app: path } });
  });

  it.each([
    ["cancelled", () => null],
    ["failed", () => {
      throw "dialog unavailable";
    }],
  ])("changes nothing when the dialog is %s", async (_, answer) => {
    fakeBridge({ "dialog.open": answer });
    const { onChange } = renderEditor({ ...BUTTON, action: { type: "launchApp", app: "x" } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "選ぶ…" })));
    expect(onChange).not.toHaveBeenCalled();
  });

  it("asks with each platform's defaults", () => {
    expect(appPickerOptions(true)).toEqual({
      title: "アプリを選ぶ",
      defaultPath: "/Applications",
      filters: [{ name: "アプリ", extensions: ["app"] }],
    });
    expect(appPickerOptions(false)).toEqual({
      title: "アプリを選ぶ",
      defaultPath: "C:\\Program Files",
      filters: [{ name: "アプリ", extensions: ["exe", "lnk"] }],
    });
  });

  it.each([
    ["Safari.app", "Safari"], // no separator: the whole path
    ["/Applications/Safari.app/", ""], // a trailing separator leaves nothing
    ["/opt/tool.app.exe", "tool.app"], // only the final extension goes
    ["/usr/bin/slack", "slack"],
  ])("base name of %j is %j", (path, name) => {
    expect(appBaseName(path)).toBe(name);
  });
});
