// The settings of one compressor. Compiled into the FFmpeg module as well: it holds no state.
#include "engine/codecs/compressor.h"

namespace moravel::codecs {

std::string CompressorSettings::value(const std::string& name) const {
  for (const auto& item : items_) {
    if (item.name == name && item.current >= 0 &&
        static_cast<std::size_t>(item.current) < item.choices.size()) {
      return item.choices[static_cast<std::size_t>(item.current)];
    }
  }
  return {};
}

void CompressorSettings::takeChoices(const CompressorSettings& edited) {
  const auto& changed = edited.items();
  if (changed.size() != items_.size()) return;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const int choice = changed[i].current;
    if (changed[i].name == items_[i].name && choice >= 0 &&
        static_cast<std::size_t>(choice) < items_[i].choices.size()) {
      items_[i].current = choice;
    }
  }
}

}  // namespace moravel::codecs
