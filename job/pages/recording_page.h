// The recording page: the target file, the recording run's progress, playing the result.
#pragma once

#include "job/pages/job_page.h"

namespace moravel {

class RecordingPage final : public JobPage {
  Q_OBJECT
 public:
  explicit RecordingPage(QWidget* parent);

  // The target file last confirmed in the save dialog; empty until the first confirmation.
  const QString& targetName() const { return targetName_; }
  void setTargetName(const QString& name) { targetName_ = name; }

 private:
  QString targetName_;
};

}  // namespace moravel
