#include "engine/codecs/compressor.h"

#include <mutex>

#include "engine/codecs/rle_codec.h"
#include "engine/media_module/media_module.h"

namespace moravel::codecs {

CompressorTable& CompressorTable::instance() {
  static CompressorTable table;
  return table;
}

CompressorTable::CompressorTable() { own_.push_back(std::make_unique<RleCompressor>()); }

// The installed compressors, in index order: the FFmpeg module's entries (those whose encoder
// this build of libavcodec has), then our own. Without the module, only our own.
void CompressorTable::load() const {
  std::call_once(loaded_, [this] {
    if (const media::MediaModule* module = media::mediaModule()) {
      for (auto& entry : module->makeCompressors()) entries_.push_back(std::move(entry));
    }
    problem_ = media::mediaModuleProblem();
    entries_.insert(entries_.end(), own_.begin(), own_.end());
  });
}

std::size_t CompressorTable::size() const {
  load();
  return entries_.size();
}

Compressor* CompressorTable::at(std::size_t index) const {
  load();
  return index < entries_.size() ? entries_[index].get() : nullptr;
}

Compressor* CompressorTable::find(FOURCC code) const {
  // Our own entries' codes are none of FFmpeg's: they are found without loading it.
  for (const auto& entry : own_) {
    if (entry->code() == code) return entry.get();
  }
  load();
  for (const auto& entry : entries_) {
    if (entry->code() == code) return entry.get();
  }
  return nullptr;
}

void CompressorTable::add(std::unique_ptr<Compressor> entry) {
  load();
  entries_.push_back(std::move(entry));
}

void CompressorTable::truncate(std::size_t count) {
  load();
  if (count < entries_.size()) entries_.resize(count);
}

const std::string& CompressorTable::problem() const {
  load();
  return problem_;
}

Compressor* CompressorTable::find(const std::string& code) const {
  if (code.size() != 4) return nullptr;
  FOURCC value = 0;
  for (std::size_t i = 0; i < 4; ++i) value |= FOURCC{static_cast<unsigned char>(code[i])} << (8 * i);
  return find(value);
}

}  // namespace moravel::codecs
