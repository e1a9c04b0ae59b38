/*
 * Holds one fixed table of the container kinds and answers every lookup from it: by kind, by a
 * file's extension, by name, and whether a kind carries a compressor code. The table is built on
 * the first call and returned by reference, so the references and pointers the lookups hand out
 * stay valid for the rest of the run. Extensions and names are compared without regard to letter
 * case. Compressor codes are upper-cased before the search, because the table holds them in upper
 * case.
 */
#include "engine/container/container_kind.h"

#include <algorithm>
#include <cctype>

namespace moravel {

const std::vector<ContainerDescription>& containerKinds() {
  // Row order matters: the first row is the fallback of containerDescription, extensions are
  // listed in row order, and each row's first extension is the one withContainerExtension adds.
  // AVI's empty code list makes containerCarries accept any code for it.
  static const std::vector<ContainerDescription> kinds = {
      {ContainerKind::Avi, "AVI", {".avi"}, nullptr, {}, ""},
      {ContainerKind::Mp4, "MP4", {".mp4", ".m4v"}, "mp4", {"H264", "HEVC"}, "H264"},
      {ContainerKind::WebM, "WebM", {".webm"}, "webm", {"VP90"}, "VP90"},
      {ContainerKind::Mkv, "MKV", {".mkv"}, "matroska", {"H264", "HEVC", "VP90", "FFV1", "MJPG"}, "H264"},
  };
  return kinds;
}

const ContainerDescription& containerDescription(ContainerKind kind) {
  for (const ContainerDescription& d : containerKinds()) {
    if (d.kind == kind) return d;
  }
  // Only a value with no row reaches here, and it gets the first row (AVI).
  return containerKinds().front();
}

const ContainerDescription* containerForFile(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a directory, so "out.d/movie" has no extension and
  // gives nullptr.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
  // The extension keeps its dot, as the table stores it: "Clip.MP4" gives ".mp4" after lowering,
  // which is the MP4 row.
  std::string extension = path.substr(dot);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const ContainerDescription& d : containerKinds()) {
    if (std::find(d.extensions.begin(), d.extensions.end(), extension) != d.extensions.end()) return &d;
  }
  return nullptr;
}

const ContainerDescription* containerNamed(const std::string& name) {
  for (const ContainerDescription& d : containerKinds()) {
    // The sizes are compared first because this std::equal reads as many characters of name as
    // d.name has.
    if (d.name.size() == name.size() &&
        std::equal(d.name.begin(), d.name.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        })) {
      return &d;
    }
  }
  return nullptr;
}

std::string withContainerExtension(const std::string& path, const ContainerDescription& kind) {
  const ContainerDescription* now = containerForFile(path);
  if (now != nullptr && now->kind == kind.kind) return path;
  // Examples: "clip.mkv" for MP4 gives "clip" + ".mp4"; "clip.txt" names no kind, so it gives
  // "clip.txt.mp4".
  const std::string stem = now != nullptr ? path.substr(0, path.rfind('.')) : path;
  return stem + kind.extensions.front();
}

std::string videoCodeName(const std::string& code) {
  static const struct {
    const char* code;
    const char* name;
  } kNames[] = {
      {"H264", "H.264"}, {"HEVC", "H.265 (HEVC)"}, {"VP90", "VP9"}, {"FFV1", "FFV1 lossless"}, {"MJPG", "Motion JPEG"},
  };
  for (const auto& each : kNames) {
    if (code == each.code) return each.name;
  }
  // An unknown code, the empty one included, comes back unchanged.
  return code;
}

std::string containerExtensionList() {
  std::string text;
  for (const ContainerDescription& d : containerKinds()) {
    // The separator goes in only once text has something, giving ".avi, .mp4, .m4v, .webm, .mkv".
    for (const std::string& e : d.extensions) text += (text.empty() ? "" : ", ") + e;
  }
  return text;
}

bool containerCarries(const ContainerDescription& kind, const std::string& code) {
  // For a kind with a list, an empty code upper-cases to "" and is not found, so the result is
  // false.
  if (kind.videoCodes.empty()) return true;
  std::string upper = code;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return std::find(kind.videoCodes.begin(), kind.videoCodes.end(), upper) != kind.videoCodes.end();
}

}  // namespace moravel
