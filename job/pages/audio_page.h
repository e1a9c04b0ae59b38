// The audio page: the job's WAV soundtrack, its preview player, and removing it again.
#pragma once

#include <QString>

#include "job/pages/job_page.h"
#include "job/run/recording_plan.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace moravel {

class WavPreviewPlayer;

class AudioPage final : public JobPage {
  Q_OBJECT
 public:
  AudioPage(QWidget* parent, Desktop& desktop, run::RecordingPlan& job);

  // --- handlers ---
  void Button2Click();  // choose a soundtrack and open it in the player
  void Button8Click();  // remove the soundtrack
  void Timer3Timer();   // re-open the player on the soundtrack once it is set

  // --- what the recording run and project files use ---
  QString soundtrackPath() const;              // the job's soundtrack; empty: none
  void setSoundtrackPath(const QString& path); // sets the job's soundtrack; the player is untouched
  void showJob();                              // shows the job's soundtrack
  void closePlayer();                          // stops a preview and releases the file
  QTimer* Timer3() const { return Timer3_; }   // enabled by project saving and opening

  void setCommandsLocked(bool locked) override;

  // --- controls, for the status-bar hints and for tests ---
  QLabel* Label1() const { return Label1_; }
  QLabel* Label21() const { return Label21_; }
  QLineEdit* pathedit() const { return pathedit_; }
  QPushButton* Button2() const { return Button2_; }
  QPushButton* Button8() const { return Button8_; }
  WavPreviewPlayer* MediaPlayer1() const { return MediaPlayer1_; }
  QLabel* lengthLabel() const { return length_; }

 private:
  // Shows how long the soundtrack the player has open plays; a path not yet opened shows none.
  void showLength();

  run::RecordingPlan& job_;
  QLabel* Label1_;
  QPushButton* Button2_;
  QLabel* Label21_;
  QLineEdit* pathedit_;
  WavPreviewPlayer* MediaPlayer1_;
  QPushButton* Button8_;
  QLabel* length_;
  QTimer* Timer3_;
};

}  // namespace moravel
