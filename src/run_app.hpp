#pragma once

// The program's entry: builds the application shell and runs its event loop.

namespace vantorelle {

/// Creates the shell with its services, the setup step and the command dispatcher, builds the
/// application context on its own thread, and runs the event loop on the calling (main)
/// thread. Does not return: the process ends inside the loop, or with status 101 when the
/// application cannot start.
[[noreturn]] void run_app();

}  // namespace vantorelle
