// The video settings page: frame size and time, pixel depth, compressor and quality.
#pragma once

#include "job/pages/job_page.h"

class QCheckBox;

namespace moravel {

class SettingsPage final : public JobPage {
  Q_OBJECT
 public:
  explicit SettingsPage(QWidget* parent);

  // Two switches that are never shown and stay on; the recording run copies them into the
  // writer.
  QCheckBox* stretchImages() const { return CheckBox1_; }
  QCheckBox* onTheFlyCompression() const { return CheckBox2_; }

 private:
  QCheckBox* CheckBox1_;
  QCheckBox* CheckBox2_;
};

}  // namespace moravel
