// The small vocabularies the screens and the button editor share.

import type { Action, ActionType, Button } from "./board-types";

/// A board button's colour style.
export type ColorStyle = "solid" | "muted" | "outline";

/// The colour styles in toggle order with the editor's labels.
export const COLOR_LABELS: ReadonlyArray<{ value: ColorStyle; label: string }> = [
  { value: "solid", label: "塗り" },
  { value: "muted", label: "淡い" },
  { value: "outline", label: "線" },
];

/// The style a button is drawn with; an unknown stored colour draws as "solid" and stays stored.
export function effectiveColor(button: Pick<Button, "color">): ColorStyle {
  const { color } = button;
  return color === "muted" || color === "outline" ? color : "solid";
}

/// The look of a board button by its effective colour.
export const COLOR_CLASSES: Readonly<Record<ColorStyle, string>> = {
  solid: "bg-primary text-primary-foreground shadow-sm hover:bg-primary/90",
  muted: "bg-secondary text-secondary-foreground hover:bg-secondary/70",
  outline: "border border-border bg-background text-foreground shadow-xs hover:bg-accent",
};

/// The kinds of action in card order.
export const ACTION_KINDS: ReadonlyArray<{ type: ActionType; name: string; hint: string }> = [
  { type: "hotkey", name: "ショートカット", hint: "キーの組み合わせを送る" },
  { type: "launchApp", name: "アプリを開く", hint: "起動して前に出す" },
  { type: "open", name: "URL・ファイル", hint: "ページや場所を開く" },
  { type: "typeText", name: "定型文", hint: "文字を入力する" },
];

/// The action a kind starts with; null for a type that is no kind.
export function emptyAction(type: string): Action | null {
  switch (type) {
    case "hotkey":
      return { type: "hotkey", keys: [] };
    case "launchApp":
      return { type: "launchApp", app: "" };
    case "open":
      return { type: "open", target: "" };
    case "typeText":
      return { type: "typeText", text: "" };
    default:
      return null;
  }
}

/// A new identifier: prefix, the time in base 36 and up to five random base-36 digits.
export function makeId(prefix: string): string {
  const random = Math.random().toString(36).slice(2, 7);
  return `${prefix}-${Date.now().toString(36)}-${random}`;
}
