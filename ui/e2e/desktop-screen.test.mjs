// The desktop screen's layout in Debian's chromium: the built page against a fake shell that
// answers the page's commands and carries out its window resizes on the viewport.

import assert from "node:assert/strict";
import { dirname, join, resolve } from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";

import { launchChromium, ringShown, serve } from "./chromium.mjs";

const DIST = join(resolve(dirname(fileURLToPath(import.meta.url)), ".."), "dist");
const MAC_USER_AGENT =
  "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15";


const board = (theme) => ({
  version: 1,
  grid: { rows: 3, cols: 5 },
  pages: [
    {
      id: "p1",
      name: "ホーム",
      buttons: [
        { id: "b1", row: 0, col: 0, label: "コピー", icon: "copy", color: "solid", action: { type: "hotkey", keys: ["cmd", "c"] } },
        { id: "b2", row: 1, col: 2, label: "メモ", icon: "file-text", color: "muted", action: null },
      ],
    },
    { id: "p2", name: "仕事", buttons: [] },
  ],
  settings: { toggleHotkey: "", alwaysOnTop: true, theme, remote: { enabled: false, code: "123456" } },
});

let browser;
let server;
let url;

before(async () => {
  server = await serve(DIST);
  url = `http://127.0.0.1:${server.address().port}/`;
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.close();
});

/// The built page at 560 x 380 with a fake shell; `window.set_size` resizes the viewport.
/// `config` replaces the board, `commands` adds or replaces answers (a thrown text fails the call).
async function openBoard({ theme = "light", userAgent, config = board(theme), commands = {} } = {}) {
  const context = await browser.newContext({ viewport: { width: 560, height: 380 }, ...(userAgent && { userAgent }) });
  context.setDefaultTimeout(10000);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  const answers = {
    platform: () => "macos",
    load_config: () => config,
    "window.inner_size": () => page.viewportSize(),
    "window.scale_factor": () => 1,
    "window.set_size": async ({ width, height }) => {
      await page.setViewportSize({ width, height });
      return null;
    },
    ...commands,
  };
  await page.route("**/__ipc/*", async (route) => {
    const name = new URL(route.request().url()).pathname.slice("/__ipc/".length);
    const answer = answers[name];
    try {
      const body = answer ? await answer(JSON.parse(route.request().postData() ?? "{}")) : null;
      await route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify(body ?? null) });
    } catch (error) {
      await route.fulfill({ status: 500, contentType: "application/json", body: JSON.stringify(String(error)) });
    }
  });
  await page.goto(url);
  await page.locator("[data-board-grid]").waitFor();
  return { page, errors, close: () => context.close() };
}

/// The edit-mode window: the pencil pressed and the window at 860 x 560.
async function enterEditMode(page) {
  await page.getByRole("button", { name: "編集する" }).click();
  await page.waitForFunction(() => innerWidth === 860 && innerHeight === 560);
}

/// Where a pointer lands on `locator`: its box, which must lie inside the window, and whether
/// the element hit at the box's centre is it or inside it.
async function pointerTarget(locator) {
  return locator.evaluate((element) => {
    const box = element.getBoundingClientRect();
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    const inWindow = box.left >= 0 && box.top >= 0 && box.right <= innerWidth && box.bottom <= innerHeight;
    return { box: box.toJSON(), inWindow, reachable: inWindow && element.contains(hit) };
  });
}

const rect = (page, selector) => page.locator(selector).first().evaluate((e) => e.getBoundingClientRect().toJSON());
const near = (a, b, what) => assert.ok(Math.abs(a - b) < 0.5, `${what}: ${a} is not ${b}`);

