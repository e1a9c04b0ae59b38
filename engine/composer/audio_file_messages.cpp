/*
 * Turns result codes from opening or reading an audio file into text for the user. The
 * two-argument form adds the decoder's reason to the one-argument text, and
 * undecodableSoundtrackText wraps a path and a reason in a fixed sentence.
 */
#include "engine/composer/audio_file_messages.h"

namespace moravel {

std::string audioFileFailureText(avi::HRESULT code) {
  switch (code) {
    case avi::REGDB_E_CLASSNOTREG:
      return "According to the registry, the type of audio file specified in AVIFileOpen does not have a handler to process it.";
    case avi::AVIERR_BADFORMAT:
      return "The file could not be read, indicating a corrupt file or an unrecognized format.";
    case avi::AVIERR_MEMORY:
      return "The file could not be opened because of insufficient memory.";
    case avi::AVIERR_FILEREAD:
      return "A disk error occurred while reading the audio file.";
    case avi::AVIERR_FILEOPEN:
      return "A disk error occurred while opening the audio file.";
    default:
      // A code with no case of its own shows its hex value and the services' reason text.
      return "Unknown error opening audio file: $" + avi::hex8(code) + ": " + avi::resultReason(code);
  }
}

std::string undecodableSoundtrackText(const std::string& path, const std::string& reason) {
  return "The soundtrack \"" + path + "\" cannot be decoded: " + reason;
}

std::string audioFileFailureText(avi::HRESULT code, const std::string& decoderReason) {
  std::string text = audioFileFailureText(code);
  // An empty reason adds nothing, so the text equals the one-argument form.
  if (!decoderReason.empty()) text += " The decoder says: " + decoderReason + ".";
  return text;
}

}  // namespace moravel
