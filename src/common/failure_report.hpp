#pragma once

// Exceptions that escape a task or a thread and have nobody left to answer: each is told on
// standard error, so a failure never passes without a trace.

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace vantorelle {

/// What the exception says: its `what()`, or none for one that is no std::exception.
std::optional<std::string> exception_text(std::exception_ptr failure);

/// Writes "Vantorelle: <where>で例外が起きました: <exception text>" as one line on standard
/// error. `where` names what was running, in the program's own words.
void report_exception(std::string_view where, std::exception_ptr failure);

}  // namespace vantorelle
