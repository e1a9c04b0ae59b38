// MediaPlayer1: a small WAV preview player with Play, Pause and Stop buttons, each enabled
// by the player's state. Files are read with the engine's reader, the same one the
// recording uses, in blocks as they play.
#pragma once

#include <QSet>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "job/audio/audio_output.h"

class QToolButton;

namespace moravel {

namespace audio {
class PcmFeed;
class WavSource;
}  // namespace audio

class WavPreviewPlayer final : public QWidget {
  Q_OBJECT
 public:
  enum class State { Closed, Stopped, Playing, Paused };

  explicit WavPreviewPlayer(QWidget* parent);
  ~WavPreviewPlayer() override;

  // Opens path for playing, stopped at its start; needs no sound device. Throws
  // std::runtime_error naming the file and the reason (missing, not WAV, damaged); the
  // player is then closed.
  void open(const QString& path);
  // Stops playing and releases the file; nothing when nothing is open.
  void close();
  bool isOpen() const { return state_ != State::Closed; }
  // How long the open file plays, in milliseconds; -1 when nothing is open.
  std::int64_t lengthMs() const;
  State state() const { return state_; }

  // The buttons' commands. Failures are reported through the signals, never thrown.
  void play();
  void pause();
  void stop();

  // Where the samples go; the system's default sound device unless a test puts its own.
  void setOutputFactory(audio::AudioOutputFactory factory);

  QToolButton* playButton() const { return play_; }
  QToolButton* pauseButton() const { return pause_; }
  QToolButton* stopButton() const { return stop_; }

 signals:
  // Playing cannot start (no sound device, a sound encoding the preview cannot decode). Each
  // distinct reason is reported once while the player lives.
  void refused(const QString& message);
  // Playing stopped on a failure (the file could not be read, the device failed).
  void failed(const QString& message);

 private:
  void startPlaying();
  void endPlaying();  // the output and the feed go; the file stays open
  void setState(State state);
  void refuse(const QString& message);
  void fail(const QString& message);
  // Runs a command; a failure that escapes it becomes failed(), never reaching Qt's loop.
  template <class Body>
  void command(Body&& body) noexcept;

  QToolButton* play_;
  QToolButton* pause_;
  QToolButton* stop_;
  State state_ = State::Closed;
  audio::AudioOutputFactory outputFactory_;
  std::unique_ptr<audio::WavSource> source_;
  // Declared after source_ and before output_: the output goes first, then the feed it
  // reads, then the file.
  std::unique_ptr<audio::PcmFeed> feed_;
  std::unique_ptr<audio::AudioOutput> output_;
  // Counts playbacks, so that a queued signal of an earlier output is recognised and ignored.
  std::uint64_t playback_ = 0;
  QSet<QString> reported_;
};

}  // namespace moravel
