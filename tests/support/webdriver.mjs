// A small W3C WebDriver client for WebKitGTK's WebKitWebDriver, for tests written for Node.
// The driver runs on a free loopback port and its session launches the program under test.

import { spawn } from "node:child_process";
import { createServer } from "node:net";
import { setTimeout as sleep } from "node:timers/promises";

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/// One driver process and one session on `binary`, started with `env`.
export class Session {
  static async start(binary, env, timeoutMs = 60000) {
    const port = await freePort();
    const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], { env, stdio: "ignore" });
    const session = new Session(driver, `http://127.0.0.1:${port}`);
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      try {
        await session.request("GET", "/status");
        break;
      } catch (error) {
        if (Date.now() > deadline || driver.exitCode !== null) {
          driver.kill();
          throw new Error(`WebKitWebDriver did not start: ${error}`);
        }
        await sleep(100);
      }
    }
    try {
      const value = await session.request("POST", "/session", {
        capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: [] } } },
      });
      session.id = value.sessionId;
    } catch (error) {
      await session.close();
      throw error;
    }
    return session;
  }

  constructor(driver, base) {
    this.driver = driver;
    this.base = base;
    this.id = null;
  }

  async request(method, path, body) {
    const response = await fetch(this.base + path, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = JSON.parse((await response.text()) || "{}");
    if (!response.ok) throw new Error(`${method} ${path}: ${answer.value?.error}: ${answer.value?.message}`);
    return answer.value;
  }

  command(method, path, body) {
    return this.request(method, `/session/${this.id}${path}`, body);
  }

  /// Runs `script` (a function body) in the page with `args`; answers what it returns.
  execute(script, ...args) {
    return this.command("POST", "/execute/sync", { script, args });
  }

  /// Polls the expression `script` until it is truthy; answers its value.
  async waitFor(script, timeoutMs = 20000) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.execute(`return (${script});`);
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`still false: ${script}`);
      await sleep(100);
    }
  }

  /// The first element matching `css`, waiting for it to appear.
  async find(css, timeoutMs = 10000) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const found = await this.command("POST", "/elements", { using: "css selector", value: css });
      if (found.length > 0) return found[0][ELEMENT];
      if (Date.now() > deadline) throw new Error(`no element ${css}`);
      await sleep(100);
    }
  }

  async click(css) {
    await this.command("POST", `/element/${await this.find(css)}/click`, {});
  }

  async type(css, text) {
    await this.command("POST", `/element/${await this.find(css)}/value`, { text });
  }

  /// Ends the session (the program quits with it) and the driver.
  async close() {
    if (this.id !== null) {
      await this.command("DELETE", "").catch(() => {});
      this.id = null;
    }
    if (this.driver.exitCode === null) {
      const exited = new Promise((resolve) => this.driver.once("exit", resolve));
      this.driver.kill("SIGTERM");
      await Promise.race([exited, sleep(10000).then(() => this.driver.kill("SIGKILL"))]);
    }
  }
}
