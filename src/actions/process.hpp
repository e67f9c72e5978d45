#pragma once

// The program's one way to start a child process: a tool found by its bare name through PATH,
// arguments passed separately (never through a shell), awaited without a time limit.

#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace vantorelle {

/// Where the child's standard output and standard error go.
enum class ChildOutput { capture, inherit };

/// A child process to run.
struct ChildCommand {
  /// Bare tool name, looked up in PATH.
  std::string program{};
  std::vector<std::string> args{};
  /// Bytes written to the child's standard input through a pipe, then closed; none: the null
  /// device.
  std::optional<std::string> input{};
  /// Without `input`: the program's own standard input instead of the null device.
  bool inherit_input = false;
  ChildOutput output = ChildOutput::capture;
};

/// How a child ended and what it wrote.
struct ChildResult {
  /// The exit status; none when the child was ended by a signal.
  std::optional<int> exit_code;
  /// The signal that ended the child, or 0.
  int signal = 0;
  /// Captured standard output and standard error, raw bytes (empty when inherited).
  std::string out;
  std::string err;

  /// Exited with status 0.
  bool success() const { return exit_code == 0; }
};

/// Starts `command`, feeds its input, collects both outputs and waits for its end. The child
/// gets no descriptor of ours but its three standard streams. Output is collected until the
/// child ends, then what its pipes still hold is taken: a program that it started and that
/// keeps the pipes open delays nothing. A child that cannot be started, written to or awaited
/// answers the system error's text.
Result<ChildResult> run_child(const ChildCommand& command);

}  // namespace vantorelle
