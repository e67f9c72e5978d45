"""What strangers on the network cost the program, for one or more builds side by side:

    tests/support/private-network.sh tests/support/with-display.sh \\
        python3 bench/strangers.py build/src/vantorelle [OTHER_BUILD ...]

For each build, in a fresh HOME, with port 47321 in the namespace of its own:
- memory: resident memory before and after 200 connections each send all but the last byte of a
  16 MiB hello (upgrade, then one text frame), held open;
- descriptors: with the program's open-files limit at 4,096, 5,000 silent TCP connections, then
  a save through the page (its answer, and whether config.json holds it) and 26 pairings.
Prints one JSON line per build and case. Needs root (the namespace) and WebKitWebDriver."""

import json
import os
import resource
import socket
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
from program_home import make_home, one_page_board  # noqa: E402
from strangers import (PORT, huge_hello_head, limited_program, pairs,  # noqa: E402
                       silent_connections, upgrade, wait_until_serving)
import webdriver  # noqa: E402

CODE = "123456"
BOARD = one_page_board(CODE)


def rss_mb(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return round(int(line.split()[1]) / 1024)
    return None


def descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def memory(app):
    _, _, env = make_home(BOARD, prefix="vantorelle-bench-")
    program = subprocess.Popen([app], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        wait_until_serving(CODE)
        time.sleep(1)
        before = rss_mb(program.pid)
        size = 16 * 1024 * 1024
        frame = huge_hello_head(size) + b"a" * (size - 1)
        held = []
        lock = threading.Lock()

        def send_hello():
            s = socket.create_connection(("127.0.0.1", PORT))
            upgrade(s)
            try:
                s.sendall(frame)
            except OSError:
                pass  # refused on the way
            with lock:
                held.append(s)

        senders = [threading.Thread(target=send_hello) for _ in range(200)]
        for t in senders:
            t.start()
        peak = before
        while any(t.is_alive() for t in senders):
            peak = max(peak, rss_mb(program.pid))
            time.sleep(0.05)
        peak = max(peak, rss_mb(program.pid))
        for s in held:
            s.close()
        return {"rss_before_mb": before, "rss_with_200_huge_hellos_mb": peak}
    finally:
        program.kill()
        program.wait()


def saves_and_pairings(app):
    home, config, env = make_home(BOARD, prefix="vantorelle-bench-")
    session = webdriver.Session(limited_program(home, app, 4096), env)
    silent = []
    try:
        session.wait_for("document.querySelector('main') !== null", timeout=30)
        wait_until_serving(CODE)
        silent = silent_connections(5000)
        time.sleep(1)
        held = descriptors(session.program_pid)
        board = one_page_board(CODE, page_name="保存")
        try:
            answer = webdriver.bridge_call(session, "save_config", {"config": board})
        except webdriver.WebDriverError as e:
            answer = {"no answer": str(e)[:120]}
        with open(os.path.join(config, "config.json"), encoding="utf-8") as f:
            stored = "保存" in f.read()
        started = time.monotonic()
        paired = sum(pairs(CODE, timeout=5) for _ in range(26))
        return {"descriptors_held": held, "save_answer": answer, "save_stored": stored,
                "pairings": f"{paired} of 26", "pairing_seconds": round(time.monotonic() - started, 1)}
    finally:
        for s in silent:
            s.close()
        session.close()


def main():
    _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    for app in sys.argv[1:]:
        app = os.path.abspath(app)
        print(json.dumps({"program": app, "case": "memory", **memory(app)}), flush=True)
        print(json.dumps({"program": app, "case": "descriptors", **saves_and_pairings(app)},
                         ensure_ascii=False), flush=True)


if __name__ == "__main__":
    main()