describe("desktop screen", () => {
  for (const [name, userAgent, left] of [
    ["elsewhere", undefined, 12],
    ["on a Mac", MAC_USER_AGENT, 78], // clear of the window buttons over the page
  ]) {
    it(`has a 44 px header with ${left} px on the left ${name}`, async () => {
      const { page, errors, close } = await openBoard({ userAgent });
      const header = await page.locator("header").evaluate((e) => {
        const style = getComputedStyle(e);
        return { height: e.getBoundingClientRect().height, left: style.paddingLeft, right: style.paddingRight, drag: e.dataset.dragRegion };
      });
      assert.deepEqual(header, { height: 44, left: `${left}px`, right: "10px", drag: "true" });
      assert.deepEqual(errors, []);
      await close();
    });
  }

  it("rings a tab focused from the keyboard, not one clicked", async () => {
    const { page, close } = await openBoard();
    await page.keyboard.press("Tab");
    const home = page.getByRole("tab", { name: "ホーム" });
    assert.equal(await home.evaluate((e) => e === document.activeElement), true);
    assert.equal(await ringShown(home), true);
    const work = page.getByRole("tab", { name: "仕事" });
    await work.click();
    assert.equal(await work.evaluate((e) => e === document.activeElement), true);
    assert.equal(await ringShown(work), false);
    await close();
  });

  it("centres the board's grid at its ratio in the space below the header", async () => {
    const { page, close } = await openBoard();
    for (const size of [{ width: 560, height: 380 }, { width: 400, height: 700 }]) {
      await page.setViewportSize(size);
      const box = await rect(page, "[data-board-grid]");
      const area = await rect(page, "[data-grid-container]");
      near(box.width / box.height, 5 / 3, "ratio");
      assert.ok(Math.abs(box.width - area.width) < 0.5 || Math.abs(box.height - area.height) < 0.5, "as large as fits");
      near(box.left + box.width / 2, area.left + area.width / 2, "centred across");
      near(box.top + box.height / 2, area.top + area.height / 2, "centred down");
      near(area.left, 14, "left padding");
      near(area.bottom, size.height - 14, "bottom padding");
      near(area.top, 44, "below the header");
    }
    await close();
  });

  for (const theme of ["light", "dark"]) {
    it(`widens the window for a 300 px editor in edit mode, ${theme}`, async () => {
      const { page, errors, close } = await openBoard({ theme });
      const isDark = await page.evaluate(() => document.documentElement.classList.contains("dark"));
      assert.equal(isDark, theme === "dark");
      const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
      assert.equal(background, theme === "dark" ? "oklch(0.145 0 0)" : "oklch(1 0 0)");

      const before = await rect(page, "[data-grid-container]");
      await page.getByRole("button", { name: "編集する" }).click();
      await page.waitForFunction(() => innerWidth === 860 && innerHeight === 560);
      await page.getByRole("button", { name: "コピー" }).click();
      const editor = page.locator("[data-button-editor]");
      await editor.waitFor();
      const panel = await editor.evaluate((e) => {
        // Measured with the fields at their top: opening on a button may scroll them to its field.
        e.querySelector("[data-editor-fields]").scrollTop = 0;
        const box = e.getBoundingClientRect();
        const title = e.querySelector("h2").parentElement.getBoundingClientRect();
        const footer = e.querySelector("[data-editor-footer] button").getBoundingClientRect();
        // The content's distance from the panel's edges inside its border.
        const inset = [title.top - box.top, box.right - title.right, box.bottom - footer.bottom, title.left - box.left - 1];
        return { ...box.toJSON(), border: getComputedStyle(e).borderLeftWidth, padding: inset.map((n) => `${n}px`).join(" ") };
      });
      near(panel.width, 300, "editor width");
      near(panel.right, 860, "editor at the right");
      near(panel.top, 44, "editor below the header");
      near(panel.bottom, 560, "editor to the bottom");
      assert.equal(panel.border, "1px");
      assert.equal(panel.padding, "16px 16px 16px 16px");
      const area = await rect(page, "[data-grid-container]");
      near(area.width, before.width, "the grid's area keeps its width");

      await page.getByRole("button", { name: "完了" }).click();
      await page.waitForFunction(() => innerWidth === 560 && innerHeight === 380);
      assert.deepEqual(errors, []);
      await close();
    });
  }
});

