#include "engine/codecs/compressor.h"

#include "engine/codecs/lavc_compressor.h"
#include "engine/codecs/rle_codec.h"

extern "C" {
#include <libavutil/log.h>
}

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

CompressorTable& CompressorTable::instance() {
  static CompressorTable table;
  return table;
}

// The installed compressors, in index order: the libavcodec entries whose encoder this
// build of the library has, then our own run-length coder.
CompressorTable::CompressorTable() {
  av_log_set_level(AV_LOG_QUIET);  // the engine reports through result codes, never prints
  entries_ = makeLavcCompressors();
  entries_.push_back(std::make_unique<RleCompressor>());
}

Compressor* CompressorTable::find(FOURCC code) const {
  for (const auto& entry : entries_) {
    if (entry->code() == code) return entry.get();
  }
  return nullptr;
}

Compressor* CompressorTable::find(const std::string& code) const {
  if (code.size() != 4) return nullptr;
  FOURCC value = 0;
  for (std::size_t i = 0; i < 4; ++i) value |= FOURCC{static_cast<unsigned char>(code[i])} << (8 * i);
  return find(value);
}

}  // namespace moravel::codecs
