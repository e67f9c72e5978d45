// The window's size in edit mode: widened for the button editor, restored on leaving.

import type { ShellWindow, WindowSize } from "./shell-window";

/// Added to the window's width in edit mode; the button editor's width.
export const EDITOR_WIDTH = 300;
/// The least window height in edit mode.
export const EDIT_MIN_HEIGHT = 560;

/// The window's inner size in logical pixels, fractions kept.
export async function logicalInnerSize(window: ShellWindow): Promise<WindowSize> {
  const physical = await window.innerSize();
  const factor = await window.scaleFactor();
  return { width: physical.width / factor, height: physical.height / factor };
}

/// The size of the window in edit mode, from its logical size before.
export function editModeSize(before: WindowSize): WindowSize {
  return { width: before.width + EDITOR_WIDTH, height: Math.max(before.height, EDIT_MIN_HEIGHT) };
}
