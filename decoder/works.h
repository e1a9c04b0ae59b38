// What moravel-decoder can be asked to do, by name: the decoders, and the checks that the
// sandbox holds (each tries one thing the filter forbids, and must die trying).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace moravel::decoder {

struct Work {
  std::string_view name;
  // Runs before the filter goes on, with the input: opens what the decoder will need from
  // files (fonts). May be null.
  void (*prepare)(const std::vector<std::uint8_t>& input);
  // Runs under the filter; the bytes to hand back.
  std::string (*run)(const std::vector<std::uint8_t>& input);
};

// The work of that name; null for none.
const Work* findWork(std::string_view name);

}  // namespace moravel::decoder
