// An installed video compressor: one entry of the fixed table behind the compression
// manager. Each entry says which frames it takes, and opens encoders that turn one
// uncompressed frame (bottom-up DIB rows, as stored in an AVI file) into one compressed
// frame, in order, with no delay.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/avi/avi_types.h"

namespace moravel::codecs {

using avi::BITMAPINFOHEADER;
using avi::FOURCC;
using avi::HRESULT;
using avi::RGBQUAD;

// One named choice of a compressor's settings ("Preset": "veryfast", "medium", ...).
struct CompressorSetting {
  std::string name;
  std::vector<std::string> choices;
  int current = 0;  // index into choices
};

// The settings of one compressor; what its configuration dialog edits. Kept for the rest of
// the program's run.
class CompressorSettings {
 public:
  std::vector<CompressorSetting>& items() { return items_; }
  const std::vector<CompressorSetting>& items() const { return items_; }
  // The current choice of the setting called name, or empty when there is none.
  std::string value(const std::string& name) const;
  // Takes the choices of edited, a copy of these settings a user changed: only when it has
  // the same settings, and only choices within each setting's list.
  void takeChoices(const CompressorSettings& edited);

 private:
  std::vector<CompressorSetting> items_;
};

// Everything an encoder needs to know about the frames it will get.
struct EncoderParams {
  BITMAPINFOHEADER input;          // uncompressed, bottom-up
  std::vector<RGBQUAD> palette;    // for 1-, 4- and 8-bit input
  std::int32_t quality = 5000;     // 0..10000, higher is better
  std::uint32_t keyFrameEvery = 0; // 0: the encoder's own choice
  std::uint32_t rate = 1000;       // frame rate = rate / scale
  std::uint32_t scale = 1000;
};

class VideoEncoder {
 public:
  virtual ~VideoEncoder() = default;
  // The stream format the compressed stream stores: a BITMAPINFOHEADER whose
  // biCompression is the codec's code, followed by any codec data the decoder needs.
  virtual std::vector<std::uint8_t> outputFormat() const = 0;
  // Compresses one frame of input.biSizeImage bytes. On success `out` holds the compressed
  // frame and `keyFrame` says whether it is one.
  virtual HRESULT encode(const std::uint8_t* frame, std::size_t size, bool forceKeyFrame,
                         std::vector<std::uint8_t>& out, bool& keyFrame) = 0;
};

class Compressor {
 public:
  virtual ~Compressor() = default;
  virtual FOURCC code() const = 0;
  virtual std::string shortName() const = 0;   // at most 16 characters
  virtual std::string description() const = 0;
  // True when it can compress frames of this format (depth, size).
  virtual bool accepts(const BITMAPINFOHEADER& input) const = 0;
  virtual std::unique_ptr<VideoEncoder> open(const EncoderParams& params, HRESULT& error) = 0;
  CompressorSettings& settings() { return settings_; }
  const CompressorSettings& settings() const { return settings_; }

 protected:
  CompressorSettings settings_;
};

// The installed compressors, in index order: FFmpeg's entries, then our own run-length
// coder. FFmpeg's entries come from the FFmpeg module, loaded by the first call that needs
// them (finding one of our own entries does not). Tests may add their own entries.
class CompressorTable {
 public:
  static CompressorTable& instance();
  std::size_t size() const;
  Compressor* at(std::size_t index) const;
  // The first entry with this code (letter case counts), or null.
  Compressor* find(FOURCC code) const;
  // The first entry with this four-character code, or null.
  Compressor* find(const std::string& code) const;
  void add(std::unique_ptr<Compressor> entry);
  // Removes the entries added after the first `count` (for tests).
  void truncate(std::size_t count);
  // Why FFmpeg's entries are missing (the module could not be loaded), or empty.
  const std::string& problem() const;

 private:
  CompressorTable();
  void load() const;

  std::vector<std::shared_ptr<Compressor>> own_;
  mutable std::once_flag loaded_;
  mutable std::vector<std::shared_ptr<Compressor>> entries_;
  mutable std::string problem_;
};

}  // namespace moravel::codecs
