import { describe, expect, it } from "vitest";

import {
  captureButtonKeys,
  captureToggleHotkey,
  formatButtonKeys,
  formatToggleHotkey,
  keyNameFromCode,
  type KeyEventLike,
} from "./key-names";

const NONE = { ctrlKey: false, altKey: false, shiftKey: false, metaKey: false };
const key = (code: string, held: Partial<KeyEventLike> = {}): KeyEventLike => ({ code, ...NONE, ...held });

describe("keyNameFromCode", () => {
  it.each([
    ["KeyA", "a"], // letters by position, whatever the layout types
    ["Digit7", "7"],
    ["F1", "f1"],
    ["F12", "f12"],
    ["F13", null], // beyond F12 the core has no key code
    ["Enter", "return"],
    ["NumpadEnter", "return"],
    ["Backspace", "delete"],
    ["Delete", "forwarddelete"],
    ["Backslash", "\\"],
    ["Quote", "'"],
    ["Backquote", "`"],
    ["Numpad1", null], // keypad digits are not taken
    ["IntlYen", null], // JIS keys
    ["IntlRo", null],
    ["ShiftLeft", null], // a modifier alone
    ["CapsLock", null],
    ["toString", null], // no inherited property names
  ])("%s gives %s", (code, name) => {
    expect(keyNameFromCode(code)).toBe(name);
  });
});

describe("captureButtonKeys", () => {
  it.each([
    [key("KeyK", { metaKey: true, shiftKey: true }), ["shift", "cmd", "k"]],
    [key("KeyK"), ["k"]], // no modifier is still a combination
    [key("Escape", { shiftKey: true }), ["shift", "escape"]],
    [key("Tab"), ["tab"]],
    [key("NumpadEnter"), ["return"]],
    [key("KeyA", { ctrlKey: true, altKey: true, shiftKey: true, metaKey: true }), ["ctrl", "option", "shift", "cmd", "a"]],
    [key("ShiftLeft", { shiftKey: true }), null], // modifier pressed alone
    [key("F13", { metaKey: true }), null],
  ])("%o gives %o", (event, keys) => {
    expect(captureButtonKeys(event)).toEqual(keys);
  });
});

describe("captureToggleHotkey", () => {
  it.each([
    [true, key("KeyK", { metaKey: true, shiftKey: true }), "CommandOrControl+Shift+KeyK"],
    [true, key("Space", { ctrlKey: true, altKey: true }), "Control+Alt+Space"],
    [false, key("KeyK", { ctrlKey: true, shiftKey: true }), "CommandOrControl+Shift+KeyK"], // Control is the PC's main modifier
    [false, key("KeyK", { metaKey: true, altKey: true }), "Super+Alt+KeyK"],
    [true, key("Escape", { shiftKey: true }), "Shift+Escape"],
    [true, key("NumpadEnter", { metaKey: true }), "CommandOrControl+NumpadEnter"], // the code as it stands
    [true, key("KeyK"), null], // a hotkey needs a modifier
    [true, key("Numpad1", { metaKey: true }), null],
    [true, key("IntlRo", { metaKey: true }), null],
  ])("mac %s, %o gives %s", (mac, event, text) => {
    expect(captureToggleHotkey(event, mac)).toBe(text);
  });
});

describe("formatButtonKeys", () => {
  it.each([
    [[], "未設定", "未設定"],
    [["shift", "cmd", "k"], "⇧ ⌘ K", "Shift + Win + K"],
    [["k", "cmd", "shift"], "⇧ ⌘ K", "Shift + Win + K"], // modifiers always in their order
    [["cmd", "cmd", "k"], "⌘ K", "Win + K"], // a repeated modifier once
    [["ctrl", "option", "delete"], "⌃ ⌥ ⌫", "Ctrl + Alt + Delete"],
    [["pageup"], "⇞", "Pageup"],
    [["escape"], "esc", "Escape"],
    [["f5"], "F5", "F5"],
    [["space"], "Space", "Space"],
    [["control", "k"], "CONTROL K", "Control + K"], // the core's extra names are no modifiers here
    [["a", "a"], "A A", "A + A"], // other repeats kept
  ])("%o gives %s on a Mac and %s elsewhere", (keys, mac, pc) => {
    expect(formatButtonKeys(keys, true)).toBe(mac);
    expect(formatButtonKeys(keys, false)).toBe(pc);
  });
});

describe("formatToggleHotkey", () => {
  it.each([
    ["", "未設定", "未設定"],
    ["CommandOrControl+Shift+Space", "⌘ ⇧ Space", "Ctrl + Shift + Space"],
    ["Shift+CommandOrControl+KeyK", "⇧ ⌘ K", "Shift + Ctrl + K"], // the written order stays
    ["Cmd+Option+KeyP", "⌘ ⌥ P", "⌘ + Alt + P"],
    ["Control+ArrowUp", "⌃ ↑", "Ctrl + ↑"],
    ["Super+Digit1", "Win 1", "Win + 1"],
    ["Meta+KeyK", "Meta K", "Meta + K"], // no token of the form: shown as written
    ["shift+KeyK", "shift K", "shift + K"], // tokens match case and all
  ])("%s gives %s on a Mac and %s elsewhere", (text, mac, pc) => {
    expect(formatToggleHotkey(text, true)).toBe(mac);
    expect(formatToggleHotkey(text, false)).toBe(pc);
  });
});
