#include "config/pairing_code.hpp"

#include <cstdio>
#include <cstdlib>

namespace vantorelle {

std::string format_pairing_code(unsigned number) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*u", PAIRING_CODE_DIGITS, number % 1000000u);
  return buf;
}

std::string generate_pairing_code() {
  // arc4random seeds itself from getrandom and draws without modulo bias.
  return format_pairing_code(arc4random_uniform(1000000u));
}

}  // namespace vantorelle
