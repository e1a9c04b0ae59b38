/*
 * Creates small parented widgets at fixed positions for the fixed layouts; the parent widget owns
 * and deletes them.
 */
#include "shell/form_parts.h"

namespace moravel {

QFrame* bevel(QWidget* parent, const char* name, const QRect& place, QFrame::Shape shape) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(QString::fromLatin1(name));
  frame->setGeometry(place);
  frame->setFrameShape(shape);
  // Boxes and lines alike are drawn sunken.
  frame->setFrameShadow(QFrame::Sunken);
  return frame;
}

QLabel* pictureBox(QWidget* parent, const char* name, const QPixmap& pixmap, const QRect& place) {
  auto* item = new QLabel(parent);
  item->setObjectName(QString::fromLatin1(name));
  item->setGeometry(place);
  // QLabel does not scale its pixmap by default, so the picture keeps its own size, anchored
  // top-left.
  item->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  item->setPixmap(pixmap);
  return item;
}

}  // namespace moravel
