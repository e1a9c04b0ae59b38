// The FFmpeg module's media encoder: the frames as they come, the soundtrack interleaved
// with them, the index at the end, all through the descriptor the core opened.
#include "engine/container/lavf_media_encoder.h"

#include <cstring>
#include <functional>
#include <optional>

#include "engine/base/engine_error.h"
#include "engine/container/descriptor_io.h"
#include "engine/container/lavf_handles.h"
#include "engine/container/sound_track.h"
#include "engine/container/video_track.h"

namespace moravel::media {

namespace {

class LavfMediaEncoder final : public MediaEncoder {
 public:
  // Steps run in this order: the context, its I/O over our descriptor, the read-back hooks, then
  // the streams, then the header, which needs the streams to exist. If a step throws, the members
  // already built are destroyed and no file header is written.
  explicit LavfMediaEncoder(const MediaEncoderSetup& setup) : path_(setup.path) {
    const ContainerDescription& kind = *setup.kind;
    AVFormatContext* context = nullptr;
    if (avformat_alloc_output_context2(&context, nullptr, kind.muxer, nullptr) < 0 || context == nullptr) {
      throw EngineError("This system's libavformat cannot write " + kind.name + " files");
    }
    muxer_.reset(context);
    io_ = openDescriptorIo(setup.fd, true);
    if (!io_) throw EngineError("Not enough memory to write \"" + path_ + "\"");
    muxer_->pb = io_.get();
    allowReadingBack(*muxer_, setup.fd);

    video_.emplace(*muxer_, setup.video);
    if (setup.sound != nullptr) {
      sound_.emplace(*muxer_, *setup.sound, setup.soundPath, setup.soundCodec, setup.fades);
      fadeSound_ = setup.fades.any();
    }

    codecs::CodecOptions options;
    // With faststart, MP4's index is moved to the front after the trailer, in a pass that reads
    // the output back through the hooks installed above.
    if (kind.kind == ContainerKind::Mp4) options.set("movflags", "+faststart");
    if (const int r = avformat_write_header(muxer_.get(), options.get()); r < 0) failWrite("the file cannot be started", r);
  }

  ~LavfMediaEncoder() override {
    // An encoder dropped without finish (a failure elsewhere) leaves what it wrote, unended.
    muxer_.reset();
    io_.reset();
  }

  void addFrame(const DibFrame& frame) override {
    // After each frame the sound is encoded up to the video's end so the packets stay interleaved.
    // Write failures are checked on every frame, not only at the end.
    video_->add(frame, writer());
    if (sound_) sound_->encodeUntil(video_->endMs(), writer());
    checkWrites();
  }

  void finish(bool withSound) override {
    video_->flush(writer());
    // Fades take precedence over withSound: with fades the sound ends at the video's end.
    if (sound_ && fadeSound_) {
      sound_->finishAt(video_->end(), writer());
    } else if (sound_ && withSound) {
      sound_->finish(writer());
    } else if (sound_) {
      sound_->finishRead(writer());
    }
    if (const int r = av_write_trailer(muxer_.get()); r < 0) failWrite("the file cannot be completed", r);
    // Bytes still in the buffer are pushed out so that a failed pwrite shows up in checkWrites.
    avio_flush(io_.get());
    checkWrites();
  }

  std::int64_t framesWritten() const override { return video_->frames(); }
  int writeError() const override { return descriptorIoError(io_.get()); }

 private:
  // Every packet of either track goes through av_interleaved_write_frame, which orders them by
  // time before writing.
  std::function<void(AVPacket&)> writer() {
    return [this](AVPacket& packet) {
      if (const int r = av_interleaved_write_frame(muxer_.get(), &packet); r < 0) failWrite("writing failed", r);
    };
  }

  void checkWrites() const {
    if (const int error = writeError(); error != 0) {
      throw EngineError("Cannot write \"" + path_ + "\": " + std::strerror(error));
    }
  }

  [[noreturn]] void failWrite(const std::string& what, int code) const {
    // A recorded errno, such as a full disk, is reported before libavformat's own code.
    checkWrites();
    throw EngineError("Cannot write \"" + path_ + "\": " + what + " (" + avErrorText(code) + ")");
  }

  std::string path_;
  FormatContextPtr muxer_;
  DescriptorIoPtr io_;
  std::optional<VideoTrack> video_;
  std::optional<SoundTrack> sound_;
  bool fadeSound_ = false;
};

}  // namespace

// Construction does all the opening, so a failure throws EngineError and nothing is returned.
std::unique_ptr<MediaEncoder> openLavfMediaEncoder(const MediaEncoderSetup& setup) {
  return std::make_unique<LavfMediaEncoder>(setup);
}

}  // namespace moravel::media
