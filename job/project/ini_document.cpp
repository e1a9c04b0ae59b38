/*
 * Reads INI text into ordered sections of key/value entries and writes it back. parse walks the
 * text line by line, enforces the IniLimits and appends sections through addSection. Lookups by
 * section and key compare names with sameName and take the first match. recode rewrites every text
 * after parsing, and toText serializes the sections, refusing any text that checkWritable finds
 * would break the line layout.
 */
#include "job/project/ini_document.h"

#include <QString>
#include <algorithm>
#include <limits>

#include "job/project/ini_error.h"

namespace moravel::project {

namespace {

// Only space and tab count as blanks; other whitespace, such as a form feed, stays part of a name
// or value.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Decides whether sameName can use the byte-wise comparison: every byte must be below 0x80.
bool isAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

void checkWritable(std::string_view text, const char* what) {
  // The delimiter set is built with an explicit length of 3 because a plain literal would end at
  // its NUL. The message quotes at most 200 bytes of the text.
  if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    throw IniFormatError(std::string(what) + " \"" + std::string(text.substr(0, 200)) +
                         "\" holds a line break or a NUL character, which a project file cannot store");
  }
}

}  // namespace

bool sameName(std::string_view a, std::string_view b) {
  // When both are ASCII the names match byte for byte after lowering A–Z, so "images" and "Images"
  // match. Otherwise both are decoded as UTF-8 and Qt compares them ignoring case, so letters
  // outside ASCII also match across case.
  if (isAscii(a) && isAscii(b)) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
  }
  return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
             .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive) == 0;
}

// Linear scan; with a repeated key the earlier entry wins.
const IniEntry* IniSection::find(std::string_view key) const {
  for (const IniEntry& e : entries) {
    if (sameName(e.key, key)) return &e;
  }
  return nullptr;
}

IniDocument IniDocument::parse(std::string_view text, const IniLimits& limits) {
  // The limits are checked on the raw text, before the byte-order mark is dropped.
  if (text.size() > limits.maxFileBytes) {
    throw IniFormatError("the text is " + std::to_string(text.size()) + " bytes long, more than the " +
                         std::to_string(limits.maxFileBytes) + " allowed");
  }
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    throw IniFormatError("it holds binary data (a NUL byte at offset " + std::to_string(nul) +
                         "), not INI text");
  }
  // A leading UTF-8 byte-order mark is dropped so that it is not read as part of the first line or
  // section name.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  IniDocument doc;
  IniSection* current = nullptr;
  std::size_t entries = 0;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    // With no final newline the last line runs to the end of the text, and removing the rest ends
    // the loop. An empty text yields a document without sections.
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    // The length is checked before the CR of a CRLF end is dropped, so that byte counts toward the
    // limit.
    if (line.size() > limits.maxLineBytes) {
      throw IniFormatError("line " + std::to_string(lineNumber) + " is longer than " +
                           std::to_string(limits.maxLineBytes) + " bytes");
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view lead = trim(line);
    // Only a ";" as the first non-blank character starts a comment; a ";" after a value stays in
    // the value.
    if (lead.empty() || lead.front() == ';') continue;
    if (lead.front() == '[') {
      if (doc.sections_.size() >= limits.maxSections) {
        throw IniFormatError("it has more than " + std::to_string(limits.maxSections) + " sections");
      }
      // The name runs from after "[" to the first "]", or to the line's end when there is none,
      // and is trimmed: "[ Images ] x" gives "Images". A repeated name becomes a second section,
      // which section() never returns.
      std::string_view name = lead.substr(1);
      name = name.substr(0, name.find(']'));
      current = &doc.addSection(std::string(trim(name)));
      continue;
    }
    // The key ends at the first "=", so a value may itself contain "=". The key is trimmed but the
    // value keeps its blanks: " Width = 640" gives key "Width" and value " 640". Lines before the
    // first section are dropped.
    const std::size_t eq = line.find('=');
    if (current == nullptr || eq == std::string_view::npos) continue;
    // The count spans all sections together, not each one.
    if (++entries > limits.maxEntries) {
      throw IniFormatError("it has more than " + std::to_string(limits.maxEntries) + " entries");
    }
    current->entries.push_back({std::string(trim(line.substr(0, eq))), std::string(line.substr(eq + 1))});
  }
  return doc;
}

const IniSection* IniDocument::section(std::string_view name) const {
  for (const IniSection& s : sections_) {
    if (sameName(s.name, name)) return &s;
  }
  return nullptr;
}

// Only the first section of that name is searched, so a key that appears only in a later section
// of the same name gives nothing.
std::optional<std::string> IniDocument::value(std::string_view sectionName, std::string_view key) const {
  const IniSection* s = section(sectionName);
  const IniEntry* e = s ? s->find(key) : nullptr;
  if (!e) return std::nullopt;
  return e->value;
}

std::optional<std::int32_t> IniDocument::number(std::string_view sectionName, std::string_view key) const {
  const auto text = value(sectionName, key);
  return text ? parseWholeNumber(*text) : std::nullopt;
}

void IniDocument::recode(std::string (*decode)(std::string_view)) {
  for (IniSection& s : sections_) {
    s.name = decode(s.name);
    for (IniEntry& e : s.entries) {
      e.key = decode(e.key);
      e.value = decode(e.value);
    }
  }
}

// The returned reference points into the vector, so a later addSection may invalidate it; parse
// therefore takes a fresh pointer at every header.
IniSection& IniDocument::addSection(std::string name) {
  sections_.push_back({std::move(name), {}});
  return sections_.back();
}

// Writes "[name]" and "key=value" lines with no added blanks and LF ends. A failing check throws
// before anything is returned, so no partial text reaches the caller.
std::string IniDocument::toText() const {
  std::string out;
  for (const IniSection& s : sections_) {
    checkWritable(s.name, "The section name");
    out += '[';
    out += s.name;
    out += "]\n";
    for (const IniEntry& e : s.entries) {
      checkWritable(e.key, "The key");
      checkWritable(e.value, "The value");
      out += e.key;
      out += '=';
      out += e.value;
      out += '\n';
    }
  }
  return out;
}

}  // namespace moravel::project
