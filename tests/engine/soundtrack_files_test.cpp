// Real WAV files made by other programs as soundtracks: every readable format is copied
// into the video unchanged (ffmpeg finds the same stored samples, rate and channels in the
// WAV and in the AVI), and every broken file is refused with its message, keeping the
// video, never crashing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>


#include "engine/composer/avi_composer.h"
#include "tests/support/ffmpeg_oracle.h"
#include "tests/support/frame_fixture.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

// Each Job records into its own scratch directory: out.avi is the output and Moravelout.avi the
// scratch file used when not in on-the-fly mode, with 16×16 frames.
struct Job {
  Job(const std::string& name, bool onTheFly) : dir(testing::scratchDir(name)) {
    writer.filename = dir + "/out.avi";
    writer.ScratchFileName = dir + "/Moravelout.avi";
    writer.Width = writer.Height = 16;
    writer.OnTheFlyMode = onTheFly;
  }
  // Records two frames with the soundtrack; returns the error message, empty on success.
  std::string record(const std::string& wav) {
    // Only EngineError becomes a returned message; any other exception escapes and fails the test.
    try {
      writer.setWavFileName(wav);
      testing::recordPatternJob(writer, 2, 16, 16, 24);
    } catch (const EngineError& e) {
      return e.what();
    }
    return {};
  }
  std::string dir;
  TAviComposer writer{1920, 1080};
};


TEST(SoundtrackFiles, ReadableFormatsAreCopiedUnchanged) {
  const char* const files[] = {
      "hound/pcmwaveformat-8bit-44100Hz-mono.wav",
      "hound/pcmwaveformat-16bit-44100Hz-mono.wav",
      "hound/pcmwaveformat-16bit-44100Hz-mono-extra.wav",
      "hound/pcmwaveformat-24bit-4byte-48kHz-stereo.wav",
      "hound/waveformatex-8bit-11025Hz-mono.wav",
      "hound/waveformatex-16bit-44100Hz-stereo.wav",
      "hound/waveformatex-ieeefloat-44100Hz-mono.wav",
      "hound/waveformatextensible-24bit-192kHz-mono.wav",
      "hound/waveformatextensible-24bit-4byte-48kHz-stereo.wav",
      "hound/waveformatextensible-32bit-48kHz-stereo.wav",
      "hound/waveformatextensible-ieeefloat-44100Hz-mono.wav",
      "hound/pop.wav",
      "hound/nonstandard-01.wav",
      "wavefile-ruby/valid/mono_pcm_8_44100_with_padding_byte.wav",
      "wavefile-ruby/valid/tri_pcm_8_44100.wav",
      "wavefile-ruby/valid/stereo_pcm_16_44100.wav",
      "wavefile-ruby/valid/stereo_pcm_24_44100.wav",
      "wavefile-ruby/valid/stereo_pcm_32_44100.wav",
      "wavefile-ruby/valid/mono_float_64_44100.wav",
      "wavefile-ruby/valid/float_format_chunk_missing_extension_size.wav",
      "wavefile-ruby/valid/extensible_stereo_pcm_24_44100.wav",
      "wavefile-ruby/valid/extensible_stereo_float_32_44100.wav",
      "wavefile-ruby/valid/extensible_tri_pcm_16_44100.wav",
      "wavefile-ruby/valid/extensible_format_chunk_oversized_extension.wav",
      "wavefile-ruby/valid/format_chunk_with_extra_bytes.wav",
      "wavefile-ruby/valid/mono_pcm_16_44100_junk_chunk_with_padding_byte.wav",
      "wavefile-ruby/valid/mono_pcm_16_44100_junk_chunk_final_chunk_missing_padding_byte.wav",
      "wavefile-ruby/valid/with_smpl_chunk_before_data_chunk.wav",
      "wavefile-ruby/invalid/data_chunk_truncated.wav",
      "wavefile-ruby/unsupported/unsupported_audio_format.wav",
      "wavefile-ruby/unsupported/unsupported_bits_per_sample.wav",
      "wavefile-ruby/unsupported/extensible_container_size_bigger_than_sample_size.wav",
  };
  // For each file, ffmpeg's view of the WAV is the expected result, and the recording is checked
  // in both modes.
  for (const char* file : files) {
    const std::string wav = testing::media(file);
    // The audio bytes as stored in the WAV, taken before recording, so the AVI's copy can be
    // compared byte for byte.
    const auto expected = testing::audioStreamBytes(wav);
    const auto source = testing::probeStreams(wav);
    // Files that ffmpeg itself does not see as one stream would make the comparison meaningless,
    // so the test stops there.
    ASSERT_EQ(source.size(), 1u) << file << ": ffmpeg cannot read it";
    for (const bool onTheFly : {true, false}) {
      SCOPED_TRACE(::testing::Message() << file << (onTheFly ? " on the fly" : " through the scratch file"));
      Job job(onTheFly ? "copy-direct" : "copy-scratch", onTheFly);
      EXPECT_EQ(job.record(wav), "");
      // The output must hold video first and audio second, and the two recorded frames must
      // survive.
      const auto streams = testing::probeStreams(job.writer.filename);
      ASSERT_EQ(streams.size(), 2u);
      EXPECT_EQ(streams[0].at("nb_read_frames"), "2");
      // Type, sample rate and channel count of the copied stream must match the source stream as
      // ffmpeg reports it.
      for (const char* key : {"codec_type", "sample_rate", "channels"}) {
        EXPECT_EQ(streams[1].at(key), source[0].at(key)) << key;
      }
      // The same stored bytes, not merely the same decoded sound, so no conversion may happen.
      EXPECT_TRUE(testing::audioStreamBytes(job.writer.filename) == expected) << "stored samples differ";
    }
  }
}

