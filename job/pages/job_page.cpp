#include "job/pages/job_page.h"

#include "job/pages/design_fonts.h"

namespace moravel {

JobPage::JobPage(const QString& objectName, const QString& caption, QWidget* parent)
    : QGroupBox(caption, parent) {
  setObjectName(objectName);
  setGeometry(kPlace);
  setFont(pageFont());
  setAutoFillBackground(true);  // covers the welcome page beneath it completely
  hide();
}

}  // namespace moravel