describe("desktop screen with many pages", () => {
  // Empty pages, every third with a longer name.
  const withPages = (count) => ({
    ...board("light"),
    pages: Array.from({ length: count }, (_, i) => ({
      id: `p${i}`,
      name: i % 3 === 0 ? `長めのページ名 ${i + 1}` : `ページ ${i + 1}`,
      buttons: [],
    })),
  });

  /// The name of the current tab when it stands whole inside the strip's visible box, else null.
  const currentTabInSight = () => {
    const strip = document.querySelector("[role=tablist]").getBoundingClientRect();
    const tab = document.querySelector("[role=tab][aria-selected=true]");
    const box = tab.parentElement.getBoundingClientRect();
    return box.left >= strip.left - 0.5 && box.right <= strip.right + 0.5 ? tab.textContent : null;
  };

  it("keeps adding pages in reach at 860 px with the new tab in sight, up to 14 pages", async () => {
    const { page, errors, close } = await openBoard({ config: withPages(8) });
    await enterEditMode(page);
    const add = page.getByRole("button", { name: "ページを追加" });
    for (let count = 9; count <= 14; count++) {
      const target = await pointerTarget(add);
      assert.ok(target.reachable, `the add button at ${count - 1} pages: ${JSON.stringify(target.box)}`);
      await page.mouse.click(target.box.x + target.box.width / 2, target.box.y + target.box.height / 2);
      await page.getByRole("tab", { name: `ページ ${count}` }).waitFor();
      assert.equal(await page.evaluate(currentTabInSight), `ページ ${count}`);
    }
    for (const name of ["設定", "完了"]) {
      assert.ok((await pointerTarget(page.getByRole("button", { name }))).reachable, name);
    }
    // Leaving edit mode narrows the strip: the current tab stays in sight.
    await page.getByRole("button", { name: "完了" }).click();
    await page.waitForFunction(() => innerWidth === 560);
    await page.waitForFunction(currentTabInSight);
    assert.deepEqual(errors, []);
    await close();
  });

  it("scrolls the strip sideways with a vertical wheel", async () => {
    const { page, errors, close } = await openBoard({ config: withPages(12) });
    const strip = page.getByRole("tablist");
    assert.equal(await strip.evaluate((e) => e.scrollLeft), 0);
    const box = await strip.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.wheel(0, 120);
    await page.waitForFunction(() => document.querySelector("[role=tablist]").scrollLeft > 0);
    await page.mouse.wheel(0, 100000);
    await page.waitForFunction(() => {
      const e = document.querySelector("[role=tablist]");
      return e.scrollLeft >= e.scrollWidth - e.clientWidth - 1;
    });
    await page.mouse.wheel(0, -100000);
    await page.waitForFunction(() => document.querySelector("[role=tablist]").scrollLeft === 0);
    assert.deepEqual(errors, []);
    await close();
  });
});

