// The phone build in chromium, emulating an iPhone, against the real program: pairing through the
// form, the board in portrait and landscape, a press that reaches the fake osascript, saves made
// in the program's window, the reconnect after the program restarts, and a failed press's toast
// above the page tabs.
//
// Needs TCP port 47321 free for the program (CTest runs it in a private network namespace),
// a display for the program (with-display.sh), VANTORELLE_APP (the program),
// VANTORELLE_PHONE_DIST (the phone build) and VANTORELLE_SCREENSHOTS (where pictures go).

import assert from "node:assert/strict";
import { appendFileSync, chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { launchChromium, serve } from "../../ui/e2e/chromium.mjs";
import { portOpen } from "../support/program_port.mjs";
import { Session } from "../support/webdriver.mjs";

const APP = process.env.VANTORELLE_APP;
const PHONE_DIST = process.env.VANTORELLE_PHONE_DIST;
const SCREENSHOTS = process.env.VANTORELLE_SCREENSHOTS;
const CODE = "246810";
const IPHONE =
  "Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 Mobile/15E148 Safari/604.1";
/// Chromium as an iPhone in portrait, in the light theme.
const IPHONE_CONTEXT = {
  viewport: { width: 390, height: 844 },
  deviceScaleFactor: 2,
  isMobile: true,
  hasTouch: true,
  userAgent: IPHONE,
  colorScheme: "light",
};
const COPY_SCRIPT = 'tell application "System Events" to key code 8 using {command down}';

const BOARD = {
  version: 1,
  grid: { rows: 3, cols: 5 },
  pages: [
    {
      id: "p1",
      name: "ホーム",
      buttons: [
        { id: "copy", row: 0, col: 0, label: "コピー", icon: "copy", color: "solid", action: { type: "hotkey", keys: ["cmd", "c"] } },
        { id: "star", row: 0, col: 4, label: "右上", icon: "star", color: "muted", action: null },
        { id: "mail", row: 1, col: 2, label: "メール", icon: "mail", color: "outline", action: null },
      ],
    },
    { id: "p2", name: "仕事", buttons: [] },
  ],
  settings: { toggleHotkey: "", alwaysOnTop: true, theme: "light", remote: { enabled: true, code: CODE } },
};

// Each fake system tool appends its name and arguments as one JSON line.
const FAKE_TOOL = `#!/usr/bin/env node
const { appendFileSync } = require("node:fs");
const { basename } = require("node:path");
appendFileSync(process.env.FAKE_TOOL_LOG, JSON.stringify([basename(process.argv[1]), ...process.argv.slice(2)]) + "\\n");
`;

/// A fresh HOME with the board and the fake tools first on PATH; answers the program's environment,
/// its config.json and its tools' folder.
function prepareHome() {
  const home = mkdtempSync(join(tmpdir(), "vantorelle-phone-"));
  const configDir = join(home, ".config", "app.vantorelle.desktop");
  mkdirSync(configDir, { recursive: true });
  const configFile = join(configDir, "config.json");
  writeFileSync(configFile, JSON.stringify(BOARD));
  const tools = join(home, "tools");
  mkdirSync(tools);
  for (const name of ["osascript", "open", "pbcopy", "pbpaste"]) {
    writeFileSync(join(tools, name), FAKE_TOOL);
    chmodSync(join(tools, name), 0o755);
  }
  const log = join(home, "tools.log");
  appendFileSync(log, "");
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: join(home, ".config"),
    PATH: tools + ":" + process.env.PATH,
    FAKE_TOOL_LOG: log,
  };
  const toolCalls = () =>
    readFileSync(log, "utf8")
      .split("\n")
      .filter(Boolean)
      .map((line) => JSON.parse(line));
  return { env, toolCalls, configFile, tools };
}

async function until(check, what, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) assert.fail(`timed out: ${what}`);
    await sleep(100);
  }
}

let home;
let desktop;
let browser;
let server;
let phone;
const pageErrors = [];

/// Starts the program in its window, driven through WebKitWebDriver, and waits for its board.
async function startProgram() {
  desktop = await Session.start(APP, home.env);
  await desktop.waitFor("document.querySelector('button[title=\"コピー\"]') !== null");
}

const shot = (name) => phone.screenshot({ path: join(SCREENSHOTS, name) });
const statusText = () => phone.locator("header").textContent();
const dot = () => phone.locator("[data-status-dot]").getAttribute("data-status-dot");

