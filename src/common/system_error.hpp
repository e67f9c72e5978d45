#pragma once

// The one form of the operating system's error texts: its description and the error number,
// for example "No such file or directory (os error 2)".

#include <string>
#include <system_error>

namespace vantorelle {

/// The text of errno value `errnum`.
std::string system_error_text(int errnum);

/// The text of a system error code; other categories give their message alone. Boost's error
/// codes convert to this one, the system category to the system category.
std::string system_error_text(const std::error_code& ec);

}  // namespace vantorelle
