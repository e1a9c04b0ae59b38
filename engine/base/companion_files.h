// The files that come with the program (the decoder programs, the FFmpeg module), found
// from where the kernel says the running program is: never through PATH, the working folder
// or the environment, so that no one else's file is started or loaded.
#pragma once

#include <string>

namespace moravel {

// The folder of the running program; empty when the kernel does not say.
std::string programFolder();

// name beside the running program (the build tree, the installed window), under
// ../libexec/moravel from it (the installed recorder), or one folder up (the tests', benches'
// and fuzz targets' programs), the first that access() allows with mode; empty for none.
std::string findCompanionFile(const std::string& name, int mode);

}  // namespace moravel
