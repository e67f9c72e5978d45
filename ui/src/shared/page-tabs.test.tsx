import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";

import type { Page } from "./board-types";
import { PageTabs } from "./page-tabs";

const page = (id: string, name: string): Page => ({ id, name, buttons: [] });
const TWO = [page("p1", "ホーム"), page("p2", "仕事")];

function renderTabs(props: Partial<Parameters<typeof PageTabs>[0]> = {}) {
  const handlers = { onChange: vi.fn(), onAdd: vi.fn(), onRename: vi.fn(), onDelete: vi.fn() };
  const view = render(<PageTabs pages={TWO} current={0} editing {...handlers} {...props} />);
  return { ...handlers, ...view };
}

describe("PageTabs", () => {
  it.each([
    // [pages, editing, tabs, add button, delete buttons]
    [[page("p1", "ホーム")], false, 0, false, 0], // one page outside edit mode: nothing at all
    [[page("p1", "ホーム")], true, 1, true, 0], // no deleting the only page
    [TWO, false, 2, false, 0],
    [TWO, true, 2, true, 1], // only the current tab can be deleted
  ])("%o editing %s shows %d tabs, add %s, %d delete", (pages, editing, tabs, add, deletes) => {
    renderTabs({ pages, editing });
    expect(screen.queryAllByRole("tab")).toHaveLength(tabs);
    expect(screen.queryByRole("tablist") !== null).toBe(tabs > 0);
    expect(screen.queryByLabelText("ページを追加") !== null).toBe(add);
    expect(screen.queryAllByLabelText("ページを削除")).toHaveLength(deletes);
  });

  it("reports clicks, adds and deletes, and marks the current tab", async () => {
    const user = userEvent.setup();
    const { onChange, onAdd, onDelete } = renderTabs({ current: 1 });
    expect(screen.getByRole("tab", { name: "仕事" })).toHaveAttribute("aria-selected", "true");
    expect(screen.getByRole("tab", { name: "ホーム" })).toHaveAttribute("title", "ダブルクリックで名前を変更");
    await user.click(screen.getByRole("tab", { name: "ホーム" }));
    await user.click(screen.getByLabelText("ページを追加"));
    await user.click(screen.getByLabelText("ページを削除"));
    expect(onChange).toHaveBeenCalledWith(0);
    expect(onAdd).toHaveBeenCalledOnce();
    expect(onDelete).toHaveBeenCalledWith(1);
  });

  it.each([
    ["  新しい名前\u3000\t", "{Enter}", "新しい名前"], // every kind of blank trimmed
    ["\u3000 \n", "{Enter}", "ホーム"], // blanks only keep the old name
    ["別名", "{Tab}", "別名"], // losing focus commits too
  ])("renaming to %j with %s reports %j", async (typed, finish, reported) => {
    const user = userEvent.setup();
    const { onRename } = renderTabs();
    await user.dblClick(screen.getByRole("tab", { name: "ホーム" }));
    const field = screen.getByRole("textbox");
    expect(field).toHaveFocus();
    expect(field).toHaveValue("ホーム");
    await user.clear(field);
    fireEvent.change(field, { target: { value: typed } });
    await user.keyboard(finish);
    expect(onRename).toHaveBeenCalledExactlyOnceWith(0, reported);
    expect(screen.queryByRole("textbox")).toBeNull();
  });

  it("leaves Enter and Escape of an input method's conversion to it", async () => {
    const user = userEvent.setup();
    const { onRename } = renderTabs();
    await user.dblClick(screen.getByRole("tab", { name: "ホーム" }));
    const field = screen.getByRole("textbox");
    fireEvent.change(field, { target: { value: "にほんご" } });
    fireEvent.keyDown(field, { key: "Enter", isComposing: true });
    fireEvent.keyDown(field, { key: "Enter", keyCode: 229 });
    fireEvent.keyDown(field, { key: "Escape", isComposing: true });
    expect(field).toHaveFocus();
    expect(onRename).not.toHaveBeenCalled();
    fireEvent.keyDown(field, { key: "Enter" });
    expect(onRename).toHaveBeenCalledExactlyOnceWith(0, "にほんご");
  });

  it("leaves the name alone on Escape and renames nothing outside edit mode", async () => {
    const user = userEvent.setup();
    const { onRename, rerender } = renderTabs();
    await user.dblClick(screen.getByRole("tab", { name: "ホーム" }));
    await user.type(screen.getByRole("textbox"), "xyz{Escape}");
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(screen.getByRole("tab", { name: "ホーム" })).toBeInTheDocument();

    rerender(<PageTabs pages={TWO} current={0} editing={false} onChange={vi.fn()} onRename={onRename} />);
    await user.dblClick(screen.getByRole("tab", { name: "ホーム" }));
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(onRename).not.toHaveBeenCalled();
  });
});
