/*
 * Scans UTF-8 one sequence at a time. The validity check, the lossy copy and the trimming share
 * one decoder, which reports how many bytes it covered and whether they were well formed. Its
 * answer is never 0, so the loops that add it always move on.
 */
#include "common/text.hpp"

#include <cstddef>
#include <cstdint>

namespace vantorelle {
namespace {

// Length of the well-formed sequence starting at s[i], or the length of the maximal
// ill-formed prefix there (at least 1) with `ok` false.
std::size_t next_sequence(std::string_view s, std::size_t i, bool& ok, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  ok = false;
  if (b0 < 0x80) {
    ok = true;
    cp = b0;
    return 1;
  }
  std::size_t need;
  // Bounds for the second byte only; the lead bytes E0, ED, F0 and F4 narrow them to shut out
  // overlong forms, surrogates and values past U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0)
      lo = 0xA0;
    if (b0 == 0xED)
      hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0)
      lo = 0x90;
    if (b0 == 0xF4)
      hi = 0x8F;  // at most U+10FFFF
  } else {
    return 1;
  }
  std::size_t n = 1;
  for (std::size_t k = 0; k < need; ++k) {
    if (i + n >= s.size())
      return n;
    const auto b = static_cast<unsigned char>(s[i + n]);
    const unsigned char l = k == 0 ? lo : 0x80;
    const unsigned char h = k == 0 ? hi : 0xBF;
    if (b < l || b > h)
      return n;
    // Each continuation byte adds six bits: E2 82 AC builds 0x2, then 0x82, then 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
    ++n;
  }
  ok = true;
  return n;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  bool ok;
  char32_t cp;
  for (std::size_t i = 0; i < bytes.size();) {
    i += next_sequence(bytes, i, ok, cp);
    if (!ok)
      return false;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  bool ok;
  char32_t cp;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = next_sequence(bytes, i, ok, cp);
    if (ok) {
      out.append(bytes.substr(i, n));
    } else {
      // E2 82 41 becomes one U+FFFD followed by A, because `n` covers just the ill-formed prefix.
      out.append("\xEF\xBF\xBD");
    }
    i += n;
  }
  return out;
}

std::string_view trim_white_space(std::string_view text) {
  bool ok;
  char32_t cp;
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t n = next_sequence(text, begin, ok, cp);
    if (!ok || !is_white_space(cp))
      break;
    begin += n;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last character.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
      --start;
    const std::size_t n = next_sequence(text, start, ok, cp);
    // A sequence that does not reach exactly to `end` leaves stray bytes behind it, so trimming
    // stops; E3 80 80 at the end decodes as U+3000 and is dropped whole.
    if (!ok || start + n != end || !is_white_space(cp))
      break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace vantorelle
