#include "tests/support/gstreamer_oracle.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "tests/support/ffmpeg_oracle.h"

namespace moravel::testing {
namespace {

// Seconds after which a pipeline that never ends counts as failed.
constexpr const char* kTimeLimitSeconds = "120";

void useBuildTreeRegistry() {
  static const bool done = [] {
    setenv("GST_REGISTRY", MORAVEL_BINARY_DIR "/gstreamer-registry.bin", 0);
    return true;
  }();
  (void)done;
}

// The lines of GStreamer's output that report an error or a warning.
std::string problems(const std::string& text) {
  std::istringstream in(text);
  std::string line, found;
  while (std::getline(in, line)) {
    if (line.find("ERROR") != std::string::npos || line.find("WARNING") != std::string::npos ||
        line.find("Additional debug info") != std::string::npos) {
      found += line + "\n";
    }
  }
  return found;
}

// Width, height and rate of the caps the file sink took, from gst-launch's -v output.
void readCaps(const std::string& out, GstVideo& video) {
  // The file sink's caps; failing those (the streaming threads of a file with sound may
  // print over each other), the converter's output caps, which are the same.
  std::string caps, converted;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.find("caps = video/x-raw") == std::string::npos || line.find("width=") == std::string::npos) continue;
    if (line.find("GstFileSink:") != std::string::npos && line.find(".GstPad:sink: caps = ") != std::string::npos) caps = line;
    if (line.find("GstVideoConvert:") != std::string::npos && line.find(".GstPad:src: caps = ") != std::string::npos) {
      converted = line;
    }
  }
  if (caps.empty()) caps = converted;
  std::smatch m;
  if (std::regex_search(caps, m, std::regex(R"(width=\(int\)(\d+))"))) video.width = std::stoi(m[1]);
  if (std::regex_search(caps, m, std::regex(R"(height=\(int\)(\d+))"))) video.height = std::stoi(m[1]);
  if (std::regex_search(caps, m, std::regex(R"(framerate=\(fraction\)(\d+/\d+))"))) video.frameRate = m[1];
}


GstVideo decodeOnce(const std::string& path) {
  useBuildTreeRegistry();
  const std::string raw = path + ".gstreamer.bgra";
  std::filesystem::remove(raw);
  std::vector<std::string> command = {"timeout", kTimeLimitSeconds, "gst-launch-1.0", "-v", "filesrc",
                                      "location=" + path, "!", "decodebin", "name=d", "d.", "!", "video/x-raw", "!",
                                      "queue", "!", "videoconvert", "!", "video/x-raw,format=BGRA", "!", "filesink",
                                      "location=" + raw};
  // A sound stream left unlinked fills decodebin's queues until the pipeline stalls; it goes
  // to a sink of its own. (A branch for a stream the file lacks would wait for ever.)
  bool hasSound = false;
  int probedWidth = 0, probedHeight = 0;
  std::string probedRate;
  for (const StreamFacts& stream : probeStreams(path)) {
    const auto type = stream.find("codec_type");
    if (type == stream.end()) continue;
    hasSound = hasSound || type->second == "audio";
    if (type->second == "video" && stream.count("width") && stream.count("height")) {
      probedWidth = std::atoi(stream.at("width").c_str());
      probedHeight = std::atoi(stream.at("height").c_str());
      if (stream.count("r_frame_rate")) probedRate = stream.at("r_frame_rate");
    }
  }
  if (hasSound) command.insert(command.end(), {"d.", "!", "audio/x-raw", "!", "queue", "!", "fakesink"});
  const ProcessResult r = runProcess(command);
  GstVideo video;
  video.log = problems(r.out + r.err);
  video.missingDecoder = (r.out + r.err).find("missing a plug-in") != std::string::npos;
  readCaps(r.out, video);
  // The streaming threads of a file with sound may print over each other's caps lines; the
  // frames keep the stream's own size and rate (nothing here scales or retimes them).
  if (video.width == 0 || video.height == 0) {
    video.width = probedWidth;
    video.height = probedHeight;
  }
  if (video.frameRate.empty()) video.frameRate = probedRate;
  std::ifstream in(raw, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  in.close();
  std::filesystem::remove(raw);
  const std::size_t frameBytes = static_cast<std::size_t>(video.width) * video.height * 4;
  if (frameBytes > 0) {
    for (std::size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
      video.frames.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                bytes.begin() + static_cast<std::ptrdiff_t>(at + frameBytes));
    }
    if (bytes.size() % frameBytes != 0) video.log += "the output ends inside a frame\n";
  }
  if (r.exitCode != 0) video.log += "gst-launch-1.0 ended with status " + std::to_string(r.exitCode) + "\n";
  video.clean = r.exitCode == 0 && video.log.empty();
  return video;
}

}  // namespace

GstVideo gstreamerDecodeVideo(const std::string& path) {
  // On a loaded machine gst-launch now and then ends a file with sound cleanly without having
  // handed a single frame to the sink; a second run tells a real failure (which fails again)
  // from that.
  GstVideo video = decodeOnce(path);
  if (video.clean && video.frames.empty()) video = decodeOnce(path);
  return video;
}

GstAudio gstreamerDecodeAudio(const std::string& path) {
  useBuildTreeRegistry();
  const std::string raw = path + ".gstreamer.s16";
  std::filesystem::remove(raw);
  // The video goes to a sink of its own: a stream left unlinked can stall decodebin's queues.
  const ProcessResult r = runProcess({"timeout", kTimeLimitSeconds, "gst-launch-1.0", "filesrc", "location=" + path,
                                      "!", "decodebin", "name=d", "d.", "!", "audio/x-raw", "!", "queue", "!",
                                      "audioconvert", "!", "audio/x-raw,format=S16LE", "!", "filesink",
                                      "location=" + raw, "d.", "!", "video/x-raw", "!", "queue", "!", "fakesink"});
  GstAudio audio;
  audio.log = problems(r.out + r.err);
  std::ifstream in(raw, std::ios::binary);
  audio.samples.assign(std::istreambuf_iterator<char>(in), {});
  in.close();
  std::filesystem::remove(raw);
  if (r.exitCode != 0) audio.log += "gst-launch-1.0 ended with status " + std::to_string(r.exitCode) + "\n";
  audio.clean = r.exitCode == 0 && audio.log.empty();
  return audio;
}

std::vector<std::uint8_t> bgraToRgb24(const std::vector<std::uint8_t>& bgra) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(bgra.size() / 4 * 3);
  for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) {
    rgb.push_back(bgra[i + 2]);
    rgb.push_back(bgra[i + 1]);
    rgb.push_back(bgra[i]);
  }
  return rgb;
}

}  // namespace moravel::testing
