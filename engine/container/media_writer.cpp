#include "engine/container/media_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "engine/avi/reserved_outputs.h"
#include "engine/base/file_descriptor.h"
#include "engine/base/engine_error.h"
#include "engine/container/descriptor_io.h"
#include "engine/container/lavf_handles.h"
#include "engine/container/sound_track.h"
#include "engine/container/video_track.h"

namespace moravel {

namespace {

media::VideoSettings videoSettingsOf(const ContainerDescription& kind, const MediaSettings& s) {
  media::VideoSettings v;
  v.width = s.width;
  v.height = s.height;
  v.frameTimeMs = s.frameTimeMs;
  v.framesPerSecond = s.framesPerSecond;
  v.code = s.videoCode.empty() ? kind.defaultVideoCode : s.videoCode;
  for (char& c : v.code) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  v.quality = s.quality;
  v.threads = s.threads;
  return v;
}

media::SoundCodec soundCodecFor(ContainerKind kind) {
  switch (kind) {
    case ContainerKind::Mp4:
      return media::SoundCodec::Aac;
    case ContainerKind::WebM:
      return media::SoundCodec::Opus;
    default:
      return media::SoundCodec::Pcm;
  }
}

// The descriptor the file is written through: its creator's, or a new file's.
FileDescriptor outputDescriptor(const std::string& path) {
  const int reserved = avi::takeReservedOutput(path);
  if (reserved >= 0) return FileDescriptor(reserved);
  if (errno != 0) throw EngineError("Cannot write \"" + path + "\": " + std::strerror(errno));
  FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (fd.get() < 0) throw EngineError("Cannot create \"" + path + "\": " + std::strerror(errno));
  return fd;
}

}  // namespace

std::string mediaSettingsProblem(const ContainerDescription& kind, const MediaSettings& settings) {
  const media::VideoSettings video = videoSettingsOf(kind, settings);
  if (!containerCarries(kind, video.code)) {
    std::string codes;
    for (const std::string& c : kind.videoCodes) codes += (codes.empty() ? "" : ", ") + c;
    return kind.name + " files take the compressors " + codes + ", not \"" + video.code + "\"";
  }
  return media::videoSettingsProblem(video);
}

class MediaWriter::Impl {
 public:
  Impl(const ContainerDescription& kind, const std::string& path, const MediaSettings& settings)
      : path_(path), fd_(outputDescriptor(path)) {
    av_log_set_level(AV_LOG_QUIET);  // failures come back as messages, never on the terminal
    AVFormatContext* context = nullptr;
    if (avformat_alloc_output_context2(&context, nullptr, kind.muxer, nullptr) < 0 || context == nullptr) {
      throw EngineError("This system's libavformat cannot write " + kind.name + " files");
    }
    muxer_.reset(context);
    io_ = media::openDescriptorIo(fd_.get(), true);
    if (!io_) throw EngineError("Not enough memory to write \"" + path + "\"");
    muxer_->pb = io_.get();
    media::allowReadingBack(*muxer_, fd_.get());

    video_.emplace(*muxer_, videoSettingsOf(kind, settings));
    if (!settings.soundtrack.empty()) {
      sound_.emplace(*muxer_, settings.soundtrack, soundCodecFor(kind.kind), settings.fades);
      fadeSound_ = settings.fades.any();
    }

    codecs::CodecOptions options;
    if (kind.kind == ContainerKind::Mp4) options.set("movflags", "+faststart");
    if (const int r = avformat_write_header(muxer_.get(), options.get()); r < 0) failWrite("the file cannot be started", r);
  }

  ~Impl() {
    // A writer dropped without finish (a failure elsewhere) leaves what it wrote, unended.
    muxer_.reset();
    io_.reset();
  }

  void addFrame(const DibFrame& frame) {
    video_->add(frame, writer());
    if (sound_) sound_->encodeUntil(video_->endMs(), writer());
    checkWrites();
  }

  void finish(bool withSound) {
    video_->flush(writer());
    if (sound_ && fadeSound_) {
      sound_->finishAt(video_->end(), writer());
    } else if (sound_ && withSound) {
      sound_->finish(writer());
    } else if (sound_) {
      sound_->finishRead(writer());
    }
    if (const int r = av_write_trailer(muxer_.get()); r < 0) failWrite("the file cannot be completed", r);
    avio_flush(io_.get());
    checkWrites();
  }

  std::int64_t frames() const { return video_->frames(); }
  int writeError() const { return media::descriptorIoError(io_.get()); }

 private:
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
    checkWrites();
    throw EngineError("Cannot write \"" + path_ + "\": " + what + " (" + media::avErrorText(code) + ")");
  }

  std::string path_;
  FileDescriptor fd_;
  media::FormatContextPtr muxer_;
  media::DescriptorIoPtr io_;
  std::optional<media::VideoTrack> video_;
  std::optional<media::SoundTrack> sound_;
  bool fadeSound_ = false;
};

MediaWriter::MediaWriter(const ContainerDescription& kind, const std::string& path, const MediaSettings& settings) {
  if (const std::string problem = mediaSettingsProblem(kind, settings); !problem.empty()) {
    throw EngineError("Cannot write \"" + path + "\": " + problem);
  }
  impl_ = std::make_unique<Impl>(kind, path, settings);
}

MediaWriter::~MediaWriter() = default;

void MediaWriter::addFrame(const DibFrame& frame) { impl_->addFrame(frame); }
void MediaWriter::finish(bool withSound) { impl_->finish(withSound); }
std::int64_t MediaWriter::framesWritten() const { return impl_->frames(); }
int MediaWriter::writeError() const { return impl_->writeError(); }

}  // namespace moravel
