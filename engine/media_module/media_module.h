// The engine's parts built on FFmpeg's libraries (the compressors of the AVI writer, the
// decoder of compressed soundtracks, the MP4 / WebM / Matroska writer) live in a module of
// their own, moravel-media.so, loaded on first use: a program that never needs them (a
// JPEG-to-uncompressed recording, --version) never maps FFmpeg and the libraries it pulls in.
// The module holds no state of the core: what it needs of the core (the output descriptor,
// the soundtrack's samples, the bytes of a sound file) is handed to each call.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Only declared here, so that the rooms that load the module (avi, codecs, container) need
// not include one another through it; callers include the headers of what they call.
namespace moravel::avi {
class AudioDecoder;
class ByteSource;
}  // namespace moravel::avi
namespace moravel::codecs {
class Compressor;
}  // namespace moravel::codecs

namespace moravel::media {

struct VideoSettings;
struct MediaEncoderSetup;
class MediaEncoder;

// Changes whenever MediaModule or a type it passes changes: a module of another build is
// refused rather than called wrongly.
constexpr int kMediaModuleInterface = 1;

// The module's entry points. Each may throw what the function it stands for throws.
struct MediaModule {
  int interface = kMediaModuleInterface;
  std::size_t size = sizeof(MediaModule);
  // The compressor table's FFmpeg entries, in index order, those this FFmpeg has.
  std::vector<std::unique_ptr<codecs::Compressor>> (*makeCompressors)() = nullptr;
  // The first audio stream of source; throws avi::AudioDecodeError.
  std::unique_ptr<avi::AudioDecoder> (*openAudioDecoder)(std::shared_ptr<avi::ByteSource> source) = nullptr;
  // Why settings cannot be recorded by the media writer, or an empty text.
  std::string (*videoSettingsProblem)(const VideoSettings& settings) = nullptr;
  // Starts the file; throws EngineError with the reason.
  std::unique_ptr<MediaEncoder> (*openMediaEncoder)(const MediaEncoderSetup& setup) = nullptr;
};

// The module: the one linked into this program (fuzz targets), otherwise moravel-media.so
// loaded on the first call, from any thread. Null when it cannot be loaded.
const MediaModule* mediaModule();
// Why mediaModule() is null: names the module's file and the reason; empty when it loaded.
std::string mediaModuleProblem();
// mediaModule(), or EngineError with mediaModuleProblem().
const MediaModule& requireMediaModule();
// The file the module is loaded from: found beside the running program, under
// ../libexec/moravel from it, or one folder up; empty when it is in none of them.
std::string mediaModulePath();

}  // namespace moravel::media

// The module's one exported symbol.
extern "C" const moravel::media::MediaModule* moravel_media_module();
