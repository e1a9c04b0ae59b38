// The recorder's command line: what it asks for, and the parser. Numbers are checked for
// form here and for range when the recording is planned.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/framing.h"
#include "engine/render/transition.h"

namespace moravel::cli {

// The most picture threads --threads takes.
inline constexpr int kMaxThreads = 256;

struct CommandLine {
  std::string output;
  std::string project;
  std::vector<std::string> searchDirs;  // where a project's moved pictures are looked for
  std::vector<std::string> pictures;
  std::optional<int> width;
  std::optional<int> height;
  std::optional<int> frameTimeMs;
  std::optional<int> depth;
  std::optional<std::string> compressor;
  std::optional<int> quality;
  std::optional<std::string> soundtrack;
  bool center = false;             // the same as --framing center
  std::optional<Framing> framing;  // none: the project's, otherwise fit
  std::optional<Transition> transition;
  std::optional<int> transitionMs;
  std::optional<int> framesPerSecond;
  bool motion = false;  // a slow zoom and pan over each picture
  std::optional<int> fadeInMs;
  std::optional<int> fadeOutMs;
  bool scratch = false;
  std::optional<int> threads;  // picture threads; none: one per core
  bool fitSoundtrack = false;  // frame time: the soundtrack's length shared by the pictures
  bool listCompressors = false;
  std::optional<std::string> format;  // the kind of file whose list --list-compressors prints
  bool help = false;
  bool version = false;
};

// A command line that cannot be carried out as written; the message says why.
// The message ends "(see HINT)", HINT being the command that tells more.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message, std::string hint = "moravel-record --help")
      : std::runtime_error(message), hint(std::move(hint)) {}
  std::string hint;
};

CommandLine parseCommandLine(int argc, char** argv);

// The text --help prints.
std::string usageText();

}  // namespace moravel::cli