/// The grid's displayed rows and columns, and where a cell sits among them.
function layout() {
  return phone.evaluate(() => {
    const grid = document.querySelector("[data-board-grid]");
    const style = getComputedStyle(grid);
    const box = (key) => document.querySelector(`[data-cell="${key}"]`).getBoundingClientRect();
    const [first, corner] = [box("0-0"), box("0-4")];
    return {
      rows: style.gridTemplateRows.split(" ").length,
      cols: style.gridTemplateColumns.split(" ").length,
      cornerBelow: corner.top > first.bottom,
      cornerRight: corner.left > first.right,
    };
  });
}

async function connect(host, code) {
  await phone.locator("#host").fill(host);
  await phone.locator("#code").fill(code);
  await phone.getByRole("button", { name: "つなぐ" }).tap();
}

before(async () => {
  assert.ok(APP && existsSync(APP), "VANTORELLE_APP must name the built program");
  assert.ok(
    PHONE_DIST && existsSync(join(PHONE_DIST, "index.html")),
    "the phone build is missing: run `npm run build:phone` in ui/ (scripts/build.sh does)",
  );
  mkdirSync(SCREENSHOTS, { recursive: true });
  home = prepareHome();
  await startProgram();
  server = await serve(PHONE_DIST);
  browser = await launchChromium();
  const context = await browser.newContext(IPHONE_CONTEXT);
  phone = await context.newPage();
  phone.on("pageerror", (error) => pageErrors.push(error));
  await phone.goto(`http://127.0.0.1:${server.address().port}/`);
});

after(async () => {
  await browser?.close();
  server?.close();
  await desktop?.close();
});

