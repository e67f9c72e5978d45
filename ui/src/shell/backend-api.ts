// Thin wrappers around the core's commands; they hold no state and add nothing to errors.

import type { Config } from "../shared/board-types";
import { errorText, invoke } from "./bridge";
import type { PressResult } from "../shared/press-result";

/// The answer of `remote_info`.
export interface RemoteInfo {
  addresses: string[];
  port: number;
}

export const backendApi = {
  /// The current board.
  loadConfig: () => invoke<Config>("load_config"),
  /// Stores the whole board.
  saveConfig: (config: Config) => invoke<null>("save_config", { config }),
  /// Runs a button; never rejects.
  run: async (buttonId: string): Promise<PressResult> => {
    try {
      await invoke("run_action", { buttonId });
      return { ok: true };
    } catch (error) {
      return { ok: false, error: errorText(error) };
    }
  },
  /// Tells the core whether edit mode is on.
  setEditMode: (editing: boolean) => invoke<null>("set_edit_mode", { editing }),
  /// The addresses and port a phone pairs with.
  remoteInfo: () => invoke<RemoteInfo>("remote_info"),
  /// A new six-digit pairing code.
  newPairingCode: () => invoke<string>("new_pairing_code"),
};

/// The platform the core reports, or "web" when it cannot be asked. Never rejects.
export async function detectPlatform(): Promise<string> {
  try {
    const answer = await invoke<unknown>("platform");
    return typeof answer === "string" ? answer : "web";
  } catch {
    return "web";
  }
}
