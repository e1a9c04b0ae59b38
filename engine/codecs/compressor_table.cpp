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

CompressorTable& CompressorTable::instance() {
  static CompressorTable table;
  return table;
}

// The installed compressors are registered here, in index order.
CompressorTable::CompressorTable() = default;

Compressor* CompressorTable::find(FOURCC code) const {
  for (const auto& entry : entries_) {
    if (entry->code() == code) return entry.get();
  }
  return nullptr;
}

}  // namespace moravel::codecs
