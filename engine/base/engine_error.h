// Failures of the engine, raised by every part of it. Every failure carries an English message for the user;
// the soundtrack merge raises its own assertion-failure type so that callers can tell a
// failing service call during the merge from the rest.
#pragma once

#include <stdexcept>
#include <string>

namespace moravel {

class EngineError : public std::runtime_error {
 public:
  explicit EngineError(const std::string& message) : std::runtime_error(message) {}
};

// Message: text + eight upper-case hex digits of the code + " (" source position ")".
class AssertionFailure : public EngineError {
 public:
  explicit AssertionFailure(const std::string& message) : EngineError(message) {}
};

}  // namespace moravel
