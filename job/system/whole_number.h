// Whole numbers as both programs read them, from project files, number boxes and the command
// line alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace moravel {

// Optional blanks, an optional sign, then decimal digits, or hexadecimal digits after "$" or
// "0x" ("$64" is 100); it must fit in 32 bits (hexadecimal up to eight digits, read as the
// bit pattern). Anything else gives nothing.
std::optional<std::int32_t> parseWholeNumber(std::string_view text);

}  // namespace moravel
