// Finds and loads moravel-media.so once, on the first call that needs FFmpeg.
#include <dlfcn.h>
#include <unistd.h>

#include "engine/base/companion_files.h"
#include "engine/base/engine_error.h"
#include "engine/media_module/media_module.h"

// Defined when the module's objects are linked into the program itself.
extern "C" const moravel::media::MediaModule* moravel_media_module() __attribute__((weak));

namespace moravel::media {
namespace {

constexpr char kModuleName[] = "moravel-media.so";

struct Loaded {
  const MediaModule* module = nullptr;
  std::string problem;
};

Loaded load() {
  Loaded result;
  if (moravel_media_module != nullptr) {
    result.module = moravel_media_module();
    return result;
  }
  const std::string path = mediaModulePath();
  if (path.empty()) {
    const std::string folder = programFolder();
    result.problem = "Cannot load the video and sound codecs: " + std::string(kModuleName) + " is neither in \"" +
                     folder + "\" nor in \"" + folder + "/../libexec/moravel\"";
    return result;
  }
  const std::string what = "Cannot load the video and sound codecs \"" + path + "\": ";
  // Never unloaded: the compressors it made live until the program ends, and leak and race
  // reports keep its symbols.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    const char* said = ::dlerror();
    std::string reason = said != nullptr ? said : "it does not load";
    // The loader's text starts with the file's name, said already.
    if (reason.starts_with(path + ": ")) reason.erase(0, path.size() + 2);
    result.problem = what + reason;
    return result;
  }
  using Entry = const MediaModule* (*)();
  const auto entry = reinterpret_cast<Entry>(::dlsym(handle, "moravel_media_module"));
  const MediaModule* module = entry ? entry() : nullptr;
  if (module == nullptr || module->interface != kMediaModuleInterface || module->size != sizeof(MediaModule)) {
    result.problem = what + "it belongs to another version of Moravel";
    return result;
  }
  result.module = module;
  return result;
}

const Loaded& loaded() {
  static const Loaded once = load();  // thread-safe: one thread loads, the others wait
  return once;
}

}  // namespace

std::string mediaModulePath() { return findCompanionFile(kModuleName, R_OK); }

const MediaModule* mediaModule() { return loaded().module; }

std::string mediaModuleProblem() { return loaded().problem; }

const MediaModule& requireMediaModule() {
  const Loaded& l = loaded();
  if (l.module == nullptr) throw EngineError(l.problem);
  return *l.module;
}

}  // namespace moravel::media
