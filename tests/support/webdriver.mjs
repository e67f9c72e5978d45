// A small W3C WebDriver client for WebKitGTK's WebKitWebDriver, for tests written for Node.
// The driver runs on a free loopback port and its session launches the program under test.

import { spawn } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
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

  /// The processes the driver started: the program under test.
  programs() {
    try {
      return readdirSync(`/proc/${this.driver.pid}/task`).flatMap((task) =>
        readFileSync(`/proc/${this.driver.pid}/task/${task}/children`, "utf8").split(" ").filter(Boolean).map(Number),
      );
    } catch {
      return [];
    }
  }

  /// Ends the session and the driver. The program is ended too: the session's end asks it to
  /// quit, and what is still running after that is terminated.
  async close() {
    const programs = this.programs();
    if (this.id !== null) {
      await this.command("DELETE", "").catch(() => {});
      this.id = null;
    }
    const running = (pid) => {
      try {
        process.kill(pid, 0);
        return true;
      } catch {
        return false;
      }
    };
    for (const signal of ["SIGTERM", "SIGKILL"]) {
      const deadline = Date.now() + 5000;
      while (programs.some(running) && Date.now() < deadline) await sleep(50);
      for (const pid of programs.filter(running)) {
        console.error(`webdriver: the program (${pid}) still runs after the session's end; sending ${signal}`);
        process.kill(pid, signal);
      }
    }
    if (this.driver.exitCode === null) {
      const exited = new Promise((resolve) => this.driver.once("exit", resolve));
      this.driver.kill("SIGTERM");
      await Promise.race([exited, sleep(10000).then(() => this.driver.kill("SIGKILL"))]);
    }
  }
}
