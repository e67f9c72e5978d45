// The control that listens for one key combination.

import { useEffect, useRef, useState } from "react";

import { cn } from "../shared/cn";
import { Button } from "../shared/ui-controls";

export interface KeyRecorderProps {
  /// Shown while idle.
  display: string;
  /// Answers true when it took the key-down event, which ends listening.
  capture: (event: KeyboardEvent) => boolean;
  /// Offered as "クリア" while idle when given.
  onClear?: () => void;
}

/// Toggles listening by a click; while listening every key-down goes to `capture` first.
export function KeyRecorder({ display, capture, onClear }: KeyRecorderProps) {
  const [listening, setListening] = useState(false);
  const captureRef = useRef(capture);
  captureRef.current = capture;

  useEffect(() => {
    if (!listening) return;
    const onKeyDown = (event: KeyboardEvent) => {
      // Nothing else in the page sees the key, and Tab does not move the focus.
      event.preventDefault();
      event.stopPropagation();
      const plainEscape =
        event.key === "Escape" && !event.metaKey && !event.ctrlKey && !event.altKey && !event.shiftKey;
      if (plainEscape || captureRef.current(event)) setListening(false);
    };
    window.addEventListener("keydown", onKeyDown, true);
    return () => window.removeEventListener("keydown", onKeyDown, true);
  }, [listening]);

  return (
    <div className="flex items-center gap-2">
      <button
        type="button"
        aria-pressed={listening}
        onClick={(event) => {
          // WebKit does not focus a clicked button; focus loss must be able to end listening.
          // A pointer's focus shows no ring: that is for the keyboard.
          event.currentTarget.focus({ focusVisible: false });
          setListening((on) => !on);
        }}
        onBlur={() => setListening(false)}
        className={cn(
          "h-9 min-w-0 flex-1 rounded-md border border-border bg-transparent px-3 text-center font-mono text-sm tracking-[0.1em] shadow-xs outline-none transition-[color,box-shadow]",
          "focus-visible:border-ring focus-visible:ring-[3px] focus-visible:ring-ring/50",
          listening && "border-ring font-sans tracking-normal text-muted-foreground ring-[3px] ring-ring/50",
        )}
      >
        {listening ? "キーを押してください…" : display}
      </button>
      {onClear && !listening && (
        <Button variant="ghost" size="sm" onClick={onClear}>
          クリア
        </Button>
      )}
    </div>
  );
}
