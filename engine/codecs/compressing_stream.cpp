// AVIMakeCompressedStream: a stream that compresses each frame written to it with one of the
// installed compressors and writes the result into another stream.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/avi/avi_services.h"
#include "engine/codecs/compressor.h"

namespace moravel::avi {
namespace {

// Bytes in one uncompressed frame: each row padded up to a multiple of 4 bytes, times the row
// count, with a negative (top-down) height taken by its magnitude. Example: 10 pixels at 24 bits
// is 240 bits, (240 + 31) / 32 = 7 words, so 28 bytes a row; 5 rows give 140.
std::size_t imageSize(const BITMAPINFOHEADER& h) {
  const std::size_t stride = ((static_cast<std::size_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
  return stride * static_cast<std::size_t>(h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight);
}

// Reads, info and positions pass straight to the target stream. SetFormat opens an encoder, and
// each Write then sends one encoded frame to the target, so SetFormat must come before any Write.
class CompressingStream final : public AviStream {
 public:
  // The target gains one reference here, released in the destructor. The compressor is held by
  // reference, so it must outlive the stream.
  CompressingStream(PAVISTREAM target, codecs::Compressor& compressor, const AVICOMPRESSOPTIONS& options)
      : target_(target), compressor_(compressor), options_(options) {
    target_->AddRef();
    options_.lpFormat = nullptr;  // not ours to keep
    options_.lpParms = nullptr;
  }

  // The handler code is replaced by the compressor's code even when the target's call fails.
  HRESULT Info(AVISTREAMINFO& info) const override {
    const HRESULT r = target_->Info(info);
    info.fccHandler = compressor_.code();
    return r;
  }
  HRESULT ReadFormat(std::int32_t pos, void* buf, std::int32_t* size) override {
    return target_->ReadFormat(pos, buf, size);
  }
  // Takes the uncompressed frame format (header and colour table), opens an encoder for it
  // and gives the target stream the compressed format.
  HRESULT SetFormat(std::int32_t pos, const void* format, std::int32_t size) override {
    if (encoder_) return AVIERR_UNSUPPORTED;  // the format is fixed once
    if (format == nullptr || size < static_cast<std::int32_t>(sizeof(BITMAPINFOHEADER))) return AVIERR_BADFORMAT;
    codecs::EncoderParams params;
    // Only the header is copied into params; the colour table after it in format is copied below.
    std::memcpy(&params.input, format, sizeof params.input);
    BITMAPINFOHEADER& in = params.input;
    // Only uncompressed frames are taken (biCompression 0), with a positive width, a nonzero
    // height and each side at most 65535.
    if (in.biCompression != 0 || in.biWidth <= 0 || in.biHeight == 0 || in.biWidth > 65535 ||
        in.biHeight > 65535 || in.biHeight < -65535)
      return AVIERR_BADFORMAT;
    // A zero image size is filled in from the dimensions. A given size smaller than that is
    // rejected, so every Write encodes at least frameBytes_ bytes of a full frame.
    if (in.biSizeImage == 0) in.biSizeImage = static_cast<std::uint32_t>(imageSize(in));
    if (in.biSizeImage < imageSize(in)) return AVIERR_BADFORMAT;
    // Whatever follows the header counts as colour-table entries, whole entries only; a trailing
    // partial entry is ignored.
    const std::size_t entries = (static_cast<std::size_t>(size) - sizeof in) / sizeof(RGBQUAD);
    params.palette.resize(entries);
    if (entries > 0) std::memcpy(params.palette.data(), static_cast<const std::uint8_t*>(format) + sizeof in,
                                 entries * sizeof(RGBQUAD));
    if (!compressor_.accepts(in)) return AVIERR_CANTCOMPRESS;
    // Caller quality above 10000 is capped at the top of the encoder's range.
    params.quality = static_cast<std::int32_t>(std::min<std::uint32_t>(options_.dwQuality, 10000));
    // The caller's interval is used only when its flags ask for key frames; otherwise 0 leaves the
    // choice to the encoder.
    params.keyFrameEvery = (options_.dwFlags & AVICOMPRESSF_KEYFRAMES) ? options_.dwKeyFrameEvery : 0;
    AVISTREAMINFO info;
    // The frame rate is taken from the target only when both rate and scale are nonzero; otherwise
    // the params keep their defaults.
    if (target_->Info(info) == AVIERR_OK && info.dwRate != 0 && info.dwScale != 0) {
      params.rate = info.dwRate;
      params.scale = info.dwScale;
    }
    HRESULT error = AVIERR_OK;
    std::unique_ptr<codecs::VideoEncoder> encoder;
    // An exception from open is treated like a null encoder: the error open set, if any, is
    // returned, else AVIERR_CANTCOMPRESS.
    try {
      encoder = compressor_.open(params, error);
    } catch (const std::exception&) {
      encoder.reset();
    }
    if (!encoder) return error != AVIERR_OK ? error : AVIERR_CANTCOMPRESS;
    const std::vector<std::uint8_t> out = encoder->outputFormat();
    // The target must take the compressed format before encoder_ is kept. If it refuses, no
    // encoder is stored, and SetFormat may be called again.
    const HRESULT r = target_->SetFormat(pos, out.data(), static_cast<std::int32_t>(out.size()));
    if (r != AVIERR_OK) return r;
    encoder_ = std::move(encoder);
    frameBytes_ = in.biSizeImage;
    return AVIERR_OK;
  }
  HRESULT Read(std::int32_t start, std::int32_t samples, void* buf, std::int32_t bufSize,
               std::int32_t* bytesRead, std::int32_t* samplesRead) override {
    return target_->Read(start, samples, buf, bufSize, bytesRead, samplesRead);
  }
  // Compresses one frame; the key-frame choice is the encoder's (first frame, interval).
  HRESULT Write(std::int32_t start, std::int32_t, const void* buf, std::int32_t bufSize, std::uint32_t,
                std::int32_t* samplesWritten, std::int32_t* bytesWritten) override {
    if (!encoder_) return AVIERR_BADFORMAT;
    // No data: the frame before, repeated; it goes out as an empty chunk, not encoded. The
    // encoders keep no frames back, so the next frame still follows the one shown.
    if (buf == nullptr && bufSize == 0 && frames_ > 0) {
      const HRESULT r = target_->Write(start, 1, nullptr, 0, 0, samplesWritten, nullptr);
      // The repeat counts as a frame written. A null write before any frame falls through and is
      // rejected below.
      if (r == AVIERR_OK) ++frames_;
      return r;
    }
    // Only frameBytes_ bytes are encoded; extra bytes in the buffer are ignored.
    if (buf == nullptr || bufSize < 0 || static_cast<std::size_t>(bufSize) < frameBytes_) return AVIERR_BADSIZE;
    bool key = false;
    HRESULT r = AVIERR_OK;
    try {
      // The first frame (frames_ is 0) is always forced to be a key frame.
      r = encoder_->encode(static_cast<const std::uint8_t*>(buf), frameBytes_, frames_ == 0, packet_, key);
    } catch (const std::bad_alloc&) {
      r = AVIERR_MEMORY;
    } catch (const std::exception&) {
      r = AVIERR_COMPRESSOR;
    }
    // A non-OK result that is not negative is reported as AVIERR_COMPRESSOR.
    if (r != AVIERR_OK) return r < 0 ? r : AVIERR_COMPRESSOR;
    // The target gets one sample and reports no byte count; the caller is told the whole input
    // buffer was written.
    r = target_->Write(start, 1, packet_.data(), static_cast<std::int32_t>(packet_.size()),
                       key ? AVIIF_KEYFRAME : 0, samplesWritten, nullptr);
    if (r != AVIERR_OK) return r;
    ++frames_;
    if (bytesWritten) *bytesWritten = bufSize;
    return AVIERR_OK;
  }
  std::int32_t Start() const override { return target_->Start(); }
  std::int32_t Length() const override { return target_->Length(); }
  bool IsKeyFrame(std::int32_t pos) const override { return target_->IsKeyFrame(pos); }

 private:
  // Private, so outside code cannot delete the stream directly.
  ~CompressingStream() override { target_->Release(); }

  PAVISTREAM target_;  // one reference held
  codecs::Compressor& compressor_;
  AVICOMPRESSOPTIONS options_;
  std::unique_ptr<codecs::VideoEncoder> encoder_;
  // Bytes of one uncompressed frame, set together with encoder_.
  std::size_t frameBytes_ = 0;
  std::vector<std::uint8_t> packet_;
  // Frames written so far, repeats included.
  std::int32_t frames_ = 0;
};

}  // namespace

// Builds a compressing stream over source with the table entry whose code is options->fccHandler.
// The options are copied, and the last argument is ignored.
HRESULT AVIMakeCompressedStream(PAVISTREAM* out, PAVISTREAM source, const AVICOMPRESSOPTIONS* options,
                                const void*) {
  if (out == nullptr) return AVIERR_BADPARAM;
  *out = nullptr;
  if (source == nullptr) return AVIERR_BADHANDLE;
  if (options == nullptr) return AVIERR_BADPARAM;
  codecs::Compressor* compressor = codecs::CompressorTable::instance().find(options->fccHandler);
  if (compressor == nullptr) return AVIERR_NOCOMPRESSOR;
  *out = new CompressingStream(source, *compressor, *options);
  return AVIERR_OK;
}

}  // namespace moravel::avi
