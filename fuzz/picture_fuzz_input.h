// The body shared by the picture fuzz targets: load the bytes as a picture of one kind and
// draw it stretched, centred, fitted and filled into a small frame. Refusals (EngineError)
// are expected; anything else — a crash, a sanitizer report, an escaping exception of
// another type — is a finding.
#pragma once

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/base/engine_error.h"
#include "engine/picture/picture.h"
#include "engine/render/picture_frame.h"

// Qt's font database keeps what fontconfig and glib allocate for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libglib-2.0.so\n";
}

namespace moravel::fuzzing {

// Inputs beyond this only slow the fuzzer down; real pictures that matter fit.
constexpr std::size_t kMaxInput = 1 << 20;

inline void startGui() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "picture-fuzz";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);  // lives for the process
  (void)app;
}

inline int fuzzPicture(const std::uint8_t* data, std::size_t size, const char* name) {
  if (size > kMaxInput) return -1;
  try {
    const auto picture = Picture::loadFromMemory(std::vector<std::uint8_t>(data, data + size), name);
    for (const Framing framing : {Framing::Stretch, Framing::Center, Framing::Fit, Framing::Fill}) {
      renderPicture(*picture, 64, 48, framing);
    }
  } catch (const EngineError&) {
  }
  return 0;
}

}  // namespace moravel::fuzzing
