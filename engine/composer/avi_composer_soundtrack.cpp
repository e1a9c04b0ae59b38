// The soundtrack of the writer: choosing the WAV file, the clip list, and the editable
// audio stream that the save step of the scratch-file mode stores beside the video.
#include <QString>

#include "engine/composer/audio_file_messages.h"
#include "engine/composer/avi_composer.h"

namespace moravel {

namespace {

const char* const kNotAWavFile = "WavFileName must name a file with the .wav extension";

// The part of the path from the last "." after the last folder separator, empty when the
// file name has no dot.
bool hasWavExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  return QString::fromStdString(path.substr(dot)).compare(QStringLiteral(".wav"), Qt::CaseInsensitive) == 0;
}

}  // namespace

void TAviComposer::setWavFileName(const std::string& path) {
  if (QString::fromStdString(path).compare(QString::fromStdString(WavFileName_), Qt::CaseInsensitive) == 0) {
    return;
  }
  if (!path.empty() && !hasWavExtension(path)) throw EngineError(kNotAWavFile);
  WavFileName_ = path;
}

void TAviComposer::AddSoundClip(const std::string& path, std::int32_t startMs) {
  if (!hasWavExtension(path)) throw EngineError(kNotAWavFile);
  SoundClips_.push_back(SoundClip{path, startMs});
}

void TAviComposer::OpenSoundtrack() {
  avi::PAVIFILE opened = nullptr;
  const avi::HRESULT result = avi::AVIFileOpenA(&opened, WavFileName_, avi::OF_READ);
  if (result != avi::AVIERR_OK) {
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
