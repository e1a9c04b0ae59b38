// GStreamer as a second judge of the files we write, independent of FFmpeg's demuxer: its AVI
// demuxer and the decoder its decodebin picks, run by gst-launch-1.0 from an argument vector
// (no shell). Its plugin registry is kept in the build tree, so that it is written once and
// nowhere else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace moravel::testing {

struct GstVideo {
  bool clean = false;           // ran to the end of the file with no error and no warning
  bool missingDecoder = false;  // GStreamer has no decoder for the stream
  std::string log;              // GStreamer's errors and warnings
  int width = 0, height = 0;
  std::string frameRate;        // as its caps give it, "5/1"
  std::vector<std::vector<std::uint8_t>> frames;  // every decoded frame as top-down BGRA
};

// The first video stream of the file, every frame decoded.
GstVideo gstreamerDecodeVideo(const std::string& path);

struct GstAudio {
  bool clean = false;  // ran to the end of the file with no error and no warning
  std::string log;     // GStreamer's errors and warnings
  std::vector<std::uint8_t> samples;  // the first audio stream as 16-bit little-endian PCM, channels interleaved
};

// The first audio stream of a file that also holds video, through GStreamer's demuxer,
// converted to 16-bit samples (its channel count and rate kept).
GstAudio gstreamerDecodeAudio(const std::string& path);

// A BGRA picture as RGB24, to compare with what the FFmpeg judge gives as "rgb24".
std::vector<std::uint8_t> bgraToRgb24(const std::vector<std::uint8_t>& bgra);

}  // namespace moravel::testing
