// One page of the board as a grid of square cells, and the inside of one board button.

import { CheckIcon, PlusIcon, XIcon } from "lucide-react";
import { type DragEvent, useState } from "react";

import { COLOR_CLASSES, effectiveColor } from "./board-model";
import type { Button, Page } from "./board-types";
import { cn } from "./cn";
import { ButtonIcon } from "./icon-set";
import type { FlashState } from "./press-feedback";

export interface BoardGridProps {
  page: Page;
  rows: number;
  cols: number;
  editing: boolean;
  transpose?: boolean;
  large?: boolean;
  selectedId?: string | null;
  flashes: Record<string, FlashState | undefined>;
  onPress: (button: Button) => void;
  onSelect?: (button: Button) => void;
  onCreateAt?: (row: number, col: number) => void;
  onMove?: (id: string, row: number, col: number) => void;
}

/// A cell's icon, label and badge take no pointer, so that a drag moving over them stays on
/// the cell itself: their own enter and leave events would clear the drop highlight.
const CELL_PARTS_IGNORE_POINTER = "[&_*]:pointer-events-none";

/// A cell's board position as text, "row-col".
export function cellKey(row: number, col: number): string {
  return `${row}-${col}`;
}

/// The button each cell shows: the first one of the page at that position.
export function buttonsByCell(buttons: readonly Button[]): Map<string, Button> {
  const cells = new Map<string, Button>();
  for (const button of buttons) {
    const key = cellKey(button.row, button.col);
    if (!cells.has(key)) cells.set(key, button);
  }
  return cells;
}

/// Draws the page; the parent must be a size container, whose content box the grid fits
/// at the aspect ratio of its columns to its rows.
export function BoardGrid({
  page,
  rows,
  cols,
  editing,
  transpose = false,
  large = false,
  selectedId,
  flashes,
  onPress,
  onSelect,
  onCreateAt,
  onMove,
}: BoardGridProps) {
  const [dragKey, setDragKey] = useState<string | null>(null);
  const shownRows = transpose ? cols : rows;
  const shownCols = transpose ? rows : cols;
  const cells = buttonsByCell(page.buttons);

  const dropHandlers = (key: string, row: number, col: number, shown: Button | undefined) => ({
    onDragOver: (event: DragEvent) => {
      if (!editing) return;
      event.preventDefault();
      setDragKey(key);
    },
    onDragLeave: () => setDragKey((current) => (current === key ? null : current)),
    onDrop: (event: DragEvent) => {
      event.preventDefault();
      setDragKey(null);
      if (!editing) return;
      const id = event.dataTransfer.getData("text/plain");
      if (id !== "" && id !== shown?.id) onMove?.(id, row, col);
    },
  });

  const items = [];
  for (let shownRow = 0; shownRow < shownRows; shownRow++) {
    for (let shownCol = 0; shownCol < shownCols; shownCol++) {
      const row = transpose ? shownCol : shownRow;
      const col = transpose ? shownRow : shownCol;
      const key = cellKey(row, col);
      const button = cells.get(key);
      const dragOver = dragKey === key;
      if (button === undefined) {
        items.push(
          <EmptyCell
            key={key}
            cell={key}
            editing={editing}
            dragOver={dragOver}
            onClick={() => onCreateAt?.(row, col)}
            {...dropHandlers(key, row, col, undefined)}
          />,
        );
        continue;
      }
      const flash = flashes[button.id];
      items.push(
        <button
          key={key}
          type="button"
          data-cell={key}
          data-drop-target={dragOver ? "" : undefined}
          title={button.label || undefined}
          // Without a label the button is named by its icon, whose drawing says nothing.
          aria-label={button.label.trim() === "" && button.icon !== "" ? button.icon : undefined}
          draggable={editing}
          onDragStart={(event) => event.dataTransfer.setData("text/plain", button.id)}
          onClick={() => (editing ? onSelect?.(button) : onPress(button))}
          className={cn(
            "relative flex min-h-0 min-w-0 flex-col items-center justify-center gap-1 overflow-hidden rounded-xl outline-none select-none",
            CELL_PARTS_IGNORE_POINTER,
            "transition-all duration-150 ease-[cubic-bezier(0.4,0,0.2,1)] active:scale-95 focus-visible:ring-[3px] focus-visible:ring-ring/50",
            COLOR_CLASSES[effectiveColor(button)],
            flash === "busy" && "scale-95 opacity-80",
            editing && "cursor-grab",
            editing && selectedId === button.id && "ring-2 ring-foreground ring-offset-2 ring-offset-background",
            dragOver && "ring-2 ring-foreground/50",
          )}
          {...dropHandlers(key, row, col, button)}
        >
          <ButtonFace button={button} flash={flash} large={large} />
        </button>,
      );
    }
  }

  const empty = shownRows === 0 || shownCols === 0;
  return (
    <div
      data-board-grid=""
      className="grid max-h-full min-h-0 max-w-full min-w-0"
      style={{
        width: empty ? 0 : `min(100cqw, 100cqh * ${shownCols} / ${shownRows})`,
        aspectRatio: empty ? undefined : `${shownCols} / ${shownRows}`,
        gridTemplateColumns: `repeat(${shownCols}, minmax(0, 1fr))`,
        gridTemplateRows: `repeat(${shownRows}, minmax(0, 1fr))`,
        gap: large ? 12 : 10,
      }}
    >
      {items}
    </div>
  );
}

