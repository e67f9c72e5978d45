#include "common/failure_report.hpp"

#include <cstdio>

#include "common/text.hpp"

namespace vantorelle {

std::optional<std::string> exception_text(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return std::nullopt;
  }
}

void report_exception(std::string_view where, std::exception_ptr failure) {
  // One write for the whole line, so lines of threads that fail together do not interleave.
  const std::string line = "Vantorelle: " + std::string(where) + "で例外が起きました: " +
                           utf8_lossy(exception_text(failure).value_or("不明な例外")) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace vantorelle