describe("the phone against the program", { timeout: 120000 }, () => {
  it("shows the connect form, and the waiting view while the Mac cannot be reached", async () => {
    await phone.getByRole("heading", { name: "Vantorelle" }).waitFor();
    assert.equal(await phone.getByRole("button", { name: "つなぐ" }).isDisabled(), true);
    await shot("phone-connect-form.png");
    // Nothing listens on port 1: the client keeps retrying.
    await connect("127.0.0.1:1", CODE);
    await phone.getByText("Mac につないでいます…").waitFor();
    await sleep(2500);
    await phone.getByText("Mac につないでいます…").waitFor();
    await shot("phone-waiting.png");
    await phone.getByRole("button", { name: "やめる" }).tap();
    assert.equal(await phone.locator("#host").inputValue(), "");
  });

  it("comes back pre-filled with the Mac's text after a wrong code", async () => {
    await connect("127.0.0.1", "000000");
    await phone.getByText("ペアリングコードが違います").waitFor();
    assert.deepEqual([await phone.locator("#host").inputValue(), await phone.locator("#code").inputValue()], ["127.0.0.1", "000000"]);
  });

  it("pairs and shows the 3 x 5 board transposed in portrait", async () => {
    await phone.locator("#code").fill(CODE);
    await phone.getByRole("button", { name: "つなぐ" }).tap();
    await phone.getByRole("button", { name: "コピー" }).waitFor();
    assert.equal(await statusText(), "接続中切断");
    assert.equal(await dot(), "connected");
    assert.deepEqual(await layout(), { rows: 5, cols: 3, cornerBelow: true, cornerRight: false });
    assert.deepEqual(await phone.getByRole("tab").allTextContents(), ["ホーム", "仕事"]);
    await shot("phone-board-portrait.png");
  });

  it("runs a press on the Mac and shows its ok mark", async () => {
    await phone.getByRole("button", { name: "コピー" }).tap();
    await phone.locator('[data-result="ok"]').waitFor();
    await until(
      () => home.toolCalls().some((call) => JSON.stringify(call) === JSON.stringify(["osascript", "-e", COPY_SCRIPT])),
      `osascript ${COPY_SCRIPT} in ${JSON.stringify(home.toolCalls())}`,
    );
    assert.equal(await phone.getByRole("alert").count(), 0);
  });

  it("shows the board untransposed in landscape", async () => {
    await phone.setViewportSize({ width: 844, height: 390 });
    await until(async () => (await layout()).rows === 3, "the landscape layout");
    assert.deepEqual(await layout(), { rows: 3, cols: 5, cornerBelow: false, cornerRight: true });
    await shot("phone-board-landscape.png");
    await phone.setViewportSize({ width: 390, height: 844 });
  });

  it("follows the saves made in the program's window", async () => {
    await desktop.click('button[aria-label="編集する"]');
    // Edit mode widens the window; a click before that lands where the cell was.
    await desktop.waitFor("window.innerWidth === 860 && document.querySelector('[data-cell=\"2-3\"]') !== null");
    await desktop.click('[data-cell="2-3"]');
    await desktop.type('input[aria-label="ラベル"]', "Fresh");
    await phone.getByRole("button", { name: "Fresh" }).waitFor();
    await desktop.click('button[aria-label="設定"]');
    await desktop.find("[role=radio]");
    await desktop.execute("[...document.querySelectorAll('[role=radio]')].find((e) => e.textContent.trim() === 'ダーク').click();");
    await until(() => phone.evaluate(() => document.documentElement.classList.contains("dark")), "the dark theme");
    await sleep(500); // the colours ease into the new palette
    await shot("phone-board-dark.png");
  });

  it("reconnects by itself when the program stops and starts again", async () => {
    await desktop.close();
    await until(async () => (await statusText()) === "つなぎ直しています…切断", "the reconnecting header");
    assert.equal(await dot(), "waiting");
    assert.equal(await phone.getByRole("button", { name: "Fresh" }).isVisible(), true);
    await until(async () => !(await portOpen()), "the old program's port to close");
    await startProgram();
    await until(async () => (await statusText()) === "接続中切断", "connected again", 30000);
    assert.equal(await dot(), "connected");
    assert.equal(await phone.evaluate(() => document.documentElement.classList.contains("dark")), true);
    assert.deepEqual(pageErrors, []);
  });

  it("is locked out by a renewed code, never sees it, and pairs when it is typed", async () => {
    // Every frame the phone receives from now on, by socket; the reload opens a new one.
    const received = new Map();
    phone.on("websocket", (ws) => {
      received.set(ws, []);
      ws.on("framereceived", (frame) => received.get(ws).push(String(frame.payload)));
    });
    await phone.reload();
    await until(async () => (await statusText()) === "接続中切断", "connected after the reload");
    const oldSockets = [...received.keys()];

    await desktop.click('button[aria-label="編集する"]');
    await desktop.waitFor("window.innerWidth === 860");
    await desktop.click('button[aria-label="設定"]');
    await desktop.click('button[aria-label="コードを作り直す"]');
    const savedCode = () => JSON.parse(readFileSync(home.configFile, "utf8")).settings.remote.code;
    const renewed = await until(() => (savedCode() !== CODE ? savedCode() : null), "the renewed code saved");

    await phone.getByText("ペアリングコードが違います").waitFor();
    assert.deepEqual([await phone.locator("#host").inputValue(), await phone.locator("#code").inputValue()], ["127.0.0.1", CODE]);
    const seen = oldSockets.flatMap((ws) => received.get(ws));
    assert.ok(seen.some((frame) => frame.includes('"type":"config"')), "the old socket's frames were recorded");
    assert.ok(!seen.some((frame) => frame.includes(renewed)), `a frame with the renewed code reached the phone: ${seen.join("\n")}`);
    assert.equal(seen.at(-1), '{"message":"ペアリングコードが違います","type":"error"}');

    await phone.locator("#code").fill(renewed);
    await phone.getByRole("button", { name: "つなぐ" }).tap();
    await until(async () => (await statusText()) === "接続中切断", "paired with the renewed code");
    await phone.getByRole("button", { name: "Fresh" }).waitFor();
    assert.deepEqual(pageErrors, []);
  });
});

// A board of three pages whose app button fails the way our `open` does on Linux for an
// application that is not installed, with a long name so that the toast takes several lines.
const MISSING_APP =
  "Vantorelle Sample Application With A Rather Long Name, Longer Than A Landscape Phone Is Wide, That Is Installed Nowhere";
const MISSING_APP_ERROR = `Unable to find application named '${MISSING_APP}'`;
const TOAST_BOARD = {
  ...BOARD,
  pages: [
    {
      id: "p1",
      name: "ホーム",
      buttons: [
        BOARD.pages[0].buttons[0],
        { id: "app", row: 1, col: 1, label: "アプリ", icon: "app-window", color: "muted", action: { type: "launchApp", app: MISSING_APP } },
      ],
    },
    { id: "p2", name: "仕事", buttons: [{ id: "mail2", row: 0, col: 0, label: "メール", icon: "mail", color: "solid", action: null }] },
    { id: "p3", name: "音楽", buttons: [] },
  ],
};
const FAILING_OPEN = `#!/bin/sh
[ "$1" = -a ] && { echo "Unable to find application named '$2'" >&2; exit 1; }
exit 0
`;

