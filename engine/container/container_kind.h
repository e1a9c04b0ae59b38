// The kinds of video file we write, chosen by the target's extension: AVI through our own
// writer, MP4, WebM and Matroska through libavformat. One row per kind.
#pragma once

#include <string>
#include <vector>

namespace moravel {

enum class ContainerKind { Avi, Mp4, WebM, Mkv };

struct ContainerDescription {
  ContainerKind kind;
  std::string name;                     // "AVI", "MP4", "WebM", "MKV"
  std::vector<std::string> extensions;  // lower case, with the dot; the first is proposed
  const char* muxer;                    // libavformat's muxer; nullptr for our AVI writer
  // The compressor codes it carries; empty means every compressor of the AVI writer.
  std::vector<std::string> videoCodes;
  std::string defaultVideoCode;         // used when no compressor is chosen
};

const std::vector<ContainerDescription>& containerKinds();
const ContainerDescription& containerDescription(ContainerKind kind);
// The kind that path's extension names (letter case ignored), or nullptr.
const ContainerDescription* containerForFile(const std::string& path);
// ".avi, .mp4, .m4v, .webm, .mkv": for messages.
std::string containerExtensionList();
// The kind named "AVI", "MP4", "WebM" or "MKV" (letter case ignored), or nullptr.
const ContainerDescription* containerNamed(const std::string& name);
// path with the extension of kind: unchanged when its extension is one of kind's, the
// extension of another kind replaced by kind's first, any other name with kind's first added.
std::string withContainerExtension(const std::string& path, const ContainerDescription& kind);
// The name a list shows for a compressor code the media writer takes ("H.264" for "H264");
// the code itself for one it does not know.
std::string videoCodeName(const std::string& code);
// True when kind carries the compressor code (an empty code: uncompressed video).
bool containerCarries(const ContainerDescription& kind, const std::string& code);

}  // namespace moravel
