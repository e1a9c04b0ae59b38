/*
 * Lists the compressors a recording can offer, and converts between a compressor's code and its
 * position in that list. For AVI, the list comes from the writer, built for the frame size and
 * depth. For other containers it comes from the container's own code list. The lookup functions
 * take a list built here.
 */
#include "job/run/compressor_choices.h"

#include <QString>

#include "engine/composer/avi_composer.h"

namespace moravel::run {

std::vector<CompressorChoice> compressorChoices(std::int32_t width, std::int32_t height, TPixelFormat format,
                                                ContainerKind container) {
  // The default goes first, and the loop skips it so it is not listed twice.
  if (container != ContainerKind::Avi) {
    const ContainerDescription& kind = containerDescription(container);
    std::vector<CompressorChoice> choices{{kind.defaultVideoCode, videoCodeName(kind.defaultVideoCode)}};
    for (const std::string& code : kind.videoCodes) {
      if (code != kind.defaultVideoCode) choices.push_back({code, videoCodeName(code)});
    }
    return choices;
  }
  TAviComposer writer;
  writer.Width = width;
  writer.Height = height;
  writer.setPixelFormat(format);
  std::vector<std::string> entries;
  writer.ListCompressors(entries);
  std::vector<CompressorChoice> choices;
  choices.reserve(entries.size());
  // The writer names entry 0 alone and every other entry "CODE name".
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i == 0) {
      choices.push_back({std::string(), entries[i]});
    } else {
      // The code is the first four characters and the name starts after the separator at index 4.
      // For example, "MJPG Motion JPEG" gives "MJPG" and "Motion JPEG". An entry of five
      // characters or fewer gets an empty name.
      choices.push_back({entries[i].substr(0, 4), entries[i].size() > 5 ? entries[i].substr(5) : std::string()});
    }
  }
  return choices;
}

std::string compressorCodeAt(const std::vector<CompressorChoice>& choices, std::int32_t position) {
  // Negative or past-the-end positions give an empty code, the same as AVI's entry 0.
  if (position < 0 || position >= static_cast<std::int32_t>(choices.size())) return {};
  return choices[static_cast<std::size_t>(position)].code;
}

std::optional<std::int32_t> compressorPositionOf(const std::vector<CompressorChoice>& choices, const std::string& code) {
  // Answers 0 without looking at the list, so this holds even for an empty list.
  if (code.empty()) return 0;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (choices[i].code == code) return static_cast<std::int32_t>(i);
  }
  return std::nullopt;
}

std::optional<std::string> compressorCodeMatching(const std::vector<CompressorChoice>& choices, const std::string& code) {
  if (code.empty()) return std::string();
  // An exact spelling wins before any case-insensitive match is tried.
  if (compressorPositionOf(choices, code)) return code;
  const QString wanted = QString::fromStdString(code);
  for (const CompressorChoice& choice : choices) {
    // Entries with an empty code are skipped, so "No Compression" never matches a non-empty code.
    if (!choice.code.empty() && wanted.compare(QString::fromStdString(choice.code), Qt::CaseInsensitive) == 0) {
      return choice.code;
    }
  }
  return std::nullopt;
}

}  // namespace moravel::run
