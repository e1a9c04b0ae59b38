// The About window: the program's name, credits and acknowledgements under a display that
// cross-fades continuously between two pictures. Created once, hidden between showings; the
// fade position survives from one showing to the next.
#pragma once

#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;
class QScrollBar;
class QTimer;

namespace moravel {

class Desktop;

class TForm1 final : public QDialog {
  Q_OBJECT
 public:
  TForm1(Desktop& desktop, QWidget* parent);

  // Handlers.
  void Button1Click();     // switches the fade timer on
  void Timer1Timer();      // one fade step
  void ScrollBar1Change(); // draws the blend for the current fade position
  void BitBtn2Click();     // switches the timer off and closes the window
  void FormClose();        // switches the timer off and fades the window out

  QPushButton* button1() const { return Button1_; }
  QScrollBar* fadePosition() const { return ScrollBar1_; }
  QTimer* fadeTimer() const { return Timer1_; }
  QLabel* display() const { return Image3_; }
  const QImage& image1() const { return Image1_; }
  const QImage& image2() const { return Image2_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void reject() override;  // Escape closes the window the same way as the close box

 private:
  void buildInformation();

  Desktop& desktop_;
  QImage Image1_;  // reached at fade position 100
  QImage Image2_;  // shown at fade position 0
  QLabel* Image3_;
  QScrollBar* ScrollBar1_;
  QTimer* Timer1_;
  QPushButton* Button1_;
};

}  // namespace moravel
