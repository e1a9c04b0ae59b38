#include "job/project/project_file.h"
#include "engine/base/file_descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "job/project/ini_error.h"
#include "job/project/safe_file_write.h"
#include "job/project/text_encoding.h"

namespace moravel::project {

namespace {

constexpr const char* kImages = "Images";
constexpr const char* kSettings = "Settings";

std::string numberText(const std::optional<std::int32_t>& n) { return n ? std::to_string(*n) : std::string(); }

[[noreturn]] void cannotRead(const std::string& path, const std::string& reason) {
  throw ProjectError("Cannot read project file \"" + path + "\": " + reason);
}

// The file's bytes, refusing anything but a regular file and anything beyond maxBytes (also
// when the file grows while it is read).
std::string readBounded(const std::string& path, std::size_t maxBytes) {
  // Non-blocking open so that a named pipe cannot hang the caller before the type check.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) cannotRead(path, std::strerror(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) cannotRead(path, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) cannotRead(path, "it is not a regular file");
  const auto tooLarge = [&](std::uint64_t size) {
    cannotRead(path, "it is " + std::to_string(size) + " bytes long, more than the " + std::to_string(maxBytes) +
                         " bytes a project file may have");
  };
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) tooLarge(static_cast<std::uint64_t>(st.st_size));
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t have = 0;
  for (;;) {
    if (have == bytes.size()) {
      if (bytes.size() > maxBytes) tooLarge(bytes.size());
      bytes.resize(std::min(maxBytes + 1, bytes.size() + 65536));
    }
    const ssize_t n = ::read(fd.get(), bytes.data() + have, bytes.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      cannotRead(path, std::strerror(errno));
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  bytes.resize(have);
  if (bytes.size() > maxBytes) tooLarge(bytes.size());
  return bytes;
}

}  // namespace

IniDocument projectToIni(const ProjectFile& project) {
  IniDocument ini;
  IniSection& images = ini.addSection(kImages);
  images.entries.reserve(project.pictures.size());
  for (std::size_t i = 0; i < project.pictures.size(); ++i) {
    images.entries.push_back({std::to_string(i + 1), project.pictures[i]});
  }
  IniSection& settings = ini.addSection(kSettings);
  settings.entries = {
      {"Width", numberText(project.width)},
      {"Height", numberText(project.height)},
      {"Time", project.time.value_or("")},
      {"Pixel", numberText(project.pixel)},
      {"Codec", numberText(project.codec)},
      {"Level", numberText(project.level)},
      {"MusicPath", project.musicPath.value_or("")},
  };
  // Written only when set, so that an AVI project stays as it always was.
  if (project.format && !project.format->empty()) settings.entries.push_back({"Format", *project.format});
  if (project.framing && !project.framing->empty()) settings.entries.push_back({"Framing", *project.framing});
  if (project.transition && !project.transition->empty()) settings.entries.push_back({"Transition", *project.transition});
  if (project.transitionTime) settings.entries.push_back({"TransitionTime", numberText(project.transitionTime)});
  if (project.motion) settings.entries.push_back({"Motion", numberText(project.motion)});
  if (project.frameRate) settings.entries.push_back({"FrameRate", numberText(project.frameRate)});
  if (project.fadeIn) settings.entries.push_back({"FadeIn", numberText(project.fadeIn)});
  if (project.fadeOut) settings.entries.push_back({"FadeOut", numberText(project.fadeOut)});
  return ini;
}

ProjectFile projectFromIni(const IniDocument& ini) {
  ProjectFile project;
  // Every entry of the section, in file order, with its own value: a key that repeats
  // still gives each of its lines.
  if (const IniSection* images = ini.section(kImages)) {
    project.pictures.reserve(images->entries.size());
    for (const IniEntry& e : images->entries) project.pictures.push_back(e.value);
  }
  project.width = ini.number(kSettings, "Width");
  project.height = ini.number(kSettings, "Height");
  project.time = ini.value(kSettings, "Time");
  project.pixel = ini.number(kSettings, "Pixel");
  project.codec = ini.number(kSettings, "Codec");
  project.level = ini.number(kSettings, "Level");
  project.musicPath = ini.value(kSettings, "MusicPath");
  project.format = ini.value(kSettings, "Format");
  project.framing = ini.value(kSettings, "Framing");
  project.transition = ini.value(kSettings, "Transition");
  project.transitionTime = ini.number(kSettings, "TransitionTime");
  project.frameRate = ini.number(kSettings, "FrameRate");
  project.motion = ini.number(kSettings, "Motion");
  project.fadeIn = ini.number(kSettings, "FadeIn");
  project.fadeOut = ini.number(kSettings, "FadeOut");
  return project;
}

IniDocument readProjectDocument(const std::string& path, const IniLimits& limits) {
  const std::string bytes = readBounded(path, limits.maxFileBytes);
  try {
    // The layout's own characters are ASCII in both encodings, so the file is split first
    // and its texts decoded after; the limits then apply to the file as it is on disk.
    IniDocument ini = IniDocument::parse(bytes, limits);
    if (!isValidUtf8(bytes)) ini.recode(cp1251ToUtf8);
    return ini;
  } catch (const IniFormatError& e) {
    cannotRead(path, e.what());
  }
}

ProjectFile readProjectFile(const std::string& path, const IniLimits& limits) {
  return projectFromIni(readProjectDocument(path, limits));
}

std::string besideProject(const std::string& path, const std::string& projectPath) {
  if (path.empty() || path.front() == '/') return path;
  return (std::filesystem::path(projectPath).parent_path() / path).lexically_normal().string();
}

void saveProjectFile(const std::string& path, const ProjectFile& project, const SaveHooks& hooks) {
  std::string text;
  try {
    text = projectToIni(project).toText();
    // What is saved must open again: a file beyond the reader's limits (a path longer than
    // a line may be, too many pictures) is refused here instead of becoming unopenable.
    IniDocument::parse(text);
  } catch (const IniFormatError& e) {
    throw ProjectError("Cannot save \"" + path + "\": " + e.what());
  }
  try {
    replaceFileContent(path, text, hooks.beforeReplace);
  } catch (const std::runtime_error& e) {
    throw ProjectError(e.what());
  }
}

}  // namespace moravel::project
