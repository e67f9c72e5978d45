import { createEvent, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";

import { BoardGrid, type BoardGridProps } from "./board-grid";
import type { Button } from "./board-types";

const button = (id: string, row: number, col: number, extra: Partial<Button> = {}): Button => ({
  id,
  row,
  col,
  label: id,
  icon: "",
  color: "solid",
  action: null,
  ...extra,
});

function renderGrid(buttons: Button[], props: Partial<BoardGridProps> = {}) {
  const handlers = { onPress: vi.fn(), onSelect: vi.fn(), onCreateAt: vi.fn(), onMove: vi.fn() };
  const view = render(
    <BoardGrid page={{ id: "p", name: "p", buttons }} rows={2} cols={3} editing={false} flashes={{}} {...handlers} {...props} />,
  );
  return { ...handlers, ...view };
}

const cell = (key: string) => document.querySelector(`[data-cell="${key}"]`)!;
/// The cell keys in display order, each with its button's label or "·" when empty.
const layout = () =>
  [...document.querySelectorAll("[data-cell]")].map((c) => `${c.getAttribute("data-cell")}:${c.textContent || "·"}`);

/// A drag data store shared by the events of one drag.
function dataTransfer(initial = "") {
  let text = initial;
  return {
    setData: (_type: string, value: string) => void (text = value),
    getData: (type: string) => (type === "text/plain" ? text : ""),
  };
}

describe("BoardGrid cells", () => {
  it("shows the first button of each cell and hides buttons outside the grid", () => {
    const buttons = [button("a", 0, 1), button("b", 0, 1), button("c", 1, 2), button("far", 2, 0), button("wide", 0, 3)];
    const { rerender } = renderGrid(buttons);
    expect(layout()).toEqual(["0-0:·", "0-1:a", "0-2:·", "1-0:·", "1-1:·", "1-2:c"]);

    // The grid grows again: the hidden buttons come back where they were.
    rerender(
      <BoardGrid page={{ id: "p", name: "p", buttons }} rows={3} cols={4} editing={false} flashes={{}} onPress={vi.fn()} />,
    );
    expect(layout().filter((c) => !c.endsWith("·"))).toEqual(["0-1:a", "0-3:wide", "1-2:c", "2-0:far"]);
  });

  it("shows the later button of a cell once the earlier one has moved away", () => {
    const { rerender } = renderGrid([button("a", 0, 0), button("b", 0, 0)]);
    expect(cell("0-0")).toHaveTextContent("a");
    rerender(
      <BoardGrid
        page={{ id: "p", name: "p", buttons: [button("a", 1, 1), button("b", 0, 0)] }}
        rows={2}
        cols={3}
        editing={false}
        flashes={{}}
        onPress={vi.fn()}
      />,
    );
    expect(layout().filter((c) => !c.endsWith("·"))).toEqual(["0-0:b", "1-1:a"]);
  });

  it("transposes rows and columns over the diagonal", () => {
    renderGrid([button("corner", 0, 4)], { rows: 3, cols: 5, transpose: true });
    const cells = layout();
    expect(cells).toHaveLength(15);
    // 5 displayed rows of 3: board row 0 is the leftmost column.
    expect(cells.slice(0, 3)).toEqual(["0-0:·", "1-0:·", "2-0:·"]);
    expect(cells[12]).toBe("0-4:corner");
    expect(document.querySelector("[data-board-grid]")).toHaveStyle({
      gridTemplateColumns: "repeat(3, minmax(0, 1fr))",
      gridTemplateRows: "repeat(5, minmax(0, 1fr))",
    });
  });

  it.each([
    [0, 3],
    [2, 0],
  ])("a grid of %d rows and %d columns has no cells", (rows, cols) => {
    renderGrid([button("a", 0, 0)], { rows, cols });
    expect(layout()).toEqual([]);
  });

  it("draws the face: icon name, text glyph or nothing, label as tooltip, result badge", () => {
    renderGrid(
      [
        button("icon", 0, 0, { icon: "camera" }),
        button("emoji", 0, 1, { icon: "🎥", label: "" }),
        button("bare", 0, 2, { icon: "" }),
      ],
      { flashes: { icon: "ok", emoji: "error", bare: "busy" } },
    );
    expect(cell("0-0").querySelector("svg")).not.toBeNull();
    expect(cell("0-0")).toHaveAttribute("title", "icon");
    expect(cell("0-1")).toHaveTextContent("🎥");
    expect(cell("0-1")).not.toHaveAttribute("title"); // no label, no tooltip
    expect(cell("0-2").querySelector("svg")).toBeNull();
    expect([..."012"].map((c) => cell(`0-${c}`).querySelector("[data-result]")?.getAttribute("data-result") ?? null)).toEqual([
      "ok",
      "error",
      null, // busy shows no badge
    ]);
  });
});

describe("BoardGrid clicks", () => {
  it.each([
    [false, { onPress: ["a"], onSelect: [], onCreateAt: [] }],
    [true, { onPress: [], onSelect: ["a"], onCreateAt: [[1, 2]] }],
  ])("editing %s", (editing, expected) => {
    const { onPress, onSelect, onCreateAt } = renderGrid([button("a", 0, 0)], { editing });
    fireEvent.click(cell("0-0"));
    fireEvent.click(cell("1-2"));
    expect(onPress.mock.calls.map(([b]) => b.id)).toEqual(expected.onPress);
    expect(onSelect.mock.calls.map(([b]) => b.id)).toEqual(expected.onSelect);
    expect(onCreateAt.mock.calls).toEqual(expected.onCreateAt);
  });
});

describe("BoardGrid for the keyboard and assistive technology", () => {
  it("names each button by its label, else by its icon", () => {
    renderGrid([
      button("labelled", 0, 0, { label: "コピー", icon: "copy" }),
      button("drawn", 0, 1, { label: "", icon: "camera" }),
      button("glyph", 0, 2, { label: " ", icon: "🎥" }), // blanks name nothing
    ]);
    expect(screen.getByRole("button", { name: "コピー" })).toBe(cell("0-0"));
    expect(screen.getByRole("button", { name: "camera" })).toBe(cell("0-1"));
    expect(screen.getByRole("button", { name: "🎥" })).toBe(cell("0-2"));
  });

  it("makes empty cells buttons in edit mode only, reached and pressed from the keyboard", async () => {
    const user = userEvent.setup();
    const { onCreateAt, onSelect, rerender } = renderGrid([button("a", 0, 1)], { editing: true });
    expect(screen.getAllByRole("button", { name: "ボタンを追加" }).map((c) => c.getAttribute("data-cell"))).toEqual([
      "0-0",
      "0-2",
      "1-0",
      "1-1",
      "1-2",
    ]);
    await user.tab();
    await user.keyboard("{Enter}");
    await user.tab();
    await user.keyboard(" ");
    await user.tab();
    await user.keyboard("{Enter}");
    expect(onCreateAt.mock.calls).toEqual([
      [0, 0],
      [0, 2],
    ]);
    expect(onSelect.mock.calls.map(([b]) => b.id)).toEqual(["a"]);

    rerender(
      <BoardGrid page={{ id: "p", name: "p", buttons: [button("a", 0, 1)] }} rows={2} cols={3} editing={false} flashes={{}} onPress={vi.fn()} />,
    );
    expect(screen.getAllByRole("button")).toHaveLength(1);
  });
});

describe("BoardGrid drag and drop", () => {
  it("carries the id as text/plain and reports drops on other cells only", () => {
    const { onMove } = renderGrid([button("a", 0, 0), button("b", 0, 1)], { editing: true });
    expect(cell("0-0")).toHaveAttribute("draggable", "true");
    const transfer = dataTransfer();
    fireEvent.dragStart(cell("0-0"), { dataTransfer: transfer });
    expect(transfer.getData("text/plain")).toBe("a");

    fireEvent.drop(cell("0-0"), { dataTransfer: transfer }); // its own cell: nothing
    fireEvent.drop(cell("0-1"), { dataTransfer: transfer }); // another button: a swap for the owner
    fireEvent.drop(cell("1-2"), { dataTransfer: transfer }); // an empty cell
    fireEvent.drop(cell("1-1"), { dataTransfer: dataTransfer("") }); // nothing dragged
    fireEvent.drop(cell("1-1"), { dataTransfer: dataTransfer("elsewhere") }); // the owner decides
    expect(onMove.mock.calls).toEqual([
      ["a", 0, 1],
      ["a", 1, 2],
      ["elsewhere", 1, 1],
    ]);
  });

  it.each([
    [true, true],
    [false, false],
  ])("editing %s: a cell accepts drops %s", (editing, accepts) => {
    const { onMove } = renderGrid([button("a", 0, 0)], { editing });
    const over = createEvent.dragOver(cell("1-1"), { dataTransfer: dataTransfer("a") });
    fireEvent(cell("1-1"), over);
    expect(over.defaultPrevented).toBe(accepts);
    expect(cell("0-0")).toHaveAttribute("draggable", String(editing));
    fireEvent.drop(cell("1-1"), { dataTransfer: dataTransfer("a") });
    expect(onMove).toHaveBeenCalledTimes(accepts ? 1 : 0);
  });
});

describe("BoardGrid colours", () => {
  it("draws unknown colours as solid without touching the stored value", () => {
    const odd = button("odd", 0, 0, { color: "" });
    const solid = button("solid", 0, 1);
    renderGrid([odd, solid, button("muted", 0, 2, { color: "muted" })]);
    expect(cell("0-0").className).toBe(cell("0-1").className);
    expect(cell("0-2").className).not.toBe(cell("0-1").className);
    expect(odd.color).toBe("");
    expect(screen.getAllByRole("button")).toHaveLength(3);
  });
});
