// The shell's native dialogs that the page calls.
//
// `dialog.message` takes { message, title, kind, okLabel, cancelLabel } and answers the label
// of the button the user chose; `dialog.open` takes the open options and answers a path or null.

import { invoke } from "./bridge";

/// Options of the ask form of the message dialog.
export interface AskOptions {
  title: string;
  kind: "info" | "warning" | "error";
  okLabel: string;
  cancelLabel: string;
}

/// Shows a modal question; true only when the confirm button was chosen.
export async function ask(message: string, options: AskOptions): Promise<boolean> {
  const answer = await invoke<unknown>("dialog.message", { message, ...options });
  return answer === options.okLabel;
}

/// A file filter of the open dialog.
export interface DialogFilter {
  name: string;
  extensions: string[];
}

/// Options of the open dialog.
export interface OpenOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

/// Shows the open dialog; answers the chosen path, or null when the user cancelled.
export async function open(options: OpenOptions): Promise<string | null> {
  const answer = await invoke<unknown>("dialog.open", { ...options });
  return typeof answer === "string" ? answer : null;
}