describe("button editor at the edit-mode size", () => {
  const button = (id, col, action) => ({ id, row: 0, col, label: id, icon: "", color: "solid", action });
  const kinds = [
    ["hotkey", { type: "hotkey", keys: ["cmd", "shift", "k"] }],
    ["launchApp", { type: "launchApp", app: "/Applications/Safari.app" }],
    ["open", { type: "open", target: "https://example.com/" }],
    ["typeText", { type: "typeText", text: "一行目\n二行目\n三行目\n四行目\n五行目\n六行目\n七行目\n八行目" }],
    ["none", null],
  ];
  const config = {
    ...board("light"),
    pages: [{ id: "p1", name: "ホーム", buttons: kinds.map(([id, action], col) => button(id, col, action)) }],
  };
  const footerButtons = ["試しに押す", "削除"];

  it("keeps the footer in view for every kind of action, the fields scrolling above it", async () => {
    const { page, errors, close } = await openBoard({ config });
    await enterEditMode(page);
    for (const [kind] of kinds) {
      await page.locator(`[title="${kind}"]`).click();
      await page.getByRole("heading", { name: "ボタンの設定" }).waitFor();
      for (const name of footerButtons) {
        const target = await pointerTarget(page.getByRole("button", { name }));
        // A disabled button takes no pointer: it need only be in view.
        const disabled = kind === "none" && name === "試しに押す";
        assert.ok(disabled ? target.inWindow : target.reachable, `${kind}: ${name} at ${JSON.stringify(target.box)}`);
      }
      // The last field can be scrolled to, and then stands whole above the footer.
      const field = await page.locator("[data-button-editor] section").last().evaluate((section) => {
        const last = section.lastElementChild;
        last.scrollIntoView({ block: "end" });
        const footer = document.querySelector("[data-editor-footer]").getBoundingClientRect();
        return { bottom: last.getBoundingClientRect().bottom, footerTop: footer.top };
      });
      assert.ok(field.bottom <= field.footerTop + 0.5, `${kind}: last field ends at ${field.bottom}, footer at ${field.footerTop}`);
    }
    assert.deepEqual(errors, []);
    await close();
  });

  /// Whether the chosen kind's field, the last of the fields, stands whole in the fields' area.
  const actionFieldInView = (page) =>
    page.locator("[data-editor-fields]").evaluate((area) => {
      const view = area.getBoundingClientRect();
      const field = area.querySelector("section:last-of-type").lastElementChild.getBoundingClientRect();
      return field.top >= view.top - 0.5 && field.bottom <= view.bottom + 0.5 ? true : JSON.stringify({ field, view });
    });

  it("scrolls a chosen kind's field whole into view, also when the editor opens on a button", async () => {
    const { page, errors, close } = await openBoard({ config });
    await enterEditMode(page);
    await page.locator('[title="none"]').click();
    for (const card of ["ショートカット", "アプリを開く", "URL・ファイル", "定型文"]) {
      await page.locator("[data-editor-fields]").evaluate((area) => (area.scrollTop = 0));
      await page.getByRole("button", { name: card }).click();
      assert.equal(await actionFieldInView(page), true, card);
    }
    // From one button to the next, the editor staying open; then opened afresh.
    for (const [kind] of kinds.slice(0, -1)) {
      await page.locator("[data-editor-fields]").evaluate((area) => (area.scrollTop = 0));
      await page.locator(`[title="${kind}"]`).click();
      await page.locator(`[data-button-editor] input[value="${kind}"]`).waitFor();
      assert.equal(await actionFieldInView(page), true, kind);
    }
    await page.locator("[data-button-editor]").getByRole("button", { name: "閉じる" }).click();
    await page.locator('[title="typeText"]').click();
    assert.equal(await actionFieldInView(page), true, "typeText, opened afresh");
    assert.deepEqual(errors, []);
    await close();
  });

  for (const [what, error] of [
    ["a failure's text", "osascript: execution error: System Events got an error: a rather long message (-1743)"],
    ["the Accessibility prompt", "PERMISSION: not allowed"],
  ]) {
    it(`shows ${what} over the board column, clear of the editor's buttons`, async () => {
      const { page, errors, close } = await openBoard({
        config,
        commands: {
          run_action: () => {
            throw error;
          },
        },
      });
      await enterEditMode(page);
      await page.locator('[title="hotkey"]').click();
      await page.getByRole("button", { name: "試しに押す" }).click();
      const toast = page.getByRole("alert");
      await toast.waitFor();
      await toast.evaluate((e) => Promise.all(e.getAnimations().map((a) => a.finished)));
      const box = await toast.evaluate((e) => e.getBoundingClientRect().toJSON());
      near(box.left + box.width / 2, (860 - 300) / 2, "centred over the board column");
      assert.ok(box.right <= 860 - 300 - 16 + 0.5, `ends at ${box.right}`);
      near(box.bottom, 560 - 16, "16 px above the bottom");
      for (const name of footerButtons) {
        assert.ok((await pointerTarget(page.getByRole("button", { name }))).reachable, name);
      }
      assert.deepEqual(errors, []);
      await close();
    });
  }
});

