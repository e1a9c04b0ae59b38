// A small INI reader and writer that keeps sections and keys in the order the file has
// them. A section starts with a line "[Name]"; each entry is "key=value", the value being
// the rest of its line. Section names and keys are matched regardless of letter case.
// Lines starting with ";" are comments; lines outside any section or without "=" are
// ignored. Both LF and CRLF line ends are read; LF is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "job/system/whole_number.h"

namespace moravel::project {

// Bounds on what one reading accepts, so that a hostile file costs bounded memory and time.
struct IniLimits {
  std::size_t maxFileBytes = 32u << 20;  // 32 MiB: about 300 000 picture paths
  std::size_t maxLineBytes = 64u << 10;  // 64 KiB: sixteen times the longest Linux path
  std::size_t maxSections = 4096;
  std::size_t maxEntries = 1'000'000;
};

struct IniEntry {
  std::string key;
  std::string value;
};

struct IniSection {
  std::string name;
  std::vector<IniEntry> entries;

  // The first entry named key, or null.
  const IniEntry* find(std::string_view key) const;
};

class IniDocument {
 public:
  // Parses text (UTF-8 for names to match regardless of case). Throws IniFormatError when the text breaks a limit.
  static IniDocument parse(std::string_view text, const IniLimits& limits = {});

  const std::vector<IniSection>& sections() const { return sections_; }
  // The first section named name, or null.
  const IniSection* section(std::string_view name) const;
  // The value of key in the first section named section; nothing when either is missing.
  std::optional<std::string> value(std::string_view section, std::string_view key) const;
  // The value read as a whole number (see parseWholeNumber); nothing when missing or not one.
  std::optional<std::int32_t> number(std::string_view section, std::string_view key) const;

  // Replaces every section name, key and value by decode(it): for text read in another
  // encoding.
  void recode(std::string (*decode)(std::string_view));

  // Appends a section (no check for an existing one of that name).
  IniSection& addSection(std::string name);

  // The file's text. Throws IniFormatError when a name or value holds a line break or a NUL,
  // which the layout cannot carry.
  std::string toText() const;

 private:
  std::vector<IniSection> sections_;
};

// Compares two names ignoring letter case (Unicode-aware).
bool sameName(std::string_view a, std::string_view b);

using moravel::parseWholeNumber;

}  // namespace moravel::project
