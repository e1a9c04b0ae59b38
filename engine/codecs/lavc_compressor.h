// Installed compressors built on libavcodec encoders. One descriptor per entry says what the
// entry accepts and how the compress options map onto the encoder; LavcCompressor turns a
// descriptor into a Compressor.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/codecs/compressor.h"
#include "engine/codecs/lavc_handles.h"

namespace moravel::codecs {

struct LavcDescriptor {
  FOURCC code = 0;
  std::string shortName;    // at most 16 characters
  std::string description;
  const char* encoder = ""; // libavcodec encoder name
  std::vector<int> depths;  // input bit counts accepted
  int sizeMultiple = 1;     // width and height must be multiples of this
  // The encoder's picture format for input of this bit count.
  std::function<AVPixelFormat(int bitCount, const CompressorSettings&)> pixelFormat;
  // Quality, key-frame interval and the entry's own settings onto the encoder.
  std::function<void(AVCodecContext&, CodecOptions&, const EncoderParams&,
                     const CompressorSettings&)>
      configure;
  // biBitCount of the compressed stream's format; 0: the encoder's coded bit count, or the
  // input's when the encoder names none.
  int codedBitCount = 0;
  std::vector<CompressorSetting> settings;
  // The encoder splits a frame into slices coded on several threads, and its output does
  // not depend on how the threads are timed: large frames use every core.
  bool sliceThreads = false;
};

class LavcCompressor final : public Compressor {
 public:
  explicit LavcCompressor(LavcDescriptor descriptor);
  FOURCC code() const override { return d_.code; }
  std::string shortName() const override { return d_.shortName; }
  std::string description() const override { return d_.description; }
  bool accepts(const BITMAPINFOHEADER& input) const override;
  std::unique_ptr<VideoEncoder> open(const EncoderParams& params, HRESULT& error) override;
  // False when this build of libavcodec lacks the encoder.
  bool available() const;

 private:
  LavcDescriptor d_;
};

// The libavcodec entries of the table, in index order, those whose encoder exists.
std::vector<std::unique_ptr<Compressor>> makeLavcCompressors();

// Quality 0..10000 onto a quantiser scale best..worst (lower is better):
// best + (worst - best) * ((10000 - quality) / 10000)^2, rounded. The square spends more of
// the range near the top, where the settings page's choices lie.
int quantiserFor(std::int32_t quality, int best, int worst);

}  // namespace moravel::codecs
