// The media writer's part in the core: the output descriptor and the soundtrack are opened
// here; the encoding is the FFmpeg module's (lavf_media_encoder.cpp), loaded on first use.
#include "engine/container/media_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/avi/avi_handles.h"
#include "engine/avi/reserved_outputs.h"
#include "engine/base/engine_error.h"
#include "engine/base/file_descriptor.h"
#include "engine/container/media_encoder.h"
#include "engine/media_module/media_module.h"

namespace moravel {

namespace {

// An empty videoCode takes the kind's default, and ASCII letters are upper-cased: "vp90" for WebM
// gives "VP90", an empty code for MKV gives "H264". For AVI the default is "", so the code stays
// empty.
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

// AVI and MKV both get PCM.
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
  // A negative result with errno set is a failure. With errno 0 the path has nothing reserved, and
  // a new file is created.
  const int reserved = avi::takeReservedOutput(path);
  if (reserved >= 0) return FileDescriptor(reserved);
  if (errno != 0) throw EngineError("Cannot write \"" + path + "\": " + std::strerror(errno));
  // O_EXCL means an existing file is never overwritten, and O_NOFOLLOW makes a symbolic link at
  // path fail. O_RDWR lets the muxer read the output back.
  FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (fd.get() < 0) throw EngineError("Cannot create \"" + path + "\": " + std::strerror(errno));
  return fd;
}

[[noreturn]] void failSound(const std::string& path, const std::string& reason) {
  throw EngineError("Soundtrack \"" + path + "\": " + reason);
}

}  // namespace

// The container check comes first and needs no module. Then comes the module's presence, then the
// module's own check. An empty result means no problem.
std::string mediaSettingsProblem(const ContainerDescription& kind, const MediaSettings& settings) {
  const media::VideoSettings video = videoSettingsOf(kind, settings);
  if (!containerCarries(kind, video.code)) {
    std::string codes;
    // Example: WebM with "H264" gives "WebM files take the compressors VP90, not "H264"". AVI
    // accepts every code, so it never gets here.
    for (const std::string& c : kind.videoCodes) codes += (codes.empty() ? "" : ", ") + c;
    return kind.name + " files take the compressors " + codes + ", not \"" + video.code + "\"";
  }
  const media::MediaModule* module = media::mediaModule();
  if (module == nullptr) return media::mediaModuleProblem();
  return module->videoSettingsProblem(video);
}

class MediaWriter::Impl {
 public:
  Impl(const ContainerDescription& kind, const std::string& path, const MediaSettings& settings)
      : fd_(outputDescriptor(path)) {
    media::MediaEncoderSetup setup;
    setup.kind = &kind;
    setup.path = path;
    setup.fd = fd_.get();
    setup.video = videoSettingsOf(kind, settings);
    if (!settings.soundtrack.empty()) {
      avi::PAVIFILE file = nullptr;
      // The soundtrack is opened as an AVI file, and its first audio stream (index 0) is used.
      if (avi::AVIFileOpenA(&file, settings.soundtrack, avi::OF_READ) != avi::AVIERR_OK) {
        failSound(settings.soundtrack, "the file cannot be read");
      }
      // The handle is taken before the next call, so a missing stream still releases the file.
      soundFile_.reset(file);
      avi::PAVISTREAM stream = nullptr;
      if (avi::AVIFileGetStream(file, &stream, avi::streamtypeAUDIO, 0) != avi::AVIERR_OK) {
        failSound(settings.soundtrack, "the file holds no sound");
      }
      sound_.reset(stream);
      setup.sound = stream;
      setup.soundPath = settings.soundtrack;
      setup.soundCodec = soundCodecFor(kind.kind);
      setup.fades = settings.fades;
    }
    encoder_ = media::requireMediaModule().openMediaEncoder(setup);
  }

  media::MediaEncoder& encoder() { return *encoder_; }
  const media::MediaEncoder& encoder() const { return *encoder_; }

 private:
  // Declared before the encoder, which uses them until it is gone.
  FileDescriptor fd_;
  avi::FileHandle soundFile_;
  avi::StreamHandle sound_;
  // Destroyed first, being declared last, so the encoder never outlives the descriptor or the
  // sound stream.
  std::unique_ptr<media::MediaEncoder> encoder_;
};

// Settings are checked before the output is created, so rejected settings leave no file behind.
MediaWriter::MediaWriter(const ContainerDescription& kind, const std::string& path, const MediaSettings& settings) {
  if (const std::string problem = mediaSettingsProblem(kind, settings); !problem.empty()) {
    throw EngineError("Cannot write \"" + path + "\": " + problem);
  }
  impl_ = std::make_unique<Impl>(kind, path, settings);
}

MediaWriter::~MediaWriter() = default;

// Each call is passed to the module's encoder, which throws EngineError on failure.
void MediaWriter::addFrame(const DibFrame& frame) { impl_->encoder().addFrame(frame); }
void MediaWriter::finish(bool withSound) { impl_->encoder().finish(withSound); }
std::int64_t MediaWriter::framesWritten() const { return impl_->encoder().framesWritten(); }
int MediaWriter::writeError() const { return impl_->encoder().writeError(); }

}  // namespace moravel
