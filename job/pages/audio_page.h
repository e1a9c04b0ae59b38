// The audio page: the WAV soundtrack and its preview player.
#pragma once

#include "job/pages/job_page.h"

namespace moravel {

class AudioPage final : public JobPage {
  Q_OBJECT
 public:
  explicit AudioPage(QWidget* parent);
};

}  // namespace moravel
