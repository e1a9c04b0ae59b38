// The video settings page: frame size and time, pixel depth, compressor and quality. Pixel
// depth, compressor and quality reach the writer as soon as they change (or the program sets
// them), so what the page shows is what the writer records with; frame size and time wait
// for the recording run.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "engine/frame/pixel_format.h"
#include "job/pages/job_page.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace moravel {

class FrameTimeBox;
class TAviComposer;

class SettingsPage final : public JobPage {
  Q_OBJECT
 public:
  SettingsPage(QWidget* parent, Desktop& desktop, TAviComposer& writer);
  ~SettingsPage() override;

  // --- handlers; the three change handlers run on a user's change only ---
  void ComboBox1Change();  // pixel depth
  void ComboBox2Change();  // compressor
  void ComboBox3Change();  // quality
  void Button3Click();     // the compressor's options
  // Refills the compressor list for the writer's current frame format, keeping the position
  // (not the compressor), and hands the entry now shown to the writer.
  void RefreshCompressorList();
  // Hands the shown pixel depth and quality to the writer, then refills the compressor list
  // (start-up, and after a project set the positions).
  void applyShownSettings();

  // --- values ---
  std::int32_t frameWidth() const;
  std::int32_t frameHeight() const;
  std::int32_t frameTime() const;
  // The shown compressor's code, empty for "No Compression" or no entry.
  std::string shownCompressorCode() const;
  // The shown depth; nothing selected keeps the writer's.
  TPixelFormat shownPixelFormat() const;
  std::int32_t shownQuality() const;  // no entry selected: the best quality

  // --- what project files store and restore (setting a position runs no handler) ---
  QString widthText() const;
  QString heightText() const;
  QString timeText() const;
  void setWidthText(const QString& text);
  void setHeightText(const QString& text);
  void setTimeText(const QString& text);
  int depthPosition() const;
  int compressorPosition() const;
  int qualityPosition() const;
  void setDepthPosition(int position);
  void setCompressorPosition(int position);
  void setQualityPosition(int position);

  void setCommandsLocked(bool locked) override;

  // Two switches that are never shown and stay on; the recording run copies them into the
  // writer.
  QCheckBox* stretchImages() const { return CheckBox1_; }
  QCheckBox* onTheFlyCompression() const { return CheckBox2_; }

  // --- controls, for the status-bar hints and for tests ---
  QSpinBox* SpinEdit1() const { return SpinEdit1_; }
  QSpinBox* SpinEdit2() const { return SpinEdit2_; }
  FrameTimeBox* SpinEdit3() const { return SpinEdit3_; }
  QComboBox* ComboBox1() const { return ComboBox1_; }
  QComboBox* ComboBox2() const { return ComboBox2_; }
  QComboBox* ComboBox3() const { return ComboBox3_; }
  QPushButton* Button3() const { return Button3_; }
  QList<QLabel*> labels() const { return labels_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TAviComposer& writer_;
  QList<QLabel*> labels_;
  QSpinBox* SpinEdit1_;
  QSpinBox* SpinEdit2_;
  FrameTimeBox* SpinEdit3_;
  QComboBox* ComboBox1_;
  QComboBox* ComboBox2_;
  QComboBox* ComboBox3_;
  QPushButton* Button3_;
  QCheckBox* CheckBox1_;
  QCheckBox* CheckBox2_;
};

}  // namespace moravel
