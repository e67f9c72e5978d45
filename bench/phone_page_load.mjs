// The time from opening the phone page to the Mac's board, with the connection saved from an
// earlier visit: Debian's chromium as an iPhone against the real program, each run in a fresh
// browser context (nothing cached), the phone builds given in turn, A B A B ...
//
//   tests/support/private-network.sh tests/support/with-display.sh \
//     node bench/phone_page_load.mjs [--runs N] [--wifi] DIST [DIST...]
//
// The program runs on its fixed port 47321, hence the private network namespace. --wifi gives
// the page a link of 30 Mbit/s down, 15 Mbit/s up and 10 ms latency in place of bare loopback.
// The time is the page's own clock from the start of the navigation to the first frame in which
// the board's grid stands; it prints each build's median, minimum and maximum in milliseconds.

import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";

import { launchChromium, serve } from "../ui/e2e/chromium.mjs";
import { portOpen } from "../tests/support/program_port.mjs";

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const APP = process.env.VANTORELLE_APP ?? join(ROOT, "build/src/vantorelle");
const CODE = "135790";
const IPHONE =
  "Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 Mobile/15E148 Safari/604.1";
const WIFI = { offline: false, latency: 10, downloadThroughput: (30e6 / 8) | 0, uploadThroughput: (15e6 / 8) | 0 };

const { values: options, positionals: dists } = parseArgs({
  allowPositionals: true,
  options: { runs: { type: "string", default: "15" }, wifi: { type: "boolean", default: false } },
});
if (dists.length === 0) {
  console.error("usage: phone_page_load.mjs [--runs N] [--wifi] DIST [DIST...]");
  process.exit(2);
}

/// The default-sized board of three pages, remote operation on.
function boardHome() {
  const home = mkdtempSync(join(tmpdir(), "vantorelle-page-load-"));
  const configDir = join(home, ".config", "app.vantorelle.desktop");
  mkdirSync(configDir, { recursive: true });
  const buttons = Array.from({ length: 15 }, (_, i) => ({
    id: `b${i}`,
    row: Math.floor(i / 5),
    col: i % 5,
    label: `ボタン ${i + 1}`,
    icon: "star",
    color: "solid",
    action: null,
  }));
  const board = {
    version: 1,
    grid: { rows: 3, cols: 5 },
    pages: ["ホーム", "仕事", "音楽"].map((name, i) => ({ id: `p${i}`, name, buttons })),
    settings: { toggleHotkey: "", alwaysOnTop: true, theme: "light", remote: { enabled: true, code: CODE } },
  };
  writeFileSync(join(configDir, "config.json"), JSON.stringify(board));
  return { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, ".config") };
}

// Records, in the page, when the grid first stands in a drawn frame.
const RECORD_BOARD_TIME = `
  localStorage.setItem("vantorelle.remote", JSON.stringify({ host: "127.0.0.1", code: "${CODE}" }));
  new MutationObserver((_, observer) => {
    if (document.querySelector("[data-board-grid]") === null) return;
    observer.disconnect();
    requestAnimationFrame(() => { window.boardShownAt = performance.now(); });
  }).observe(document, { childList: true, subtree: true });
`;

async function timeToBoard(browser, url) {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 },
    deviceScaleFactor: 3,
    isMobile: true,
    hasTouch: true,
    userAgent: IPHONE,
  });
  try {
    await context.addInitScript(RECORD_BOARD_TIME);
    const page = await context.newPage();
    if (options.wifi) {
      const cdp = await context.newCDPSession(page);
      await cdp.send("Network.emulateNetworkConditions", WIFI);
    }
    await page.goto(url);
    await page.waitForFunction(() => window.boardShownAt !== undefined, null, { timeout: 20000 });
    return await page.evaluate(() => window.boardShownAt);
  } finally {
    await context.close();
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const program = spawn(APP, [], { env: boardHome(), stdio: "ignore" });
const servers = await Promise.all(dists.map((dist) => serve(resolve(dist))));
const browser = await launchChromium();
try {
  for (let i = 0; !(await portOpen()); i++) {
    if (i > 200 || program.exitCode !== null) throw new Error("the program did not open port 47321");
    await sleep(100);
  }
  const urls = servers.map((server) => `http://127.0.0.1:${server.address().port}/`);
  const times = dists.map(() => []);
  // One run of each first, not counted: the program's and the browser's first start.
  for (const url of urls) await timeToBoard(browser, url);
  for (let run = 0; run < Number(options.runs); run++) {
    for (const [index, url] of urls.entries()) times[index].push(await timeToBoard(browser, url));
  }
  console.log(`${options.runs} runs each, ${options.wifi ? "emulated Wi-Fi" : "loopback"}; ms from navigation start`);
  for (const [index, dist] of dists.entries()) {
    const t = times[index];
    console.log(
      `${dist}: median ${median(t).toFixed(1)}, min ${Math.min(...t).toFixed(1)}, max ${Math.max(...t).toFixed(1)}`,
    );
  }
} finally {
  await browser.close();
  for (const server of servers) server.close();
  program.kill();
}
