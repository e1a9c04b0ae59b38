// Turning stored sample frames of any layout the preview decodes into the samples an audio
// output takes: 16-bit integers or 32-bit floats, with the file's channels or fewer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/audio/sample_layout.h"

namespace moravel::audio {

enum class OutputSampleFormat { Int16, Float };

struct OutputLayout {
  OutputSampleFormat format = OutputSampleFormat::Int16;
  int channels = 0;
  int bytesPerFrame() const { return channels * (format == OutputSampleFormat::Int16 ? 2 : 4); }
};

// One stored sample as a value in [-1, 1]; NaN and out-of-range floats are limited to it.
float decodeSample(SampleEncoding encoding, int bytesPerSample, const std::uint8_t* sample) noexcept;

// Converts frames whole sample frames at src (in.blockAlign bytes each) into
// frames * out.bytesPerFrame() bytes at dst. With the same channel count each channel stays
// itself; one output channel is the mean of all input channels; two output channels from
// one input channel repeat it, from more take the first two (front left and right). The
// input encoding must not be Unsupported.
void convertFrames(const SampleLayout& in, const std::uint8_t* src, std::size_t frames, const OutputLayout& out,
                   std::uint8_t* dst) noexcept;

}  // namespace moravel::audio
