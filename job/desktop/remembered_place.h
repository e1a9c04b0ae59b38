// The main window's size and place (and whether it was maximized), kept between runs in the
// user's settings beside the remembered folders.
#pragma once

class QWidget;

namespace moravel {

class RememberedPlace {
 public:
  // Gives window the size and place last remembered; false when there is none (or it cannot
  // be read), and the window keeps its own.
  static bool restore(QWidget& window);
  // Remembers window's present size and place.
  static void remember(const QWidget& window);
};

}  // namespace moravel
