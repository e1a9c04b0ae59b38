// Small building blocks shared by the two windows' fixed layouts.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QRect>

namespace moravel {

// A sunken bevel: a frame (QFrame::Box) or a line (QFrame::HLine) at a fixed place.
QFrame* bevel(QWidget* parent, const char* name, const QRect& place, QFrame::Shape shape);

// A picture at its natural size in the top-left corner of a fixed box.
QLabel* pictureBox(QWidget* parent, const char* name, const QPixmap& pixmap, const QRect& place);

}  // namespace moravel
