// The strip of page tabs, with adding, renaming and deleting pages while editing.

import { PlusIcon, XIcon } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState } from "react";

import type { Page } from "./board-types";
import { cn } from "./cn";
import { Input } from "./ui-controls";
import { trimWhiteSpace } from "./white-space";

export interface PageTabsProps {
  pages: Page[];
  current: number;
  editing: boolean;
  large?: boolean;
  onChange: (index: number) => void;
  onAdd?: () => void;
  onRename?: (index: number, name: string) => void;
  onDelete?: (index: number) => void;
}

/// Reports tab clicks and page edits; the owner changes the board and `current`.
export function PageTabs({ pages, current, editing, large, onChange, onAdd, onRename, onDelete }: PageTabsProps) {
  const [renamingIndex, setRenamingIndex] = useState<number | null>(null);
  const strip = useRef<HTMLDivElement>(null);
  const currentNow = useRef(current);
  currentNow.current = current;
  const shown = pages.length > 1 || editing;

  // The strip has no scroll bar: the current tab is kept in sight, also when the strip narrows.
  useLayoutEffect(() => {
    if (strip.current !== null) revealItem(strip.current, current);
  }, [current, pages.length, editing, renamingIndex]);

  useEffect(() => {
    const list = strip.current;
    if (list === null) return;
    const onWheel = (event: WheelEvent) => {
      if (scrollSideways(list, event)) event.preventDefault();
    };
    list.addEventListener("wheel", onWheel, { passive: false });
    const observer =
      typeof ResizeObserver === "undefined" ? null : new ResizeObserver(() => revealItem(list, currentNow.current));
    observer?.observe(list);
    return () => {
      list.removeEventListener("wheel", onWheel);
      observer?.disconnect();
    };
  }, [shown]);

  if (!shown) return <div />;

  return (
    <div className="flex min-w-0 items-center gap-1">
      <div
        ref={strip}
        role="tablist"
        className="flex min-w-0 items-center gap-1 overflow-x-auto [scrollbar-width:none] [&::-webkit-scrollbar]:hidden"
      >
        {pages.map((page, index) =>
          index === renamingIndex ? (
            <RenameField
              key={page.id}
              name={page.name}
              onCommit={(name) => {
                onRename?.(index, name);
                setRenamingIndex(null);
              }}
              onCancel={() => setRenamingIndex(null)}
            />
          ) : (
            <div
              key={page.id}
              className={cn(
                "flex shrink-0 items-center rounded-md text-muted-foreground transition-colors",
                index === current && "bg-secondary text-foreground",
              )}
            >
              <button
                type="button"
                role="tab"
                aria-selected={index === current}
                title={editing ? "ダブルクリックで名前を変更" : undefined}
                onClick={() => onChange(index)}
                onDoubleClick={() => {
                  if (editing) setRenamingIndex(index);
                }}
                className={cn(
                  "rounded-md font-medium whitespace-nowrap outline-none focus-visible:ring-[3px] focus-visible:ring-ring/50",
                  large ? "px-4 py-2 text-sm" : "px-2.5 py-1 text-xs",
                )}
              >
                {page.name}
              </button>
              {editing && index === current && pages.length >= 2 && (
                <button
                  type="button"
                  aria-label="ページを削除"
                  onClick={() => onDelete?.(index)}
                  className="mr-1 rounded-sm p-0.5 hover:bg-background"
                >
                  <XIcon className="size-3" />
                </button>
              )}
            </div>
          ),
        )}
      </div>
      {/* Outside the scrolling strip, so that it stays in reach however many pages there are. */}
      {editing && (
        <button
          type="button"
          aria-label="ページを追加"
          onClick={() => onAdd?.()}
          className="shrink-0 rounded-md p-1.5 text-muted-foreground hover:bg-secondary hover:text-foreground"
        >
          <PlusIcon className="size-3.5" />
        </button>
      )}
    </div>
  );
}

/// Scrolls the strip just enough to show its item at `index` whole (its start when it is wider).
function revealItem(strip: HTMLElement, index: number) {
  const item = strip.children.item(index);
  if (item === null) return;
  const view = strip.getBoundingClientRect();
  const box = item.getBoundingClientRect();
  if (box.left < view.left) strip.scrollLeft -= view.left - box.left;
  else if (box.right > view.right) strip.scrollLeft += Math.min(box.right - view.right, box.left - view.left);
}

/// Pixels per line of a wheel that counts in lines.
const LINE_PX = 16;

/// Turns a mainly vertical wheel into a sideways scroll of the strip; answers whether it did.
function scrollSideways(strip: HTMLElement, event: WheelEvent): boolean {
  if (event.ctrlKey || Math.abs(event.deltaY) <= Math.abs(event.deltaX)) return false;
  const room = strip.scrollWidth - strip.clientWidth;
  if (room <= 0) return false;
  const unit =
    event.deltaMode === WheelEvent.DOM_DELTA_LINE
      ? LINE_PX
      : event.deltaMode === WheelEvent.DOM_DELTA_PAGE
        ? strip.clientWidth
        : 1;
  const before = strip.scrollLeft;
  strip.scrollLeft = Math.max(0, Math.min(room, before + event.deltaY * unit));
  return strip.scrollLeft !== before;
}

function RenameField({
  name,
  onCommit,
  onCancel,
}: {
  name: string;
  onCommit: (name: string) => void;
  onCancel: () => void;
}) {
  // Escape ends the rename without the blur that follows counting as a commit.
  const cancelled = useRef(false);
  return (
    <Input
      autoFocus
      defaultValue={name}
      aria-label={name}
      className="h-7 w-28 shrink-0 px-2 text-xs"
      onBlur={(event) => {
        if (cancelled.current) return;
        onCommit(trimWhiteSpace(event.currentTarget.value) || name);
      }}
      onKeyDown={(event) => {
        // Keys that confirm or cancel an input method's conversion belong to it, not to the rename;
        // WebKit marks the confirming Enter only by key code 229.
        if (event.nativeEvent.isComposing || event.keyCode === 229) return;
        if (event.key === "Enter") event.currentTarget.blur();
        else if (event.key === "Escape") {
          cancelled.current = true;
          onCancel();
        }
      }}
    />
  );
}
