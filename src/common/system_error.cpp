#include "common/system_error.hpp"

#include <cstring>

namespace vantorelle {

std::string system_error_text(int errnum) {
  char buf[256];
  // GNU strerror_r may answer a static text instead of filling buf.
  const char* text = strerror_r(errnum, buf, sizeof buf);
  return std::string(text) + " (os error " + std::to_string(errnum) + ")";
}

std::string system_error_text(const std::error_code& ec) {
  if (ec.category() == std::system_category() || ec.category() == std::generic_category()) {
    return system_error_text(ec.value());
  }
  return ec.message();
}

}  // namespace vantorelle