interface EmptyCellProps {
  cell: string;
  editing: boolean;
  dragOver: boolean;
  onClick: () => void;
  onDragOver: (event: DragEvent) => void;
  onDragLeave: () => void;
  onDrop: (event: DragEvent) => void;
}

/// A cell without a button. In edit mode it is a control, reached from the keyboard like the
/// buttons; as a component of its own it is drawn afresh, not eased, when a button takes its place.
function EmptyCell({ cell, editing, dragOver, onClick, ...drop }: EmptyCellProps) {
  const look = cn(
    "flex min-h-0 min-w-0 items-center justify-center rounded-xl",
    CELL_PARTS_IGNORE_POINTER,
    editing
      ? "cursor-pointer border border-dashed border-border text-muted-foreground outline-none hover:border-foreground/40 hover:text-foreground focus-visible:ring-[3px] focus-visible:ring-ring/50"
      : "bg-muted/60",
    dragOver && "border-foreground bg-accent",
  );
  const marks = { "data-cell": cell, "data-drop-target": dragOver ? "" : undefined };
  if (!editing) return <div {...marks} className={look} {...drop} />;
  return (
    <button type="button" aria-label="ボタンを追加" {...marks} onClick={onClick} className={look} {...drop}>
      <PlusIcon className="size-4" />
    </button>
  );
}

export interface ButtonFaceProps {
  button: Button;
  flash?: FlashState;
  large?: boolean;
}

/// The icon, the label and the press result badge of one board button.
export function ButtonFace({ button, flash, large = false }: ButtonFaceProps) {
  return (
    <>
      <ButtonIcon name={button.icon} className={large ? "size-8" : "size-6"} />
      {button.label !== "" && (
        <span className={cn("max-w-full truncate px-1 font-medium", large ? "text-[13px]" : "text-xs")}>
          {button.label}
        </span>
      )}
      {(flash === "ok" || flash === "error") && (
        <span
          data-result={flash}
          className={cn(
            "absolute top-1.5 right-1.5 flex size-5 animate-in zoom-in-50 items-center justify-center rounded-full shadow-sm",
            flash === "ok" ? "bg-background text-foreground" : "bg-destructive text-white",
          )}
        >
          {flash === "ok" ? <CheckIcon className="size-3" strokeWidth={3} /> : <XIcon className="size-3" strokeWidth={3} />}
        </span>
      )}
    </>
  );
}
