// The recording page: the job's target file, the recording run with its progress, and playing
// the result or opening its folder. The run records the job through the same code as the
// command-line recorder.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "job/pages/job_page.h"
#include "job/run/recording_plan.h"

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace moravel {

class AudioPage;
class TAviComposer;

class RecordingPage final : public JobPage {
  Q_OBJECT
 public:
  // What the run reads and touches beyond its own page.
  struct Job {
    TAviComposer& writer;
    run::RecordingPlan& plan;  // the job, owned by the main window
    AudioPage& audio;  // its player lets go of the soundtrack before a run
    QLabel& statusPanel;
    // Locks (true) or unlocks the window's commands that change the job.
    std::function<void(bool)> lockJobCommands;
  };

  RecordingPage(QWidget* parent, Desktop& desktop, Job job);
  ~RecordingPage() override;

  // --- handlers ---
  void Button5Click();   // choose the target
  void Button6Click();   // the recording run
  void Button11Click();  // play the target
  void Button12Click();  // open the target's folder

  // The job's target: the file last confirmed in the save dialog; empty until the first
  // confirmation.
  QString targetName() const;
  // Shows the job's target in the file-name line (once there is one).
  void showTarget();

  // --- the run as the window sees it ---
  bool isRecording() const { return recording_; }
  // Asks "Остановить запись?" while a run goes on; Yes makes the run stop after the current
  // picture. Returns false when no run is going.
  bool askToStop();
  // Whether the user asked the run under way to stop.
  bool stopWanted() const { return stopWanted_; }
  // The program is ending in the middle of a run: the unfinished video is removed, so that
  // neither the target nor a temporary file is left half written.
  void abandonRun();

  // --- controls, for the status-bar hints and for tests ---
  QPushButton* Button5() const { return Button5_; }
  QPushButton* Button6() const { return Button6_; }
  QPushButton* Button11() const { return Button11_; }
  QPushButton* Button12() const { return Button12_; }
  QLabel* Label10() const { return Label10_; }
  QLabel* Label11() const { return Label11_; }
  QGroupBox* GroupBox7() const { return GroupBox7_; }
  QProgressBar* ProgressBar1() const { return ProgressBar1_; }

 signals:
  // The user named a file of another kind than the job's; the job now records that kind.
  void formatChanged();

 private:
  class RunObserver;
  friend class RunObserver;

  void record();
  void restoreAfterRun();
  void setStatus(const QString& text, bool repaintNow);

  Job job_;
  QPushButton* Button5_;
  QPushButton* Button6_;
  QLabel* Label10_;
  QLabel* Label11_;
  QGroupBox* GroupBox7_;
  QProgressBar* ProgressBar1_;
  QPushButton* Button11_;
  QPushButton* Button12_;

  bool recording_ = false;
  bool stopWanted_ = false;
  std::string temporaryFile_;  // the video being written, while a run goes on
};

}  // namespace moravel
