// Where the preview's samples go: an audio output that pulls converted sample frames from a
// device as it plays them. The player asks a factory for one at every Play from the start,
// so a sound device plugged in later is found, and tests can put a scripted output there.
#pragma once

#include <QIODevice>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "engine/audio/pcm_conversion.h"
#include "engine/audio/sample_layout.h"

namespace moravel::audio {

class AudioOutput : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // The samples it takes.
  virtual OutputLayout layout() const = 0;
  // Starts pulling from source, which must stay alive until stop(). False when the device
  // would not start.
  virtual bool start(QIODevice& source) = 0;
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // Stops at once; source is no longer read afterwards.
  virtual void stop() = 0;

 signals:
  // The source gave nothing more and what it gave has been handed to the device.
  void idle();
  // The device stopped with an error (unplugged, server gone).
  void failed();
};

// An output for a source of this layout, or the reason why there is none.
struct OutputOpening {
  std::unique_ptr<AudioOutput> output;
  QString refusal;
};
using AudioOutputFactory = std::function<OutputOpening(const SampleLayout& source)>;

// The refusal when the machine has no sound device.
QString noAudioOutputText();

// The system's default sound device, in the first format among the source's channel count
// (then stereo, then mono) with float or 16-bit samples that the device accepts at the
// source's sample rate. Needs no device to be called.
OutputOpening openDefaultAudioOutput(const SampleLayout& source);

}  // namespace moravel::audio
