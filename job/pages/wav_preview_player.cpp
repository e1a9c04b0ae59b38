/*
 * Plays a WAV file through an audio output, driven by three buttons whose enabled state follows
 * the player's state. Each button runs its command inside command(), which turns a thrown
 * std::exception into a stopped or closed player plus failed(). Playing builds a feed over the
 * open source and an output for the feed's samples. The output and feed signals are queued and
 * tagged with a playback number, which endPlaying() bumps so that a stale signal is ignored.
 */
#include "job/pages/wav_preview_player.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>
#include <exception>

#include "job/audio/pcm_feed.h"
#include "job/audio/wav_source.h"

namespace moravel {

namespace {

// The text serves as label, tooltip and accessible name; every button gets the same fixed size.
QToolButton* mediaButton(QWidget* player, const char* name, QStyle::StandardPixmap icon, const QString& text) {
  auto* button = new QToolButton(player);
  button->setObjectName(QString::fromLatin1(name));
  button->setIcon(player->style()->standardIcon(icon));
  button->setIconSize({16, 16});
  button->setText(text);
  button->setToolTip(text);
  button->setAccessibleName(text);
  button->setAutoRaise(false);
  button->setFixedSize(32, 26);
  return button;
}

}  // namespace

template <class Body>
void WavPreviewPlayer::command(Body&& body) noexcept {
  try {
    // An exception not derived from std::exception skips the report and reaches the outer catch; a
    // throw from the inner handler itself does too.
    try {
      body();
      return;
    } catch (const std::exception& failure) {
      endPlaying();
      // The state after a failure depends only on whether a file is still open.
      setState(source_ ? State::Stopped : State::Closed);
      fail(QString::fromUtf8(failure.what()));
    }
  } catch (...) {
    // Not even the report could be made; the player stays as it is and the event loop goes on.
  }
}

WavPreviewPlayer::WavPreviewPlayer(QWidget* parent)
    : QWidget(parent),
      play_(mediaButton(this, "PlayButton", QStyle::SP_MediaPlay, tr("Воспроизвести"))),
      pause_(mediaButton(this, "PauseButton", QStyle::SP_MediaPause, tr("Пауза"))),
      stop_(mediaButton(this, "StopButton", QStyle::SP_MediaStop, tr("Стоп"))),
      outputFactory_(audio::openDefaultAudioOutput) {
  setObjectName(QStringLiteral("MediaPlayer1"));
  setAccessibleName(tr("Прослушивание звукового файла"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  for (QToolButton* button : {play_, pause_, stop_}) row->addWidget(button);
  row->addStretch();
  connect(play_, &QToolButton::clicked, this, [this] { command([this] { play(); }); });
  connect(pause_, &QToolButton::clicked, this, [this] { command([this] { pause(); }); });
  connect(stop_, &QToolButton::clicked, this, [this] { command([this] { stop(); }); });
  setState(State::Closed);
}

WavPreviewPlayer::~WavPreviewPlayer() { endPlaying(); }

void WavPreviewPlayer::open(const QString& path) {
  // close() runs first, so if the WavSource constructor throws, source_ is already empty and the
  // player stays Closed.
  close();
  source_ = std::make_unique<audio::WavSource>(path);
  setState(State::Stopped);
}

std::int64_t WavPreviewPlayer::lengthMs() const {
  if (source_ == nullptr || source_->layout().sampleRate <= 0) return -1;
  // The frame count is widened to 64 bits before multiplying; 441000 frames at 44100 Hz give
  // 441000 * 1000 / 44100 = 10000 ms.
  return std::int64_t{source_->frameCount()} * 1000 / source_->layout().sampleRate;
}

void WavPreviewPlayer::close() {
  endPlaying();
  source_.reset();
  setState(State::Closed);
}

void WavPreviewPlayer::play() {
  // Paused resumes the same output where it stopped; Stopped starts a new feed from the file's
  // start; Playing and Closed do nothing.
  if (state_ == State::Paused) {
    output_->resume();
    setState(State::Playing);
  } else if (state_ == State::Stopped) {
    startPlaying();
  }
}

void WavPreviewPlayer::pause() {
  if (state_ != State::Playing) return;
  output_->suspend();
  setState(State::Paused);
}

void WavPreviewPlayer::stop() {
  if (state_ != State::Playing && state_ != State::Paused) return;
  endPlaying();
  setState(State::Stopped);
}

void WavPreviewPlayer::setOutputFactory(audio::AudioOutputFactory factory) { outputFactory_ = std::move(factory); }

void WavPreviewPlayer::startPlaying() {
  const audio::SampleLayout& layout = source_->layout();
  if (layout.encoding == audio::SampleEncoding::Unsupported) {
    refuse(tr("Файл «%1» нельзя прослушать: кодировка его звука (код формата %2) не поддерживается.")
               .arg(source_->path())
               .arg(layout.formatTag));
    return;
  }
  audio::OutputOpening opening = outputFactory_(layout);
  if (!opening.output) {
    refuse(opening.refusal);
    return;
  }
  // Each playback gets a new number, and the connections below capture it.
  const std::uint64_t playback = ++playback_;
  // The feed converts the source's samples to the output's layout, which may differ from the
  // file's.
  feed_ = std::make_unique<audio::PcmFeed>(*source_, opening.output->layout());
  output_ = std::move(opening.output);
  // The output and the feed signal from inside the audio system's calls; the player acts on
  // them once those calls have returned, and only if they come from the current playback.
  connect(output_.get(), &audio::AudioOutput::idle, this, [this, playback] {
    // Idle counts as the end only when the feed reached the end without a read failure; a read
    // failure is reported by the readFailed connection instead.
    if (playback == playback_ && feed_ && feed_->atEnd() && !feed_->failedToRead()) command([this] { stop(); });
  }, Qt::QueuedConnection);
  connect(output_.get(), &audio::AudioOutput::failed, this, [this, playback] {
    if (playback != playback_) return;
    command([this] {
      stop();
      fail(tr("Воспроизведение прервано: устройство вывода звука сообщило об ошибке."));
    });
  }, Qt::QueuedConnection);
  connect(feed_.get(), &audio::PcmFeed::readFailed, this, [this, playback] {
    if (playback != playback_) return;
    command([this] {
      // The message comes from the source, which stop() leaves open.
      const QString message = source_->readFailureText();
      stop();
      fail(message);
    });
  }, Qt::QueuedConnection);
  setState(State::Playing);
  if (!output_->start(*feed_)) {
    endPlaying();
    setState(State::Stopped);
    fail(tr("Не удалось запустить устройство вывода звука."));
  }
}

void WavPreviewPlayer::endPlaying() {
  // Bumped before the output goes, so that any signal the old output has already queued no longer
  // matches.
  ++playback_;
  if (output_) output_->stop();
  output_.reset();
  feed_.reset();
}

void WavPreviewPlayer::setState(State state) {
  state_ = state;
  // In Closed all three buttons are disabled.
  play_->setEnabled(state == State::Stopped || state == State::Paused);
  pause_->setEnabled(state == State::Playing);
  stop_->setEnabled(state == State::Playing || state == State::Paused);
}

void WavPreviewPlayer::refuse(const QString& message) {
  // Each distinct refusal is emitted once per player, while fail() emits every time.
  if (reported_.contains(message)) return;
  reported_.insert(message);
  emit refused(message);
}

void WavPreviewPlayer::fail(const QString& message) { emit failed(message); }

}  // namespace moravel
