"""What a stranger on the network does to the program's phone port on loopback: connections that
never pair, and a hello far larger than any hello."""

import os
import socket
import struct
import time

from phone import Phone

PORT = 47321
UPGRADE = (b"GET /ws HTTP/1.1\r\nHost: x\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
           b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")


def pairs(code, timeout=10):
    """Whether a new phone pairs with `code` and gets the board."""
    try:
        phone = Phone(port=PORT, timeout=timeout)
        try:
            return phone.pair(code)["type"] == "config"
        finally:
            phone.close()
    except (OSError, EOFError, ConnectionError, ValueError):
        return False


def wait_until_serving(code, timeout=30):
    deadline = time.monotonic() + timeout
    while not pairs(code, timeout=5):
        if time.monotonic() > deadline:
            raise RuntimeError("the program does not serve phones")
        time.sleep(0.1)


def upgrade(sock):
    """Sends the upgrade request on `sock`; answers the head of the answer."""
    sock.sendall(UPGRADE)
    answer = b""
    while b"\r\n\r\n" not in answer:
        data = sock.recv(4096)
        if not data:
            raise EOFError("the program ended the connection before its answer")
        answer += data
    return answer


def huge_hello_head(size):
    """The header of a masked text frame of `size` bytes (the mask all zero)."""
    return bytes([0x81, 0x80 | 127]) + struct.pack("!Q", size) + b"\0\0\0\0"


def silent_connections(count):
    """`count` connections that send nothing, opened no faster than the listen backlog takes."""
    silent = []
    for i in range(count):
        s = socket.socket()
        s.setblocking(False)
        s.connect_ex(("127.0.0.1", PORT))
        silent.append(s)
        if i % 50 == 49:
            time.sleep(0.02)
    return silent


def limited_program(home, app, open_files):
    """A script in `home` that starts `app` with an open-files limit of `open_files`."""
    limited = os.path.join(home, "limited-program")
    with open(limited, "w", encoding="utf-8") as f:
        f.write(f'#!/bin/sh\nexec prlimit --nofile={open_files}:{open_files} -- "{app}" "$@"\n')
    os.chmod(limited, 0o755)
    return limited
