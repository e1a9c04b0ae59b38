/*
 * Reads a whole number from text: it trims blanks, takes at most one sign, then reads either up to
 * eight hexadecimal digits as a raw 32-bit pattern or decimal digits checked against the signed
 * 32-bit range.
 */
#include "job/system/whole_number.h"

#include <limits>

namespace moravel {

namespace {

// Only spaces and tabs are blanks, and only at the ends, so "- 5" gives nothing.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::int32_t> parseWholeNumber(std::string_view text) {
  text = trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t magnitude = 0;
  if (text.front() == '$' || (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))) {
    text.remove_prefix(text.front() == '$' ? 1 : 2);
    // "$" or "0x" with no digits gives nothing, and so do more than eight digits; eight digits
    // fill exactly 32 bits, so no shift loses a digit.
    if (text.empty() || text.size() > 8) return std::nullopt;
    std::uint32_t bits = 0;
    for (const char c : text) {
      const int d = hexDigit(c);
      if (d < 0) return std::nullopt;
      bits = (bits << 4) | static_cast<std::uint32_t>(d);
    }
    const auto value = static_cast<std::int32_t>(bits);  // the bit pattern, as 32-bit readers do
    // Negated in unsigned arithmetic, which wraps instead of overflowing: "-$1" gives -1 and
    // "-$FFFFFFFF" gives 1.
    return negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(value)) : value;
  }
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    // The cap is 2147483648, one above the largest int32, so that "-2147483648" passes; without a
    // minus sign the check below refuses it.
    if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace moravel
