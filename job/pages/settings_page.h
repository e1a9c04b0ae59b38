// The video settings page: frame size and time, pixel depth, compressor, quality and kind of
// video file of the job, and in a group of its own how the pictures appear (framing, the
// transition between pictures, its time and the frame rate it gives the video), and beside the
// compressor the soundtrack's fade-in and fade-out and the switch for a slow zoom and pan. Every change reaches the job at once, so what the page shows is what
// is recorded; the compressor list is the one for the shown kind of file, frame size and
// depth, refilled when one changes. A size list sets common frame sizes in one step.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/frame/pixel_format.h"
#include "job/pages/job_page.h"
#include "job/run/compressor_choices.h"
#include "job/run/recording_plan.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace moravel {

class FrameTimeBox;

class SettingsPage final : public JobPage {
  Q_OBJECT
 public:
  SettingsPage(QWidget* parent, Desktop& desktop, run::RecordingPlan& job);

  // --- handlers; the three change handlers run on a user's change only ---
  void ComboBox1Change();  // pixel depth
  void ComboBox2Change();  // compressor
  void ComboBox3Change();  // quality
  void ComboBox4Change();  // kind of video file
  void ComboBox5Change();  // frame size from the list
  void ComboBox6Change();  // framing
  void ComboBox7Change();  // transition
  void ComboBox8Change();  // frame rate
  void Button3Click();     // the compressor's options
  // Refills the compressor list for the shown frame size and depth, keeping the position
  // (not the compressor); the entry now shown is the job's compressor.
  void RefreshCompressorList();
  // Shows the job's values (start-up, an opened project, a fitted frame time). A compressor
  // position the job took from a project becomes the entry at that position.
  void showJob();

  // --- what is shown ---
  std::int32_t frameWidth() const;
  std::int32_t frameHeight() const;
  std::int32_t frameTime() const;
  // The shown compressor's code, empty for "No Compression" or no entry.
  std::string shownCompressorCode() const;
  std::int32_t shownQuality() const;  // no entry selected: the best quality
  int depthPosition() const;
  int compressorPosition() const;
  int qualityPosition() const;
  // The compressors the list offers, in its order.
  const std::vector<run::CompressorChoice>& compressors() const { return compressors_; }

  void setCommandsLocked(bool locked) override;

  // --- controls, for the status-bar hints and for tests ---
  QSpinBox* SpinEdit1() const { return SpinEdit1_; }
  QSpinBox* SpinEdit2() const { return SpinEdit2_; }
  FrameTimeBox* SpinEdit3() const { return SpinEdit3_; }
  QComboBox* ComboBox1() const { return ComboBox1_; }
  QComboBox* ComboBox2() const { return ComboBox2_; }
  QComboBox* ComboBox3() const { return ComboBox3_; }
  QPushButton* Button3() const { return Button3_; }
  QComboBox* ComboBox4() const { return ComboBox4_; }
  QComboBox* ComboBox5() const { return ComboBox5_; }
  QGroupBox* GroupBox8() const { return GroupBox8_; }
  QComboBox* ComboBox6() const { return ComboBox6_; }
  QComboBox* ComboBox7() const { return ComboBox7_; }
  QSpinBox* SpinEdit4() const { return SpinEdit4_; }
  QComboBox* ComboBox8() const { return ComboBox8_; }
  QSpinBox* SpinEdit5() const { return SpinEdit5_; }  // fade-in
  QSpinBox* SpinEdit6() const { return SpinEdit6_; }  // fade-out
  QCheckBox* CheckBox1() const { return CheckBox1_; }  // motion
  QList<QLabel*> labels() const { return labels_; }

 signals:
  // The user chose another kind of file; a chosen target now has its extension.
  void formatChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Shows compressors_ at position (entry 0 when the list lacks it) and hands the shown
  // entry to the job.
  void fillCompressorList(int position);
  // Shows the size list's entry for the shown frame size, "own size" for one it lacks.
  void showFrameSize();
  // Depth and compressor options are the AVI writer's only; the transition time counts only
  // with a transition, the frame rate with a transition or motion.
  void showFormatRules();

  run::RecordingPlan& job_;
  std::vector<run::CompressorChoice> compressors_;
  QList<QLabel*> labels_;
  QSpinBox* SpinEdit1_;
  QSpinBox* SpinEdit2_;
  FrameTimeBox* SpinEdit3_;
  QComboBox* ComboBox1_;
  QComboBox* ComboBox2_;
  QComboBox* ComboBox3_;
  QPushButton* Button3_;
  QComboBox* ComboBox4_;
  QComboBox* ComboBox5_;
  QGroupBox* GroupBox8_;  // how the pictures appear
  QComboBox* ComboBox6_;
  QComboBox* ComboBox7_;
  QSpinBox* SpinEdit4_;
  QComboBox* ComboBox8_;
  QSpinBox* SpinEdit5_;
  QSpinBox* SpinEdit6_;
  QCheckBox* CheckBox1_;
  bool locked_ = false;
};

}  // namespace moravel
