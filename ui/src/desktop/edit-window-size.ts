// The window's size in edit mode: widened for the button editor, restored on leaving.

import type { ShellWindow, WindowSize } from "../shell/shell-window";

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

/// Tells the core about each switch of edit mode and resizes the window for it. Switches run
/// one after another, and only the latest one resizes: the answer of a switch that a later one
/// has overtaken changes no size, so the size measured on entering is never a widened one.
/// A failed core call or size operation is ignored and leaves the size as it is.
export function editModeSwitcher(window: ShellWindow, setEditMode: (editing: boolean) => Promise<unknown>) {
  let queue: Promise<void> = Promise.resolve();
  let latest = 0;
  // The size from before edit mode while the window may be widened; none once restored.
  let savedSize: WindowSize | null = null;

  const resize = async (editing: boolean) => {
    if (editing) {
      // Still widened when the leave before this entry was overtaken.
      if (savedSize !== null) return;
      const before = await logicalInnerSize(window);
      savedSize = before;
      await window.setSize(editModeSize(before));
    } else if (savedSize !== null) {
      await window.setSize(savedSize);
      savedSize = null;
    }
  };

  const run = async (editing: boolean, turn: number) => {
    await setEditMode(editing).catch(() => {});
    if (turn !== latest) return;
    await resize(editing).catch(() => {});
  };

  /// Queues a switch; resolves when it has run.
  return (editing: boolean): Promise<void> => {
    const turn = ++latest;
    queue = queue.then(() => run(editing, turn));
    return queue;
  };
}
