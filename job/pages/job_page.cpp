/*
 * Sets up the shared look and place of a job page and creates its Anchors after setGeometry, so
 * kPlace's size becomes the design size. Handlers are routed through guarded, with the page's
 * window as owner.
 */
#include "job/pages/job_page.h"

#include "job/desktop/messages.h"
#include "job/pages/anchors.h"
#include "job/pages/design_fonts.h"

namespace moravel {

JobPage::JobPage(const QString& objectName, const QString& caption, Desktop& desktop, QWidget* parent)
    : QGroupBox(caption, parent), desktop_(desktop) {
  setObjectName(objectName);
  setAccessibleName(caption);
  setGeometry(kPlace);
  setFont(pageFont());
  setAutoFillBackground(true);  // covers the welcome page beneath it completely
  anchors_ = new Anchors(*this);
  hide();
}

void JobPage::anchor(QWidget* control, Qt::Edges edges) { anchors_->anchor(control, edges); }

void JobPage::handle(const std::function<void()>& body) { guarded(desktop_, window(), body); }

}  // namespace moravel
