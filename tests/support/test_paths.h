// Paths that tests need: third-party sample media and a fresh scratch folder per test.
#pragma once

#include <string>

namespace moravel::testing {

// A file of the shared sample media, for example media("hound/pcmwaveformat_16bit.wav").
inline std::string media(const std::string& relative) {
  return std::string(MORAVEL_TESTMEDIA) + "/" + relative;
}

// A new empty folder under the build tree, unique to this process and name.
std::string scratchDir(const std::string& name);

}  // namespace moravel::testing
