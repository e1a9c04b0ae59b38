// Opening existing RIFF AVI and RIFF WAVE files for reading. Samples are read from the
// file on demand; only the chunk table is held in memory.
#pragma once

#include <memory>
#include <string>

#include "engine/avi/avi_objects.h"
#include "engine/avi/byte_io.h"

namespace moravel::avi {

// Result codes as AVIFileOpenA documents them.
HRESULT openMediaForReading(const std::string& path, PAVIFILE* out);
// The same over any bytes (a memory buffer for fuzzing, for example). A file that is no
// RIFF file goes to openDecodedAudio.
HRESULT openMediaForReading(std::shared_ptr<ByteSource> source, PAVIFILE* out);

// A compressed sound file (MP3, FLAC, Ogg Vorbis or Opus, AAC or ALAC in MP4) as one 16-bit
// PCM audio stream (audio_decoder.h). REGDB_E_CLASSNOTREG when the bytes are no sound file we
// know, AVIERR_BADFORMAT when it is damaged or undecodable (lastAudioDecodeReason says why).
HRESULT openDecodedAudio(std::shared_ptr<ByteSource> source, PAVIFILE* out);
// Whether path opens as openMediaForReading would open it, without decoding compressed sound
// to its end (so a file damaged further on passes): the same result codes, and for
// compressed sound the same lastAudioDecodeReason.
HRESULT probeMediaForReading(const std::string& path);
// The same check of compressed sound: its stream and decoder open.
HRESULT probeDecodedAudio(std::shared_ptr<ByteSource> source);
// Why the last openDecodedAudio, or read of such a stream, on this thread failed; empty when
// the reason was not the decoder's.
const std::string& lastAudioDecodeReason();

}  // namespace moravel::avi
