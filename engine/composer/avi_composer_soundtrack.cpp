// The soundtrack of the writer: choosing the sound file, the clip list, and the editable
// audio stream that the save step of the scratch-file mode stores beside the video.
#include <QString>

#include "engine/avi/avi_reader.h"
#include "engine/composer/audio_file_messages.h"
#include "engine/composer/avi_composer.h"

namespace moravel {

namespace {

const char* const kNotASoundFile =
    "WavFileName must name a sound file with one of the extensions .wav, .mp3, .flac, .ogg, .oga, .opus, .m4a";

// True when the part of the path from the last "." after the last folder separator is one
// of soundtrackExtensions(), in any letter case. The content decides how the file is read.
bool hasSoundExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  const QString ext = QString::fromStdString(path.substr(dot));
  for (const std::string& known : soundtrackExtensions()) {
    if (ext.compare(QString::fromStdString(known), Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

}  // namespace

const std::vector<std::string>& soundtrackExtensions() {
  static const std::vector<std::string> kExtensions = {".wav", ".mp3", ".flac", ".ogg", ".oga", ".opus", ".m4a"};
  return kExtensions;
}

void TAviComposer::setWavFileName(const std::string& path) {
  if (QString::fromStdString(path).compare(QString::fromStdString(WavFileName_), Qt::CaseInsensitive) == 0) {
    return;
  }
  if (!path.empty() && !hasSoundExtension(path)) throw EngineError(kNotASoundFile);
  WavFileName_ = path;
}

void TAviComposer::AddSoundClip(const std::string& path, std::int32_t startMs) {
  if (!hasSoundExtension(path)) throw EngineError(kNotASoundFile);
  SoundClips_.push_back(SoundClip{path, startMs});
}

void TAviComposer::OpenSoundtrack() {
  avi::PAVIFILE opened = nullptr;
  const avi::HRESULT result = avi::AVIFileOpenA(&opened, WavFileName_, avi::OF_READ);
  if (result != avi::AVIERR_OK) {
    const std::string reason = avi::lastAudioDecodeReason();
    if (!reason.empty()) {
      const std::string text = undecodableSoundtrackText(WavFileName_, reason);
      WavFileName_.clear();
      throw EngineError(text);
    }
    WavFileName_.clear();
    throw EngineError(audioFileFailureText(result));
  }
  // The source stream and file are released on every path; the editable copy keeps the
  // audio reachable.
  const avi::FileHandle file(opened);
  avi::PAVISTREAM found = nullptr;
  if (avi::AVIFileGetStream(file.get(), &found, avi::streamtypeAUDIO, 0) != avi::AVIERR_OK) {
    throw EngineError(kNoAudioStreamText);
  }
  const avi::StreamHandle source(found);
  avi::PAVISTREAM editable = nullptr;
  if (avi::CreateEditableStream(&editable, source.get()) != avi::AVIERR_OK) {
    throw EngineError("Failed to create editable AVI audio stream");
  }
  SoundStream_.reset(editable);
}

}  // namespace moravel
