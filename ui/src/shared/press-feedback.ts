// The busy, ok and error marks of pressed buttons, one mark and one clear timer per id.

import { useCallback, useRef, useState } from "react";

import type { PressResult } from "./press-result";

/// A button's press mark; a missing entry is none.
export type FlashState = "busy" | "ok" | "error";

/// How long the ok mark stays.
export const FLASH_OK_MS = 900;
/// How long the error mark stays.
export const FLASH_ERROR_MS = 2500;

export interface PressFeedback {
  /// The marks by button id.
  flashes: Record<string, FlashState>;
  /// Marks `id` busy while `press` runs, then ok or error for a while; answers its result.
  track: (id: string, press: () => Promise<PressResult>) => Promise<PressResult>;
}

/// The press marks of one screen.
export function usePressFeedback(): PressFeedback {
  const [flashes, setFlashes] = useState<Record<string, FlashState>>({});
  const timers = useRef(new Map<string, ReturnType<typeof setTimeout>>());

  const set = useCallback((id: string, state: FlashState | null, duration?: number) => {
    const pending = timers.current.get(id);
    if (pending !== undefined) {
      clearTimeout(pending);
      timers.current.delete(id);
    }
    setFlashes((current) => {
      const next = { ...current };
      if (state === null) delete next[id];
      else next[id] = state;
      return next;
    });
    if (duration !== undefined) {
      timers.current.set(
        id,
        setTimeout(() => set(id, null), duration),
      );
    }
  }, []);

  const track = useCallback(
    async (id: string, press: () => Promise<PressResult>) => {
      set(id, "busy");
      const result = await press();
      if (result.ok) set(id, "ok", FLASH_OK_MS);
      else set(id, "error", FLASH_ERROR_MS);
      return result;
    },
    [set],
  );

  return { flashes, track };
}
