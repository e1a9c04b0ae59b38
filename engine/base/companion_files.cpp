/*
 * Locates the running program through /proc/self/exe, then tries three fixed folders relative to
 * it in turn. It returns the first candidate path that access() accepts with the given mode.
 */
#include "engine/base/companion_files.h"

#include <unistd.h>

namespace moravel {

std::string programFolder() {
  std::string self(4096, '\0');
  // readlink adds no terminating NUL, so the resize below trims the string to the n bytes it
  // wrote.
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (n <= 0) return {};
  self.resize(static_cast<std::size_t>(n));
  return self.substr(0, self.rfind('/'));
}

std::string findCompanionFile(const std::string& name, int mode) {
  const std::string folder = programFolder();
  if (folder.empty()) return {};
  for (const std::string& candidate : {folder + "/" + name, folder + "/../libexec/moravel/" + name,
                                       folder + "/../" + name}) {
    if (::access(candidate.c_str(), mode) == 0) return candidate;
  }
  return {};
}

}  // namespace moravel
