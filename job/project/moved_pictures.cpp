/*
 * Relinks pictures whose stored paths no longer reach a file. missingPictures gives the positions
 * to work on, and each of them first tries byLayout in every folder, using the parts partsOf takes
 * from its old path. Those still unfound are matched by file name against one namesBelow index per
 * folder, and the list of unfound positions shrinks folder by folder. Found paths replace entries
 * in a copy of the list, which the caller receives together with the count and the leftovers.
 */
#include "job/project/moved_pictures.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <system_error>

namespace moravel::project {

namespace fs = std::filesystem;

namespace {

// Any filesystem error reads as "not a file" instead of throwing.
bool isFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// The picture's old path as its parts, without the root: "/old/trip/a.jpg" gives old, trip, a.jpg.
std::vector<fs::path> partsOf(const std::string& picture) {
  std::vector<fs::path> parts;
  // relative_path drops the root, and empty parts (from a trailing slash), "." and ".." are left
  // out, so a tail never climbs above the folder.
  for (const fs::path& part : fs::path(picture).relative_path()) {
    if (!part.empty() && part != "." && part != "..") parts.push_back(part);
  }
  return parts;
}

// The longest tail of parts found below folder; empty when none is.
std::string byLayout(const std::vector<fs::path>& parts, const fs::path& folder) {
  // first = 0 tries the whole relative path, and each later value tries one leading part fewer, so
  // the longest tail that exists wins.
  for (std::size_t first = 0; first < parts.size(); ++first) {
    fs::path candidate = folder;
    for (std::size_t i = first; i < parts.size(); ++i) candidate /= parts[i];
    if (isFile(candidate)) return candidate.string();
  }
  return {};
}

// Every file name below folder with the first path that has it: folders walked breadth
// first, each in name order, so the shallowest file of a name wins.
std::map<std::string, std::string> namesBelow(const fs::path& folder, const SearchLimits& limits) {
  std::map<std::string, std::string> found;
  // Each queued folder carries its depth, starting at 0. One directory is read whole, up to the
  // budget, and sorted before its subfolders are queued.
  std::deque<std::pair<fs::path, int>> queue{{folder, 0}};
  std::size_t seen = 0;
  // seen counts entries over the whole walk, so the budget caps one call, not each directory.
  while (!queue.empty() && seen < limits.maxEntries) {
    const auto [dir, depth] = queue.front();
    queue.pop_front();
    std::error_code error;
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, error);
    // A folder that cannot be opened is skipped; an error while reading one keeps the entries read
    // so far.
    if (error) continue;
    std::vector<fs::directory_entry> entries;
    for (; it != fs::directory_iterator() && seen < limits.maxEntries; it.increment(error)) {
      if (error) break;
      entries.push_back(*it);
      ++seen;
    }
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
    for (const fs::directory_entry& entry : entries) {
      std::error_code kind;
      // A symbolic link is never queued as a folder, but is_regular_file follows links, so a link
      // to a file is still indexed.
      if (entry.is_symlink(kind) ? false : entry.is_directory(kind)) {
        // With maxDepth 12, folders twelve levels below the start are still read, but none deeper.
        if (depth + 1 <= limits.maxDepth) queue.emplace_back(entry.path(), depth + 1);
      } else if (entry.is_regular_file(kind)) {
        // emplace keeps an existing key, so the first path met for a name stays: the shallowest,
        // and within a level the earliest in sorted order.
        found.emplace(entry.path().filename().string(), entry.path().string());
      }
    }
  }
  return found;
}

}  // namespace

std::vector<std::size_t> missingPictures(const std::vector<std::string>& pictures) {
  std::vector<std::size_t> missing;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    std::error_code error;
    // A failing check counts as missing, since exists reports false when it sets an error.
    if (!fs::exists(pictures[i], error)) missing.push_back(i);
  }
  return missing;
}

Relinking relinkMissingPictures(const std::vector<std::string>& pictures, const std::vector<std::string>& folders,
                                const SearchLimits& limits) {
  Relinking result;
  result.pictures = pictures;
  std::vector<std::size_t> unfound;
  for (const std::size_t i : missingPictures(pictures)) {
    const std::vector<fs::path> parts = partsOf(pictures[i]);
    std::string found;
    for (const std::string& folder : folders) {
      // An empty parts list (a path such as "/") has no tail to try; the first folder that yields
      // a file stops the search.
      if (!found.empty() || parts.empty()) break;
      found = byLayout(parts, folder);
    }
    if (found.empty()) {
      unfound.push_back(i);
    } else {
      result.pictures[i] = found;
      ++result.relinked;
    }
  }
  // By name: each folder walked once, and only when some picture needs it.
  for (const std::string& folder : folders) {
    // Only pictures that no folder had by layout reach this pass, so a layout match in a later
    // folder beats a name match in an earlier one.
    if (unfound.empty()) break;
    const std::map<std::string, std::string> names = namesBelow(folder, limits);
    std::vector<std::size_t> left;
    for (const std::size_t i : unfound) {
      // Matching uses the exact file name of the old path, letter case included.
      const auto it = names.find(fs::path(pictures[i]).filename().string());
      if (it == names.end()) {
        left.push_back(i);
      } else {
        result.pictures[i] = it->second;
        ++result.relinked;
      }
    }
    // unfound stays in ascending position order, so stillMissing follows the list order.
    unfound = std::move(left);
  }
  for (const std::size_t i : unfound) result.stillMissing.push_back(pictures[i]);
  return result;
}

}  // namespace moravel::project
