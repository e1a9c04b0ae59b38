// Stretch rules for controls placed at fixed design positions: each control keeps its design
// geometry while its parent has its design size; when the parent is larger, a control
// anchored to an edge keeps its distance to that edge, and one anchored to two opposite edges
// grows with the parent. Without the right (bottom) edge a control keeps its left (top) place.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

namespace moravel {

class Anchors final : public QObject {
 public:
  // The parent's present size is its design size.
  explicit Anchors(QWidget& parent);

  // The child's present geometry is its design geometry; edges names the parent's edges it
  // follows (left and top when none are named).
  void anchor(QWidget* child, Qt::Edges edges);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    QPointer<QWidget> child;
    QRect design;
    Qt::Edges edges;
  };
  void place(const Entry& entry) const;

  QWidget& parent_;
  QSize design_;
  std::vector<Entry> entries_;
};

}  // namespace moravel
