// The phone build (dist-phone) in Debian's chromium: its files, the platform its stand-in shell
// answers for each kind of browser, and the connect form's layout.

import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";

import { launchChromium, serve } from "./chromium.mjs";

const UI = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const PHONE_DIST = join(UI, "dist-phone");

const USER_AGENTS = {
  iPhone:
    "Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 Mobile/15E148 Safari/604.1",
  Android:
    "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Mobile Safari/537.36",
  "a desktop browser": undefined,
};

let browser;
let server;
let url;

before(async () => {
  server = await serve(PHONE_DIST);
  url = `http://127.0.0.1:${server.address().port}/`;
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.close();
});

function files(dir) {
  const found = [];
  const walk = (at) =>
    readdirSync(at, { withFileTypes: true }).forEach((entry) =>
      entry.isDirectory() ? walk(join(at, entry.name)) : found.push(relative(dir, join(at, entry.name))),
    );
  walk(dir);
  return found.sort();
}

describe("phone build", () => {
  it("is the page, one script and one style sheet, with the phone's viewport", () => {
    const built = files(PHONE_DIST);
    const script = built.find((f) => /^assets\/index-[\w-]+\.js$/.test(f));
    const sheet = built.find((f) => /^assets\/index-[\w-]+\.css$/.test(f));
    assert.deepEqual(built, [script, sheet, "index.html"].sort());
    const html = readFileSync(join(PHONE_DIST, "index.html"), "utf8");
    assert.match(html, /<meta name="viewport" content="width=device-width, initial-scale=1\.0, viewport-fit=cover, user-scalable=no" \/>/);
    assert.match(html, new RegExp(`<script type="module" crossorigin src="/${script}"></script>`));
    assert.match(html, new RegExp(`<link rel="stylesheet" crossorigin href="/${sheet}">`));
    // The phone's script has no bridge to a shell; the desktop's has no stand-in.
    const desktopScript = files(join(UI, "dist")).find((f) => f.endsWith(".js"));
    assert.doesNotMatch(readFileSync(join(PHONE_DIST, script), "utf8"), /__ipc/);
    assert.doesNotMatch(readFileSync(join(UI, "dist", desktopScript), "utf8"), /is not available on the phone/);
  });

  it("holds the phone screen only, where the desktop build holds both", () => {
    const read = (dir, ext) => readFileSync(join(dir, files(dir).find((f) => f.endsWith(ext))), "utf8");
    const [phoneScript, desktopScript] = [read(PHONE_DIST, ".js"), read(join(UI, "dist"), ".js")];
    const desktopTexts = [
      "ボタンを選ぶと設定できます", // the desktop board
      "ボタンの設定", // the button editor
      "変更はすぐに保存されます。", // the settings dialog
      "キーを押してください…", // the key recorder
    ];
    for (const text of desktopTexts) {
      assert.equal(phoneScript.includes(text), false, `phone build: ${text}`);
      assert.equal(desktopScript.includes(text), true, `desktop build: ${text}`);
    }
    assert.equal(desktopScript.includes("Mac につないでいます…"), true, "the desktop build carries the phone screen");
    // The editor's width, a class of the desktop screen's only.
    assert.doesNotMatch(read(PHONE_DIST, ".css"), /\.w-\\\[300px\\\]/);
    assert.match(read(join(UI, "dist"), ".css"), /\.w-\\\[300px\\\]/);
  });

  for (const [name, userAgent] of Object.entries(USER_AGENTS)) {
    it(`shows the phone screen in ${name}, asking no shell`, async () => {
      const touch = name !== "a desktop browser";
      const context = await browser.newContext({
        viewport: { width: 390, height: 844 },
        hasTouch: touch,
        isMobile: touch,
        ...(userAgent && { userAgent }),
      });
      const page = await context.newPage();
      const requests = [];
      page.on("request", (request) => requests.push(new URL(request.url()).pathname));
      const errors = [];
      page.on("pageerror", (error) => errors.push(error));
      await page.goto(url);
      await page.getByRole("button", { name: "つなぐ" }).waitFor();
      assert.deepEqual(requests.filter((path) => path.startsWith("/__ipc/")), []);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  it("draws the connect form at most 384 px wide with 44 px fields of 16 px text, also in a wide window", async () => {
    const context = await browser.newContext({ viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true });
    const page = await context.newPage();
    await page.goto(url);
    const form = await page.locator("form").evaluate((e) => e.getBoundingClientRect().toJSON());
    assert.equal(form.width, 384);
    assert.equal(form.left, (844 - 384) / 2);
    for (const id of ["host", "code"]) {
      const field = await page.locator(`#${id}`).evaluate((e) => ({
        height: e.getBoundingClientRect().height,
        fontSize: getComputedStyle(e).fontSize,
      }));
      assert.deepEqual(field, { height: 44, fontSize: "16px" }, id);
    }
    await context.close();
  });
});
