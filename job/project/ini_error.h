// Failures of reading or writing INI text; the message says what is wrong and where.
#pragma once

#include <stdexcept>
#include <string>

namespace moravel::project {

class IniFormatError : public std::runtime_error {
 public:
  explicit IniFormatError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace moravel::project
