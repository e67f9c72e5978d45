// The program's fixed phone port, as a test or a benchmark on this machine sees it.

import { connect } from "node:net";

/// Whether something accepts connections on the program's port 47321 on loopback.
export function portOpen() {
  return new Promise((resolve) => {
    const socket = connect(47321, "127.0.0.1");
    socket.once("connect", () => {
      socket.destroy();
      resolve(true);
    });
    socket.once("error", () => resolve(false));
  });
}
