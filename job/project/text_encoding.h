// Text decoding for project files: they are UTF-8, but files written on other systems come
// in the Cyrillic Windows code page 1251.
#pragma once

#include <string>
#include <string_view>

namespace moravel::project {

// True when bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// Decodes code page 1251 into UTF-8. The one byte the code page leaves undefined (0x98)
// becomes U+FFFD.
std::string cp1251ToUtf8(std::string_view bytes);

}  // namespace moravel::project
