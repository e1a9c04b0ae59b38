// The kinds of picture file we read, one row each: the extension, its loader, whether it is
// decoded in a sandboxed child process (a decoder program), and what the picture-open dialog
// and messages call it. The loader, the open dialog, drops onto the picture list, the preview
// and moravel-record's messages all go by this table.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace moravel {

class Picture;

struct PictureKind {
  const char* extension;     // lower case, with its dot
  const char* name;          // in messages: "JPEG", "BMP", ...
  const char* dialogFilter;  // the open dialog's own entry for this kind; null: only under "all"
  // Decoded by a decoder program under its system-call filter (runIsolated), not in this
  // process: the loader of such a row hands the bytes over.
  bool sandboxed;
  std::unique_ptr<Picture> (*load)(std::vector<std::uint8_t> bytes, const std::string& name);
};

std::span<const PictureKind> pictureKinds();

// The kind of the file at path, by its extension in any letter case; null for none of ours.
const PictureKind* pictureKindOf(const std::string& path);

// The first row named name ("PNG"); null for none.
const PictureKind* pictureKindNamed(const std::string& name);
// The kind the first bytes of a file show (at least 64 of them where the file has them); null
// when they match no signature we know (icons and plain metafiles without their placeable
// header say too little: their extension decides).
const PictureKind* sniffPictureKind(const std::uint8_t* data, std::size_t size);
// ".jpg, .jpeg, .bmp, .ico, .emf or .wmf"
std::string pictureExtensionList();
// "JPEG, BMP, ICO, EMF, WMF": each name once, in table order.
std::string pictureKindNames();

}  // namespace moravel
