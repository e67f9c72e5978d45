// Key names of hotkey actions, accelerator texts of the toggle hotkey, and their display.
// Keys are named from the physical position (`code`), never from the typed character.

/// Mac-style symbols, labels and defaults.
export const IS_MAC_LIKE: boolean = typeof navigator !== "undefined" && /Mac|iPhone|iPad/.test(navigator.userAgent);

/// The modifier names of a hotkey action, in the order they are written and shown.
export const MODIFIER_ORDER = ["ctrl", "option", "shift", "cmd"] as const;

const MODIFIER_NAMES: ReadonlySet<string> = new Set(MODIFIER_ORDER);

/// The Mac's display of key names.
export const KEY_SYMBOLS: Readonly<Record<string, string>> = {
  cmd: "⌘",
  shift: "⇧",
  option: "⌥",
  ctrl: "⌃",
  return: "↩",
  tab: "⇥",
  space: "Space",
  delete: "⌫",
  escape: "esc",
  forwarddelete: "⌦",
  left: "←",
  right: "→",
  up: "↑",
  down: "↓",
  home: "↖",
  end: "↘",
  pageup: "⇞",
  pagedown: "⇟",
};

/// The display of modifier names elsewhere.
export const PC_MODIFIER_LABELS: Readonly<Record<string, string>> = {
  ctrl: "Ctrl",
  option: "Alt",
  shift: "Shift",
  cmd: "Win",
};

/// Event codes whose key name is not derived from the code itself.
export const CODE_KEY_NAMES: Readonly<Record<string, string>> = {
  Enter: "return",
  NumpadEnter: "return",
  Tab: "tab",
  Space: "space",
  Backspace: "delete",
  Escape: "escape",
  Delete: "forwarddelete",
  Home: "home",
  End: "end",
  PageUp: "pageup",
  PageDown: "pagedown",
  ArrowLeft: "left",
  ArrowRight: "right",
  ArrowUp: "up",
  ArrowDown: "down",
  Minus: "-",
  Equal: "=",
  BracketLeft: "[",
  BracketRight: "]",
  Backslash: "\\",
  Semicolon: ";",
  Quote: "'",
  Comma: ",",
  Period: ".",
  Slash: "/",
  Backquote: "`",
};

/// The parts of a key-down event the capture functions read.
export interface KeyEventLike {
  code: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
}

/// The key name of an event code, or null for codes without one.
export function keyNameFromCode(code: string): string | null {
  if (/^Key[A-Z]$/.test(code)) return code.slice(3).toLowerCase();
  if (/^Digit[0-9]$/.test(code)) return code.slice(5);
  if (/^F([1-9]|1[0-2])$/.test(code)) return code.toLowerCase();
  return Object.hasOwn(CODE_KEY_NAMES, code) ? CODE_KEY_NAMES[code] : null;
}

/// The keys of a hotkey action from a key-down event: held modifiers in MODIFIER_ORDER,
/// then the key; null when the key has no name.
export function captureButtonKeys(event: KeyEventLike): string[] | null {
  const name = keyNameFromCode(event.code);
  if (name === null) return null;
  const keys: string[] = [];
  if (event.ctrlKey) keys.push("ctrl");
  if (event.altKey) keys.push("option");
  if (event.shiftKey) keys.push("shift");
  if (event.metaKey) keys.push("cmd");
  keys.push(name);
  return keys;
}

/// The accelerator text of the toggle hotkey from a key-down event; null when the key has
/// no name or no modifier is held.
export function captureToggleHotkey(event: KeyEventLike, macLike: boolean = IS_MAC_LIKE): string | null {
  if (keyNameFromCode(event.code) === null) return null;
  const tokens: string[] = [];
  if (macLike) {
    if (event.metaKey) tokens.push("CommandOrControl");
    if (event.ctrlKey) tokens.push("Control");
  } else {
    if (event.ctrlKey) tokens.push("CommandOrControl");
    if (event.metaKey) tokens.push("Super");
  }
  if (event.altKey) tokens.push("Alt");
  if (event.shiftKey) tokens.push("Shift");
  if (tokens.length === 0) return null;
  return [...tokens, event.code].join("+");
}

const NOT_SET = "未設定";

/// The display of a hotkey action's keys.
export function formatButtonKeys(keys: readonly string[], macLike: boolean = IS_MAC_LIKE): string {
  if (keys.length === 0) return NOT_SET;
  const modifiers = MODIFIER_ORDER.filter((name) => keys.includes(name));
  const others = keys.filter((key) => !MODIFIER_NAMES.has(key));
  if (macLike) {
    return [...modifiers.map((name) => KEY_SYMBOLS[name]), ...others.map(macKeyText)].join(" ");
  }
  return [...modifiers.map((name) => PC_MODIFIER_LABELS[name]), ...others.map(pcKeyText)].join(" + ");
}

/// The display of an accelerator text, its tokens in the written order.
export function formatToggleHotkey(text: string | null | undefined, macLike: boolean = IS_MAC_LIKE): string {
  if (!text) return NOT_SET;
  const shown = text.split("+").map((token) => {
    switch (token) {
      case "CommandOrControl":
        return macLike ? "⌘" : "Ctrl";
      case "Command":
      case "Cmd":
        return "⌘";
      case "Super":
        return "Win";
      case "Control":
        return macLike ? "⌃" : "Ctrl";
      case "Alt":
      case "Option":
        return macLike ? "⌥" : "Alt";
      case "Shift":
        return macLike ? "⇧" : "Shift";
      default: {
        const name = keyNameFromCode(token);
        return name === null ? token : macKeyText(name);
      }
    }
  });
  return shown.join(macLike ? " " : " + ");
}

function macKeyText(name: string): string {
  return Object.hasOwn(KEY_SYMBOLS, name) ? KEY_SYMBOLS[name] : name.toUpperCase();
}

function pcKeyText(name: string): string {
  if ([...name].length === 1) return name.toUpperCase();
  return name.charAt(0).toUpperCase() + name.slice(1);
}
