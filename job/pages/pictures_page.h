// The picture list page: the ordered list of pictures that become the video's frames.
#pragma once

#include "job/pages/job_page.h"

namespace moravel {

class PicturesPage final : public JobPage {
  Q_OBJECT
 public:
  explicit PicturesPage(QWidget* parent);
};

}  // namespace moravel