describe("the toast on the phone", { timeout: 120000 }, () => {
  let toastPhone;
  let toastContext;

  /// The toast's box, the tab strip's top and whether a tap at each tab's centre reaches it.
  const placement = () =>
    toastPhone.evaluate(async () => {
      const toast = document.querySelector("[role=alert]");
      await Promise.all(toast.getAnimations().map((animation) => animation.finished));
      const tabs = [...document.querySelectorAll("[role=tab]")].map((tab) => {
        const box = tab.getBoundingClientRect();
        return tab.contains(document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2));
      });
      const strip = document.querySelector("[role=tablist]")?.getBoundingClientRect().top;
      return { toast: toast.getBoundingClientRect().toJSON(), strip, tabs, width: innerWidth, height: innerHeight };
    });

  const near = (actual, expected, what) => assert.ok(Math.abs(actual - expected) <= 0.5, `${what}: ${actual}, not ${expected}`);

  /// The program started again on `board`.
  async function restartOn(board) {
    await desktop.close();
    await until(async () => !(await portOpen()), "the program's port to close");
    writeFileSync(home.configFile, JSON.stringify(board));
    await startProgram();
  }

  before(async () => {
    writeFileSync(join(home.tools, "open"), FAILING_OPEN);
    await restartOn(TOAST_BOARD);
    toastContext = await browser.newContext(IPHONE_CONTEXT);
    await toastContext.addInitScript((code) => {
      localStorage.setItem("vantorelle.remote", JSON.stringify({ host: "127.0.0.1", code }));
    }, CODE);
    toastPhone = await toastContext.newPage();
    toastPhone.on("pageerror", (error) => pageErrors.push(error));
    await toastPhone.goto(`http://127.0.0.1:${server.address().port}/`);
    await toastPhone.getByRole("button", { name: "アプリ" }).waitFor();
  });

  after(async () => {
    await toastContext?.close();
    writeFileSync(join(home.tools, "open"), FAKE_TOOL);
  });

  for (const [orientation, viewport] of [
    ["portrait", { width: 390, height: 844 }],
    ["landscape", { width: 844, height: 390 }],
  ]) {
    it(`stands 16 px above the tabs in ${orientation}, leaving every tab to be tapped`, async () => {
      await toastPhone.setViewportSize(viewport);
      await toastPhone.getByRole("button", { name: "アプリ" }).tap();
      await toastPhone.getByRole("alert").getByText(MISSING_APP_ERROR).waitFor();
      const { toast, strip, tabs, width } = await placement();
      near(toast.bottom, strip - 16, "the toast's bottom");
      near(toast.left + toast.width / 2, width / 2, "the toast's centre");
      // The long text takes all the width it may have.
      near(toast.width, width - 32, "the toast's width");
      assert.ok(toast.height > 40, `one line only, ${toast.height} px high`);
      assert.deepEqual(tabs, [true, true, true]);
      await toastPhone.screenshot({ path: join(SCREENSHOTS, `phone-toast-${orientation}.png`) });

      await toastPhone.getByRole("tab", { name: "仕事" }).tap();
      await toastPhone.getByRole("button", { name: "メール" }).waitFor();
      assert.equal(await toastPhone.getByRole("tab", { name: "仕事" }).getAttribute("aria-selected"), "true");
      assert.equal(await toastPhone.getByRole("alert").isVisible(), true);
      await toastPhone.getByRole("tab", { name: "ホーム" }).tap();
      await toastPhone.getByRole("alert").getByRole("button", { name: "閉じる" }).tap();
      assert.equal(await toastPhone.getByRole("alert").count(), 0);
    });
  }

  it("stays 16 px above the bottom edge once the board has one page left", async () => {
    await toastPhone.setViewportSize({ width: 390, height: 844 });
    await toastPhone.getByRole("button", { name: "アプリ" }).tap();
    await toastPhone.getByRole("alert").waitFor();
    await restartOn({ ...TOAST_BOARD, pages: TOAST_BOARD.pages.slice(0, 1) });
    await until(async () => (await toastPhone.getByRole("tab").count()) === 0, "the one-page board on the phone", 30000);
    assert.equal(await toastPhone.getByRole("alert").getByText(MISSING_APP_ERROR).isVisible(), true);
    const { toast, height } = await placement();
    near(toast.bottom, height - 16, "the toast's bottom");
    assert.deepEqual(pageErrors, []);
  });
});
