"""One save watched with strace: the new board is written to config.json.tmp and flushed to the
disk before the rename over config.json, and the directory is flushed after the rename, so that
a crash of the machine leaves the old board or the new one. Run with SAVE_BOARD set to the test
program that saves one board."""

import os
import re
import subprocess
import tempfile
import unittest

SAVE_BOARD = os.environ["SAVE_BOARD"]
CALLS = "write,fsync,fdatasync,rename,renameat,renameat2"
# "1234 fsync(3</dir/config.json.tmp>) = 0"; -y shows the path behind each descriptor.
LINE = re.compile(r"^\d+\s+(\w+)\((.*)\)\s+= (-?\d+)")


def steps(log, directory):
    """The calls of the log that concern `directory`, as (call, path...) with runs of writes to
    one file taken as one write."""
    found = []
    for line in log.splitlines():
        match = LINE.match(line)
        if not match or directory not in line:
            continue
        call, args, result = match.groups()
        if int(result) < 0:
            found.append(("failed", call))
        elif call.startswith("rename"):
            found.append(("rename", *re.findall(r'"([^"]*)"', args)))
        else:
            step = ("write" if call == "write" else "flush",
                    re.match(r"\d+<([^>]*)>", args).group(1))
            if not found or found[-1] != step:
                found.append(step)
    return found


class OneSave(unittest.TestCase):
    def test_write_flush_rename_flush_of_the_directory(self):
        with tempfile.TemporaryDirectory() as root:
            directory = os.path.join(os.path.realpath(root), "app.vantorelle.desktop")
            target = os.path.join(directory, "config.json")
            log = os.path.join(root, "strace.log")
            # LeakSanitizer cannot do its work under ptrace.
            env = dict(os.environ,
                       ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
            for existing in (False, True):  # the first save, and one over a file that exists
                with self.subTest(existing=existing):
                    subprocess.run(["strace", "-f", "-qq", "-y", "-e", f"trace={CALLS}",
                                    "-o", log, SAVE_BOARD, target], check=True, env=env)
                    with open(log, encoding="utf-8", errors="replace") as f:
                        self.assertEqual(steps(f.read(), directory), [
                            ("write", target + ".tmp"),
                            ("flush", target + ".tmp"),
                            ("rename", target + ".tmp", target),
                            ("flush", directory),
                        ])
                    self.assertTrue(os.path.isfile(target))
                    self.assertFalse(os.path.exists(target + ".tmp"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
