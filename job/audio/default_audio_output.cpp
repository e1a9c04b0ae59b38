// The default audio output: Qt Multimedia's audio sink on the system's default device.
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QMediaDevices>
#include <vector>

#include "job/audio/audio_output.h"

namespace moravel::audio {
namespace {

// Wraps one QAudioSink in the format openDefaultAudioOutput chose, and turns the sink's state
// changes into the idle and failed signals.
class SinkOutput final : public AudioOutput {
 public:
  SinkOutput(const QAudioDevice& device, const QAudioFormat& format, const OutputLayout& layout)
      : sink_(device, format), layout_(layout) {
    connect(&sink_, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
      if (state == QAudio::IdleState) emit idle();
      // A stop this object asks for also ends in StoppedState; stopping_ keeps that from being
      // reported, so failed is emitted only when the sink stops on its own with an error.
      if (state == QAudio::StoppedState && !stopping_ && sink_.error() != QAudio::NoError) emit failed();
    });
  }
  // Stopping here means the source is no longer read once the output is destroyed.
  ~SinkOutput() override { stop(); }

  OutputLayout layout() const override { return layout_; }

  bool start(QIODevice& source) override {
    sink_.start(&source);
    // QAudioSink::start returns nothing, so success is judged afterwards: an open or fatal error,
    // or a sink that is still stopped, counts as a refusal.
    return sink_.error() != QAudio::OpenError && sink_.error() != QAudio::FatalError &&
           sink_.state() != QAudio::StoppedState;
  }
  void suspend() override { sink_.suspend(); }
  void resume() override { sink_.resume(); }
  void stop() override {
    stopping_ = true;
    sink_.stop();
    stopping_ = false;
  }

 private:
  QAudioSink sink_;
  OutputLayout layout_;
  bool stopping_ = false;
};

}  // namespace

// The refusals are the preview player's messages and are translated with its texts.
QString noAudioOutputText() {
  return QCoreApplication::translate("moravel::WavPreviewPlayer", "Нет устройства вывода звука: прослушивание недоступно.");
}

OutputOpening openDefaultAudioOutput(const SampleLayout& source) {
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return {nullptr, noAudioOutputText()};
  // Channel counts to try: the source's own first, then 2 and 1 without repeats; a 6-channel
  // source gives 6, 2, 1 and a stereo one gives 2, 1.
  std::vector<int> channelCounts{source.channels};
  for (const int fewer : {2, 1}) {
    if (fewer != source.channels) channelCounts.push_back(fewer);
  }
  for (const int channels : channelCounts) {
    // Float is tried before 16-bit at each channel count, and the first format the device accepts
    // is used.
    for (const OutputSampleFormat sampleFormat : {OutputSampleFormat::Float, OutputSampleFormat::Int16}) {
      QAudioFormat format;
      format.setSampleRate(source.sampleRate);
      format.setChannelCount(channels);
      format.setSampleFormat(sampleFormat == OutputSampleFormat::Float ? QAudioFormat::Float : QAudioFormat::Int16);
      if (device.isFormatSupported(format)) {
        return {std::make_unique<SinkOutput>(device, format, OutputLayout{sampleFormat, channels}), {}};
      }
    }
  }
  // No candidate was accepted at the source's rate; the message names the device and that rate.
  return {nullptr, QCoreApplication::translate("moravel::WavPreviewPlayer",
                                               "Устройство вывода звука «%1» не воспроизводит звук с частотой %2 Гц.")
                       .arg(device.description())
                       .arg(source.sampleRate)};
}

}  // namespace moravel::audio
