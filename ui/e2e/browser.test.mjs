// Browser tests on the built page and a harness build of the components, in Debian's chromium.

import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";

import { build } from "vite";

import { launchChromium, ringShown, serve } from "./chromium.mjs";

const UI = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const DIST = join(UI, "dist");
const HARNESS_DIST = join(UI, "e2e-dist");


let browser;
let servers = [];
let pageUrl;
let harnessUrl;

before(async () => {
  await build({
    root: UI,
    logLevel: "warn",
    build: { outDir: HARNESS_DIST, emptyOutDir: true, rolldownOptions: { input: join(UI, "e2e/harness/index.html") } },
  });
  servers = [await serve(DIST), await serve(HARNESS_DIST)];
  pageUrl = `http://127.0.0.1:${servers[0].address().port}/`;
  harnessUrl = `http://127.0.0.1:${servers[1].address().port}/e2e/harness/index.html`;
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  for (const server of servers) server.close();
});

async function open(view, query = {}, viewport = { width: 800, height: 600 }) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  await page.goto(`${harnessUrl}?${new URLSearchParams({ view, ...query })}`);
  return { page, errors, close: () => context.close() };
}

describe("built files", () => {
  it("are exactly the page, one script and one style sheet", () => {
    const files = [];
    const walk = (dir) =>
      readdirSync(dir, { withFileTypes: true }).forEach((entry) =>
        entry.isDirectory() ? walk(join(dir, entry.name)) : files.push(relative(DIST, join(dir, entry.name))),
      );
    walk(DIST);
    const script = files.find((f) => /^assets\/index-[\w-]+\.js$/.test(f));
    const sheet = files.find((f) => /^assets\/index-[\w-]+\.css$/.test(f));
    assert.deepEqual(files.sort(), ["index.html", script, sheet].sort());
    assert.equal(
      readFileSync(join(DIST, "index.html"), "utf8"),
      `<!doctype html>
<html lang="ja">
  <head>
    <meta charset="UTF-8" />
    <meta name="viewport" content="width=device-width, initial-scale=1.0, viewport-fit=cover, user-scalable=no" />
    <title>Vantorelle</title>
    <script type="module" crossorigin src="/${script}"></script>
    <link rel="stylesheet" crossorigin href="/${sheet}">
  </head>
  <body>
    <div id="root"></div>
  </body>
</html>
`,
    );
  });

  it("load without the shell and fill the window", async () => {
    const context = await browser.newContext({ viewport: { width: 560, height: 380 } });
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    await page.goto(pageUrl);
    const heights = await page.evaluate(() =>
      [document.documentElement, document.body, document.getElementById("root")].map((e) => e.getBoundingClientRect().height),
    );
    assert.deepEqual(heights, [380, 380, 380]);
    const body = await page.evaluate(() => getComputedStyle(document.body));
    assert.equal(body.overflow, "hidden");
    assert.equal(body.userSelect, "none");
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe("theme follower", () => {
  // Media-query changes reach the page's listeners with the next frames.
  const settled = (page) =>
    page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  const isDark = async (page) => {
    await settled(page);
    return page.evaluate(() => document.documentElement.classList.contains("dark"));
  };
  const background = (page) => page.evaluate(() => getComputedStyle(document.body).backgroundColor);

  it("follows the system for \"system\" and not for \"light\"", async () => {
    const { page, close } = await open("theme", { theme: "system" });
    await page.emulateMedia({ colorScheme: "light" });
    assert.equal(await isDark(page), false);
    const light = await background(page);
    await page.emulateMedia({ colorScheme: "dark" });
    assert.equal(await isDark(page), true);
    assert.notEqual(await background(page), light);

    await page.evaluate(() => window.setTheme("light"));
    assert.equal(await isDark(page), false);
    await page.emulateMedia({ colorScheme: "light" });
    await settled(page);
    await page.emulateMedia({ colorScheme: "dark" });
    assert.equal(await isDark(page), false);
    assert.equal(await background(page), light);

    await page.evaluate(() => window.setTheme("dark"));
    assert.equal(await isDark(page), true);
    await close();
  });
});

describe("board grid", () => {
  const shapes = [
    // [container width, height, rows, cols]
    [400, 300, 3, 5], // wide board in a wide box: height decides
    [300, 500, 3, 5], // tall box: width decides
    [500, 500, 4, 4],
    [200, 600, 6, 2],
    [800, 120, 1, 8],
  ];
  for (const [w, h, rows, cols] of shapes) {
    it(`fits ${rows} x ${cols} square cells into ${w} x ${h}`, async () => {
      const { page, errors, close } = await open("grid", { w, h, rows, cols });
      const { box, cells } = await page.evaluate(() => ({
        box: document.querySelector("[data-board-grid]").getBoundingClientRect().toJSON(),
        cells: [...document.querySelectorAll("[data-cell]")].map((c) => c.getBoundingClientRect().toJSON()),
      }));
      const gap = 10;
      assert.ok(box.width <= w + 0.5 && box.height <= h + 0.5, "inside its container");
      assert.ok(Math.abs(box.width - w) < 0.5 || Math.abs(box.height - h) < 0.5, "as large as fits");
      assert.ok(Math.abs(box.width / box.height - cols / rows) < 0.01, "keeps the board's ratio");
      assert.equal(cells.length, rows * cols);
      for (const cell of cells) {
        assert.ok(Math.abs(cell.width - (box.width - (cols - 1) * gap) / cols) < 0.5);
        assert.ok(Math.abs(cell.height - (box.height - (rows - 1) * gap) / rows) < 0.5);
      }
      assert.deepEqual(errors, []);
      await close();
    });
  }
});

describe("dialog", () => {
  for (const [width, expected, align] of [
    [640, 512, "left"], // the wide-window limit applies beside the caller's gap
    [639, 607, "center"], // narrower windows: the window width less 32 px
    [400, 368, "center"],
  ]) {
    it(`is ${expected} px wide in a ${width} px window`, async () => {
      const { page, close } = await open("dialog", {}, { width, height: 600 });
      const content = page.locator('[data-slot="dialog-content"]');
      await content.waitFor();
      const look = await content.evaluate((element) => ({
        width: element.offsetWidth, // the layout box, whatever the opening zoom
        gap: getComputedStyle(element).rowGap,
        align: getComputedStyle(element.querySelector('[data-slot="dialog-header"]')).textAlign,
      }));
      assert.ok(Math.abs(look.width - expected) < 0.5, `width ${look.width}`);
      assert.equal(look.gap, "20px");
      assert.equal(look.align, align);
      await close();
    });
  }
});

describe("key recorder", () => {
  it("shows a focus ring for keyboard focus only", async () => {
    const { page, close } = await open("recorder");
    const recorder = page.locator("button[aria-pressed]");
    await page.getByLabel("before").focus();
    await page.keyboard.press("Tab");
    assert.equal(await recorder.evaluate((e) => e === document.activeElement), true);
    assert.equal(await ringShown(recorder), true);

    await page.getByLabel("before").focus();
    await recorder.click(); // listening: the listening look
    await recorder.click(); // idle again, focused by the pointer
    assert.equal(await recorder.evaluate((e) => e === document.activeElement), true);
    assert.equal(await ringShown(recorder), false);
    await close();
  });

  it("takes Tab without moving the focus", async () => {
    const { page, close } = await open("recorder");
    const recorder = page.getByRole("button", { name: "未設定" });
    await recorder.click();
    await page.getByRole("button", { name: "キーを押してください…" }).waitFor();
    await page.keyboard.press("Tab");
    const focused = await page.evaluate(() => document.activeElement?.textContent);
    assert.equal(focused, "Tab");
    await page.keyboard.press("Tab"); // idle again: Tab moves on as usual
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("aria-label")), "after");
    await close();
  });
});
