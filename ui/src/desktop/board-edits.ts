// The board changes of the desktop screen, as functions from a board to a new board.

import { makeId } from "../shared/board-model";
import type { Button, Config, Page } from "../shared/board-types";

/// A fresh button for an empty cell: no label, no icon, no action.
export function newButtonAt(row: number, col: number): Button {
  return { id: makeId("btn"), row, col, label: "", icon: "", color: "solid", action: null };
}

/// The index of the page shown for `pageIndex`: clamped to the last page; -1 without pages.
export function shownPageIndex(config: Config, pageIndex: number): number {
  return Math.min(pageIndex, config.pages.length - 1);
}

/// Applies `change` to the first page whose id is `pageId`.
export function updatePageById(config: Config, pageId: string, change: (page: Page) => Page): Config {
  const index = config.pages.findIndex((page) => page.id === pageId);
  if (index < 0) return config;
  const pages = config.pages.slice();
  pages[index] = change(pages[index]);
  return { ...config, pages };
}

/// Every button with `button`'s id replaced by it.
export function replaceButton(page: Page, button: Button): Page {
  return { ...page, buttons: page.buttons.map((b) => (b.id === button.id ? button : b)) };
}

/// Every button with that id removed.
export function removeButton(page: Page, id: string): Page {
  return { ...page, buttons: page.buttons.filter((b) => b.id !== id) };
}

/// Moves the button with `id` to (row, col); a button already there takes its old place.
/// The order of the list stays; an id the page does not have changes nothing.
export function moveButton(page: Page, id: string, row: number, col: number): Page {
  const source = page.buttons.find((b) => b.id === id);
  if (source === undefined) return page;
  const from = { row: source.row, col: source.col };
  return {
    ...page,
    buttons: page.buttons.map((b) => {
      if (b.id === id) return { ...b, row, col };
      if (b.row === row && b.col === col) return { ...b, ...from };
      return b;
    }),
  };
}

/// The board with a new empty page at the end, named after the new number of pages.
export function addPage(config: Config): Config {
  const page: Page = { id: makeId("page"), name: `ページ ${config.pages.length + 1}`, buttons: [] };
  return { ...config, pages: [...config.pages, page] };
}

/// The board with the page at `index` renamed.
export function renamePage(config: Config, index: number, name: string): Config {
  return { ...config, pages: config.pages.map((page, i) => (i === index ? { ...page, name } : page)) };
}

/// The board without the page at `index`.
export function removePage(config: Config, index: number): Config {
  return { ...config, pages: config.pages.filter((_, i) => i !== index) };
}

/// The question asked before a page with buttons is deleted.
export function deletePageQuestion(page: Page): string {
  return `「${page.name}」とボタン ${page.buttons.length} 個を削除しますか？`;
}
