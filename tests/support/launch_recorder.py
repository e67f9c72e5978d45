"""A stand-in application for launch tests: each start appends one JSON line to the log named
by its first argument ({"pid", "args", "fds": {fd: target}}), then keeps running for a minute
with the descriptors it was given, as an application would."""

import json
import os
import signal
import sys
import time


def install(path, log):
    """An executable at `path` that starts the recorder with `log`; answers the path."""
    with open(path, "w", encoding="utf-8") as f:
        f.write(f'#!/bin/sh\nexec "{sys.executable}" "{os.path.abspath(__file__)}" "{log}" "$@"\n')
    os.chmod(path, 0o755)
    return path


def desktop_entry(folder, file_name, name, command, mime_types=()):
    """A desktop entry `file_name` in `folder` named `name` that runs `command` with its URIs."""
    os.makedirs(folder, exist_ok=True)
    lines = ["[Desktop Entry]", "Type=Application", f"Name={name}", f"Exec={command} %U"]
    if mime_types:
        lines.append("MimeType=" + "".join(t + ";" for t in mime_types))
    path = os.path.join(folder, file_name)
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return path


def records(log):
    if not os.path.exists(log):
        return []
    with open(log, encoding="utf-8") as f:
        return [json.loads(line) for line in f]


def wait_for_records(log, count, timeout=20):
    """The records once there are `count` of them; fails after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while len(records(log)) < count:
        if time.monotonic() > deadline:
            raise TimeoutError(f"{len(records(log))} of {count} launches recorded")
        time.sleep(0.02)
    return records(log)


def stop_all(log):
    """Ends every recorded start that still runs."""
    for record in records(log):
        try:
            # Only while it is still the recorder's sleep, not a process that reused the id.
            with open(f"/proc/{record['pid']}/cmdline", "rb") as f:
                if f.read().split(b"\0")[0] == b"sleep":
                    os.kill(record["pid"], signal.SIGKILL)
        except (FileNotFoundError, ProcessLookupError):
            pass


def main():
    log, args = sys.argv[1], sys.argv[2:]
    fds = {}
    for fd in os.listdir("/proc/self/fd"):
        try:
            fds[fd] = os.readlink(f"/proc/self/fd/{fd}")
        except OSError:
            pass  # the listing's own descriptor, already closed
    with open(log, "a", encoding="utf-8") as f:
        f.write(json.dumps({"pid": os.getpid(), "args": args, "fds": fds}) + "\n")
    os.execvp("sleep", ["sleep", "60"])


if __name__ == "__main__":
    main()
