// Choosing an application for a "launchApp" action through the native open dialog.

import { IS_MAC_LIKE } from "./key-names";
import type { OpenOptions } from "../shell/shell-dialog";

/// The open dialog's options for picking an application.
export function appPickerOptions(macLike: boolean = IS_MAC_LIKE): OpenOptions {
  return macLike
    ? { title: "アプリを選ぶ", defaultPath: "/Applications", filters: [{ name: "アプリ", extensions: ["app"] }] }
    : {
        title: "アプリを選ぶ",
        defaultPath: "C:\\Program Files",
        filters: [{ name: "アプリ", extensions: ["exe", "lnk"] }],
      };
}

/// The last part of a path without a final .app, .exe or .lnk; empty after a trailing separator.
export function appBaseName(path: string): string {
  const last = path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
  return last.replace(/\.(app|exe|lnk)$/i, "");
}