TEST(SoundtrackFiles, BrokenFilesAreRefusedAndTheVideoStays) {
  struct Case {
    const char* file;
    const char* code;     // the services' result code for it
    const char* message;  // what the save step's opening says
  };
  // These texts are what the scratch-file mode reports; the on-the-fly mode reports a shorter text
  // with the code and source location instead.
  const char* const badFormat = "The file could not be read, indicating a corrupt file or an unrecognized format.";
  const char* const noHandler =
      "According to the registry, the type of audio file specified in AVIFileOpen does not have a handler to "
      "process it.";
  // Files that are not RIFF WAVE at all pair with 80040154 and the no-handler text; damaged WAV
  // files pair with 80044066 and the bad-format text.
  const Case cases[] = {
      {"wavefile-ruby/invalid/empty.wav", "80044066", badFormat},
      {"wavefile-ruby/invalid/incomplete_riff_header.wav", "80044066", badFormat},
      {"wavefile-ruby/invalid/bad_riff_header.wav", "80040154", noHandler},
      {"wavefile-ruby/invalid/bad_wavefile_format.wav", "80040154", noHandler},
      {"wavefile-ruby/invalid/riff_chunk_has_no_child_chunks.wav", "80044066", badFormat},
      {"wavefile-ruby/invalid/empty_format_chunk.wav", "80044066", badFormat},
      {"wavefile-ruby/invalid/insufficient_format_chunk.wav", "80044066", badFormat},
      {"wavefile-ruby/invalid/no_data_chunk.wav", "80044066", badFormat},
      {"wavefile-ruby/invalid/data_chunk_has_incomplete_chunk_size.wav", "80044066", badFormat},
      {"wavefile-ruby/invalid/format_chunk_after_data_chunk.wav", "80044066", badFormat},
      {"wavefile-ruby/invalid/extensible_format_chunk_extension_missing.wav", "80044066", badFormat},
      {"wavefile-ruby/unsupported/bad_channel_count.wav", "80044066", badFormat},
      {"wavefile-ruby/unsupported/bad_sample_rate.wav", "80044066", badFormat},
      {"hound/fuzz/crash-24728523ef4be15c838293b676f6853e73723bf4.wav", "80044066", badFormat},
      {"hound/fuzz/crash-b8447179832529c48f9c6bf17feab6337bbc78ea.wav", "80044066", badFormat},
      {"hound/fuzz/crash-cbd757427cea12bd8a21f86cd8cf74d98ce56bee.wav", "80044066", badFormat},
      {"hound/fuzz/crash-e5471f5b58397287b509db7d026e95f1724454f5.wav", "80044066", badFormat},
      {"hound/fuzz/crash-e879de4eb4d206c59e21f0e01def16457af80fdc.wav", "80044066", badFormat},
      {"hound/fuzz/oom-48ae4cd061ff8578ad3f23dc87624bd365cf5216.wav", "80044066", badFormat},
  };
  for (const Case& c : cases) {
    const std::string wav = testing::media(c.file);
    {
      SCOPED_TRACE(::testing::Message() << c.file << " on the fly");
      Job job("broken-direct", true);
      const std::string message = job.record(wav);
      // The expected text is built from the code: a literal "$", the hex code, a short reason
      // chosen by the code, and the merging source file with any line number. The dots, dollar
      // sign and parentheses are escaped for the regex.
      EXPECT_THAT(message, ::testing::MatchesRegex(std::string("FileOpen failed\\. Err: \\$") + c.code + ": " +
                                                   (std::string(c.code) == "80040154"
                                                        ? "no reader for this kind of file"
                                                        : "the file is damaged or in a format that cannot be read") +
                                                   " \\(engine/composer/soundtrack_merge\\.cpp, line [0-9]+\\)"));
      // The video is still written, with both frames and no audio stream.
      const auto streams = testing::probeStreams(job.writer.filename);
      ASSERT_EQ(streams.size(), 1u);
      EXPECT_EQ(streams[0].at("nb_read_frames"), "2");
    }
    {
      SCOPED_TRACE(::testing::Message() << c.file << " through the scratch file");
      Job job("broken-scratch", false);
      EXPECT_EQ(job.record(wav), c.message);
      EXPECT_EQ(job.writer.wavFileName(), "");
    }
  }
}

// Files whose reading is the reader's choice: the job either copies them or refuses them
// with a message; the video is kept either way.
TEST(SoundtrackFiles, OddFilesNeverBreakTheJob) {
  // These are only recorded on the fly; either outcome passes as long as the video is whole.
  const char* const files[] = {
      "wavefile-ruby/invalid/format_chunk_with_extra_byte_and_missing_padding_byte.wav",
      "wavefile-ruby/unsupported/unsupported_format_code_with_extension.wav",
      "wavefile-ruby/unsupported/extensible_unsupported_subformat_guid.wav",
      "wavefile-ruby/valid/no_samples.wav",
      "hound/nonstandard-02.wav",
  };
  for (const char* file : files) {
    SCOPED_TRACE(file);
    Job job("odd", true);
    const std::string message = job.record(testing::media(file));
    const auto streams = testing::probeStreams(job.writer.filename);
    // Checked first so that indexing streams[0] below is safe.
    ASSERT_FALSE(streams.empty());
    EXPECT_EQ(streams[0].at("nb_read_frames"), "2");
    if (!message.empty()) {
      // A refusal must carry a code from 80044060 to 8004406F, whatever follows it.
      EXPECT_THAT(message, ::testing::MatchesRegex("FileOpen failed\\. Err: \\$8004406[0-9A-F] .*"));
    }
  }
}

}  // namespace
}  // namespace moravel
