// The shell's window operations that the page calls, and its drag-region handling.
//
// Arguments as the shell reads them: every operation takes the window `label`;
// `window.inner_size` answers { width, height } in physical pixels, `window.scale_factor`
// a number, and `window.set_size` takes { label, width, height } in logical pixels.

import { invoke } from "./bridge";

/// The label the shell gives the page's window.
export const MAIN_WINDOW_LABEL = "main";

/// A window size in physical or logical pixels.
export interface WindowSize {
  width: number;
  height: number;
}

/// A handle on one window, named by its label.
export interface ShellWindow {
  label: string;
  innerSize(): Promise<WindowSize>;
  scaleFactor(): Promise<number>;
  setSize(size: WindowSize): Promise<void>;
  startDragging(): Promise<void>;
  toggleZoom(): Promise<void>;
}

/// The page's own window.
export function currentWindow(): ShellWindow {
  const label = MAIN_WINDOW_LABEL;
  return {
    label,
    innerSize: () => invoke<WindowSize>("window.inner_size", { label }),
    scaleFactor: () => invoke<number>("window.scale_factor", { label }),
    setSize: async ({ width, height }) => {
      await invoke("window.set_size", { label, width, height });
    },
    startDragging: async () => {
      await invoke("window.start_dragging", { label });
    },
    toggleZoom: async () => {
      await invoke("window.internal_toggle_maximize", { label });
    },
  };
}

/// The attribute that marks the element whose bare background moves the window.
export const DRAG_REGION_ATTRIBUTE = "data-drag-region";

function isDragRegion(target: EventTarget | null): target is Element {
  return target instanceof Element && target.getAttribute(DRAG_REGION_ATTRIBUTE) === "true";
}

/// Makes a primary press on a drag region itself start the window drag and a double click
/// there toggle the zoom; presses on its children stay theirs. Answers the removal.
export function installDragRegion(root: Document = document, window = currentWindow()): () => void {
  const onMouseDown = (event: MouseEvent) => {
    if (event.button !== 0 || !isDragRegion(event.target)) return;
    if (event.detail === 2) {
      // The second press of a double click: the zoom toggles on its release in place.
      const x = event.clientX;
      const y = event.clientY;
      root.addEventListener(
        "mouseup",
        (up) => {
          if (up.button === 0 && up.clientX === x && up.clientY === y && isDragRegion(up.target)) {
            window.toggleZoom().catch(() => {});
          }
        },
        { once: true },
      );
      return;
    }
    window.startDragging().catch(() => {});
  };
  root.addEventListener("mousedown", onMouseDown);
  return () => root.removeEventListener("mousedown", onMouseDown);
}
