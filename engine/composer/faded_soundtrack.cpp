/*
 * Reads the sound of a file through the AVI reader, converts each block of sample frames to float,
 * applies the fade envelope and stores the result as 16-bit PCM in a new audio stream of the
 * target file. The source file and stream stay open only while the function runs, and the output
 * stream is handed back to the caller. Reads stop at the video's end or at the sound's own end,
 * whichever comes first. Every failure throws EngineError, and failures about the source name its
 * path.
 */
#include "engine/composer/faded_soundtrack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/audio/pcm_conversion.h"
#include "engine/audio/sample_layout.h"
#include "engine/avi/avi_reader.h"
#include "engine/base/engine_error.h"
#include "engine/composer/audio_file_messages.h"

namespace moravel {

namespace {

// The sound file's path is quoted in front of the reason, so messages read like: Soundtrack
// "a.mp3": the file holds no sound.
[[noreturn]] void failSound(const std::string& path, const std::string& reason) {
  throw EngineError("Soundtrack \"" + path + "\": " + reason);
}

// Formats are a few dozen bytes; anything far larger is not a wave format.
constexpr std::int32_t kMaxFormatBytes = 0x10000;
// WAVEFORMATEX holds the channel count in 16 bits and the block align in 16 bits.
constexpr int kMaxChannels = 0x7FFF / 2;

// Scales a float sample by 32767 and rounds it. The clamp keeps values beyond ±1 from overflowing:
// 1.5 gives 49150, which becomes 32767, and -1.0 gives -32767.
std::int16_t toInt16(float sample) {
  const float scaled = std::nearbyint(sample * 32767.0f);
  return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

}  // namespace

// A file whose compressed sound does not decode reports the decoder's reason. Any other open
// failure gets a generic message.
avi::StreamHandle writeFadedSoundtrack(avi::PAVIFILE target, const std::string& path, const audio::SoundFades& fades,
                                       const audio::MediaTime& videoEnd) {
  avi::PAVIFILE opened = nullptr;
  if (avi::AVIFileOpenA(&opened, path, avi::OF_READ) != avi::AVIERR_OK) {
    if (!avi::lastAudioDecodeReason().empty()) throw EngineError(undecodableSoundtrackText(path, avi::lastAudioDecodeReason()));
    failSound(path, "the file cannot be read");
  }
  const avi::FileHandle file(opened);
  avi::PAVISTREAM found = nullptr;
  if (avi::AVIFileGetStream(file.get(), &found, avi::streamtypeAUDIO, 0) != avi::AVIERR_OK) {
    failSound(path, "the file holds no sound");
  }
  const avi::StreamHandle source(found);
  std::int32_t size = 0;
  // The format size is asked for first with a null buffer. Sizes below 16 bytes, the smallest wave
  // format, or above kMaxFormatBytes are rejected before anything is allocated.
  if (avi::AVIStreamReadFormat(source.get(), 0, nullptr, &size) != avi::AVIERR_OK || size < 16 || size > kMaxFormatBytes) {
    failSound(path, "the sound's format cannot be read");
  }
  std::vector<std::uint8_t> format(static_cast<std::size_t>(size));
  if (avi::AVIStreamReadFormat(source.get(), 0, format.data(), &size) != avi::AVIERR_OK) {
    failSound(path, "the sound's format cannot be read");
  }
  // The layout is checked before it sizes any buffer, so a zero or negative rate, channel count or
  // block align never reaches the arithmetic below.
  const audio::SampleLayout in = audio::describeSamples(format.data(), format.size());
  if (in.encoding == audio::SampleEncoding::Unsupported || in.sampleRate <= 0 || in.channels <= 0 ||
      in.channels > kMaxChannels || in.blockAlign <= 0) {
    failSound(path, "its samples are stored in a form that cannot be faded (use PCM or IEEE float)");
  }
  // A negative stream length counts as 0, so nothing is read.
  const std::int64_t length = std::max<std::int32_t>(0, avi::AVIStreamLength(source.get()));
  // The video's end is taken as a frame position at the sound's own rate. For example, a 10 s
  // video with 44100 Hz sound gives 441000, unless the sound is shorter.
  const std::int64_t end = std::min(length, audio::frameAt(videoEnd, in.sampleRate));
  const audio::FadeEnvelope envelope(fades, in.sampleRate, end);

  avi::WAVEFORMATEX wave{};
  wave.wFormatTag = avi::WAVE_FORMAT_PCM;
  wave.nChannels = static_cast<std::uint16_t>(in.channels);
  wave.nSamplesPerSec = static_cast<std::uint32_t>(in.sampleRate);
  // With at most kMaxChannels (16383) channels, the block align is at most 32766 and fits the
  // 16-bit field.
  wave.nBlockAlign = static_cast<std::uint16_t>(in.channels * 2);
  wave.nAvgBytesPerSec = wave.nSamplesPerSec * wave.nBlockAlign;
  wave.wBitsPerSample = 16;
  avi::AVISTREAMINFO info{};
  info.fccType = avi::streamtypeAUDIO;
  // Rate over scale is the sample rate. For stereo 44100 Hz, 176400 / 4 = 44100. With the sample
  // size equal to the block align, each stream position is one sample frame.
  info.dwScale = wave.nBlockAlign;
  info.dwRate = wave.nAvgBytesPerSec;
  info.dwSampleSize = wave.nBlockAlign;
  info.dwQuality = 0xFFFFFFFFu;
  info.dwSuggestedBufferSize = wave.nAvgBytesPerSec;
  avi::PAVISTREAM created = nullptr;
  if (const avi::HRESULT r = avi::AVIFileCreateStreamA(target, &created, info); r != avi::AVIERR_OK) {
    throw EngineError("CreateStream failed. Err: " + avi::hex8(r) + ": " + avi::resultReason(r));
  }
  // The handle owns the new stream from here on, so a later throw releases it.
  avi::StreamHandle output(created);
  if (const avi::HRESULT r = avi::AVIStreamSetFormat(output.get(), 0, &wave, sizeof wave); r != avi::AVIERR_OK) {
    throw EngineError("SetFormat failed. Err: " + avi::hex8(r) + ": " + avi::resultReason(r));
  }

  // A second at a time, however long the sound.
  const std::int64_t block = std::clamp<std::int64_t>(in.sampleRate, 1, (1 << 20) / in.blockAlign + 1);
  // The buffers hold block frames. block is the sample rate, but never more frames than about a
  // megabyte of input. For 48000 Hz stereo float (8 bytes a frame) the cap is 131073 frames, so
  // block stays 48000.
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(block * in.blockAlign));
  std::vector<float> floats(static_cast<std::size_t>(block * in.channels));
  std::vector<std::int16_t> pcm(floats.size());
  const audio::OutputLayout asFloat{audio::OutputSampleFormat::Float, in.channels};
  // Reads are offset by the source stream's start. Writes start at position 0 of the new stream.
  const std::int64_t from = avi::AVIStreamStart(source.get());
  std::int64_t done = 0;
  while (done < end) {
    const std::int64_t want = std::min(block, end - done);
    std::int32_t bytes = 0, got = 0;
    const avi::HRESULT r = avi::AVIStreamRead(source.get(), static_cast<std::int32_t>(from + done),
                                              static_cast<std::int32_t>(want), raw.data(),
                                              static_cast<std::int32_t>(raw.size()), &bytes, &got);
    if (r != avi::AVIERR_OK) failSound(path, "the file cannot be read to its end (damaged or shortened)");
    // The stream then ends short of end, with no silence added.
    if (got <= 0) break;  // the sound's data ends early
    // The frame count is capped at want, so the buffers are never overrun even if the reader
    // reports more.
    const auto frames = static_cast<std::size_t>(std::min<std::int64_t>(got, want));
    audio::convertFrames(in, raw.data(), frames, asFloat, reinterpret_cast<std::uint8_t*>(floats.data()));
    // done is the absolute frame position, so the fades line up across blocks.
    envelope.apply(floats.data(), in.channels, done, frames);
    const std::size_t samples = frames * static_cast<std::size_t>(in.channels);
    std::transform(floats.begin(), floats.begin() + static_cast<std::ptrdiff_t>(samples), pcm.begin(), toInt16);
    if (const avi::HRESULT w = avi::AVIStreamWrite(output.get(), static_cast<std::int32_t>(done),
                                                   static_cast<std::int32_t>(frames), pcm.data(),
                                                   static_cast<std::int32_t>(samples * 2), avi::AVIIF_KEYFRAME,
                                                   nullptr, nullptr);
        w != avi::AVIERR_OK) {
      throw EngineError("StreamWrite failed. Err: " + avi::hex8(w) + ": " + avi::resultReason(w));
    }
    // Advances by the frames actually read, so the next read and write both continue where this
    // one stopped.
    done += static_cast<std::int64_t>(frames);
  }
  return output;
}

}  // namespace moravel
