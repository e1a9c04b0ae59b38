#include "job/pages/anchors.h"

#include <QEvent>
#include <algorithm>
#include <utility>

namespace moravel {

namespace {

// Start and length of a control along one axis, the parent grown by growth.
std::pair<int, int> along(int start, int length, int growth, bool nearEdge, bool farEdge) {
  if (nearEdge && farEdge) return {start, length + growth};
  if (farEdge) return {start + growth, length};
  return {start, length};
}

}  // namespace

Anchors::Anchors(QWidget& parent) : QObject(&parent), parent_(parent), design_(parent.size()) {
  parent.installEventFilter(this);
}

void Anchors::anchor(QWidget* child, Qt::Edges edges) {
  entries_.push_back({child, child->geometry(), edges});
  place(entries_.back());
}

void Anchors::place(const Entry& entry) const {
  if (entry.child == nullptr) return;
  // Never smaller than designed: a parent below its design size clips rather than squeezes.
  const int wider = std::max(0, parent_.width() - design_.width());
  const int taller = std::max(0, parent_.height() - design_.height());
  const auto [x, width] = along(entry.design.x(), entry.design.width(), wider, entry.edges & Qt::LeftEdge,
                                entry.edges & Qt::RightEdge);
  const auto [y, height] = along(entry.design.y(), entry.design.height(), taller, entry.edges & Qt::TopEdge,
                                 entry.edges & Qt::BottomEdge);
  entry.child->setGeometry(x, y, width, height);
}

bool Anchors::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &parent_ && event->type() == QEvent::Resize) {
    for (const Entry& entry : entries_) place(entry);
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace moravel
