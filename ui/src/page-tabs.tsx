// The strip of page tabs, with adding, renaming and deleting pages while editing.

import { PlusIcon, XIcon } from "lucide-react";
import { useRef, useState } from "react";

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

  if (pages.length <= 1 && !editing) return <div />;

  return (
    <div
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
                "rounded-md font-medium whitespace-nowrap outline-none",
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
