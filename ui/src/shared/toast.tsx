// The one-message notice at the bottom of the page; its owner shows and removes it.

import { XIcon } from "lucide-react";
import type { ReactNode } from "react";

import { cn } from "./cn";

export interface ToastProps {
  children: ReactNode;
  onClose: () => void;
  /// The caller's classes, last: an owner can centre the toast over part of the page.
  className?: string;
}

/// A fixed alert whose content is replaced in place when the owner changes it.
export function Toast({ children, onClose, className }: ToastProps) {
  return (
    <div
      role="alert"
      className={cn(
        "fixed bottom-4 left-1/2 z-50 flex max-w-[calc(100%-2rem)] -translate-x-1/2 animate-in fade-in-0 slide-in-from-bottom-2 items-center gap-3 rounded-[10px] border bg-popover py-2 pr-2 pl-4 text-xs text-popover-foreground shadow-lg",
        className,
      )}
    >
      <div className="min-w-0">{children}</div>
      <button
        type="button"
        aria-label="閉じる"
        onClick={onClose}
        className="rounded-sm p-1 text-muted-foreground transition-colors hover:text-foreground"
      >
        <XIcon className="size-3.5" />
      </button>
    </div>
  );
}
