// Project files (".mrv"): a job saved so that it can be opened again. INI text with two
// sections, written in this order:
//   [Images]    keys 1..n, the picture paths in list order
//   [Settings]  Width, Height, Time, Pixel, Codec, Level, MusicPath, Format when the
//               video file is not an AVI ("MP4", "WebM", "MKV"), and Framing ("fit", "fill",
//               "stretch", "center"), Transition ("crossfade", "black", "slide"),
//               TransitionTime (ms), Motion (1), FrameRate, FadeIn and FadeOut (ms) when set; readers
//               that do not know a key
//               pass it by
// "Pixel", "Codec" and "Level" are positions in the settings page's lists (-1: none chosen);
// "Time" and "MusicPath" are text. Reading takes the "Images" entries in the order the file
// has them, whatever their key names, and treats a missing or non-numeric number as missing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "job/project/ini_document.h"

namespace moravel::project {

struct ProjectFile {
  std::vector<std::string> pictures;
  std::optional<std::int32_t> width;
  std::optional<std::int32_t> height;
  std::optional<std::string> time;       // frame time in milliseconds, as the box showed it
  std::optional<std::int32_t> pixel;     // pixel-depth position, 0..4 for 1, 4, 8, 24, 32 bits
  std::optional<std::int32_t> codec;     // compressor position, 0 for no compression
  std::optional<std::int32_t> level;     // quality position
  std::optional<std::string> musicPath;  // soundtrack, empty for none
  std::optional<std::string> format;     // kind of video file; absent or empty: AVI
  std::optional<std::string> framing;    // how pictures are placed in the frame; absent: stretched
  std::optional<std::string> transition;      // between pictures; absent: none
  std::optional<std::int32_t> transitionTime;  // milliseconds
  std::optional<std::int32_t> frameRate;       // frames a second of a video with transitions
  std::optional<std::int32_t> motion;          // 1: a slow zoom and pan over each picture
  std::optional<std::int32_t> fadeIn;          // the soundtrack's fade-in, milliseconds
  std::optional<std::int32_t> fadeOut;         // the soundtrack's fade-out, milliseconds

  bool operator==(const ProjectFile&) const = default;
};

// Failures of reading or saving a project; the message names the file and the reason.
class ProjectError : public std::runtime_error {
 public:
  explicit ProjectError(const std::string& message) : std::runtime_error(message) {}
};

// The INI layout of a project, and back. An absent value is written as an empty one, which
// reads back as absent.
IniDocument projectToIni(const ProjectFile& project);
ProjectFile projectFromIni(const IniDocument& ini);

// Reads a project file: UTF-8, or code page 1251 when the file is not valid UTF-8. Only
// regular files are read, at most limits.maxFileBytes of them. Throws ProjectError.
ProjectFile readProjectFile(const std::string& path, const IniLimits& limits = {});

// The decoded INI text of a project file, as readProjectFile reads it.
IniDocument readProjectDocument(const std::string& path, const IniLimits& limits = {});

// A relative path in a project names a file beside the project, so that a folder holding a
// project and its pictures can be moved as a whole. Absolute and empty paths stay as they are.
std::string besideProject(const std::string& path, const std::string& projectPath);

// Test seam: called after the new content is safely on disk beside the target and before it
// replaces the target.
struct SaveHooks {
  std::function<void()> beforeReplace;
};

// Writes the project as the whole content of path. The old file stays intact until the new
// content is complete and flushed, then is replaced in one step. Throws ProjectError, after
// which the file at path is as it was.
void saveProjectFile(const std::string& path, const ProjectFile& project, const SaveHooks& hooks = {});

}  // namespace moravel::project