describe("desktop screen start", () => {
  for (const [theme, system] of [
    ["dark", "light"],
    ["light", "dark"],
  ]) {
    it(`paints the board in its theme from the first frame: "${theme}" on a ${system} system`, async () => {
      const context = await browser.newContext({ viewport: { width: 560, height: 380 }, colorScheme: system });
      const page = await context.newPage();
      // Every transition that starts, and for each frame whether the board is there and dark is on.
      await page.addInitScript(() => {
        const seen = { transitions: [], frames: [] };
        window.__start = seen;
        window.addEventListener("transitionrun", (e) => seen.transitions.push(`${e.target.tagName} ${e.propertyName}`), true);
        const frame = () => {
          seen.frames.push({
            board: document.querySelector("[data-board-grid]") !== null,
            dark: document.documentElement.classList.contains("dark"),
          });
          requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
      });
      const config = board(theme);
      await page.route("**/__ipc/*", async (route) => {
        const name = new URL(route.request().url()).pathname.slice("/__ipc/".length);
        const body = { platform: "macos", load_config: config }[name] ?? null;
        await route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify(body) });
      });
      await page.goto(url);
      await page.waitForFunction(() => window.__start.frames.filter((f) => f.board).length >= 10);
      const { transitions, frames } = await page.evaluate(() => window.__start);
      assert.deepEqual(transitions, []);
      const boardFrames = frames.filter((f) => f.board);
      assert.deepEqual(new Set(boardFrames.map((f) => f.dark)), new Set([theme === "dark"]));
      await context.close();
    });
  }
});

describe("dragging in edit mode", () => {
  it("keeps a cell's drop highlight while the drag moves over its icon and label", async () => {
    const { page, errors, close } = await openBoard();
    await enterEditMode(page);
    // Each change of the drop highlight of the two cells the drag crosses, in order.
    await page.evaluate(() => {
      window.__highlights = [];
      for (const key of ["1-2", "2-4"]) {
        const cell = document.querySelector(`[data-cell="${key}"]`);
        new MutationObserver(() => window.__highlights.push(`${key} ${cell.hasAttribute("data-drop-target")}`)).observe(cell, {
          attributes: true,
          attributeFilter: ["data-drop-target"],
        });
      }
    });
    const centre = async (selector) => {
      const box = await page.locator(selector).boundingBox();
      return [box.x + box.width / 2, box.y + box.height / 2];
    };
    const corner = async (selector) => {
      const box = await page.locator(selector).boundingBox();
      return [box.x + 4, box.y + 4];
    };
    await page.mouse.move(...(await centre('[data-cell="0-0"]')));
    await page.mouse.down();
    // Over the button メモ: its corner, its icon, its label, its corner again; then an empty
    // cell's corner, its plus sign and its corner.
    for (const point of [
      await corner('[data-cell="1-2"]'),
      await centre('[data-cell="1-2"] svg'),
      await centre('[data-cell="1-2"] span'),
      await corner('[data-cell="1-2"]'),
      await corner('[data-cell="2-4"]'),
      await centre('[data-cell="2-4"] svg'),
      await corner('[data-cell="2-4"]'),
    ]) {
      await page.mouse.move(...point, { steps: 4 });
    }
    await page.mouse.up();
    await page.getByRole("button", { name: "コピー" }).and(page.locator('[data-cell="2-4"]')).waitFor();
    // The drop turned the empty cell into the moved button, highlight gone.
    assert.deepEqual(await page.evaluate(() => window.__highlights), ["1-2 true", "1-2 false", "2-4 true"]);
    assert.equal(await page.locator("[data-drop-target]").count(), 0);
    assert.deepEqual(errors, []);
    await close();
  });
});
