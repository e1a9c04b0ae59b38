// The picture list page: the ordered list of pictures that become the video's frames. The
// user adds files through the picture-open dialog (or drops them from a file manager),
// deletes the selected entries, clears the list, and moves the focus entry up or down. Every
// change of the list reaches the job's pictures at once.
#pragma once

#include <QStringList>

#include "job/pages/job_page.h"
#include "job/run/recording_plan.h"

class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;

namespace moravel {

class ThumbnailCache;

class PicturesPage final : public JobPage {
  Q_OBJECT
 public:
  PicturesPage(QWidget* parent, Desktop& desktop, run::RecordingPlan& job);
  ~PicturesPage() override;

  // --- handlers ---
  void Button1Click();       // add pictures through the picture-open dialog
  void Button10Click();      // delete the selected entries, after a question
  void Button4Click();       // clear the list, after a question
  void SpeedButton8Click();  // move the focus entry up
  void SpeedButton9Click();  // move the focus entry down

  // --- the list ---
  QStringList pictures() const;                  // the job's pictures, in frame order
  int pictureCount() const;
  void setPictures(const QStringList& paths);    // replaces the whole list
  void showJob();                                // shows the job's pictures
  // Appends paths in the order given and makes entry 0 the focus entry (selection unchanged).
  void appendPictures(const QStringList& paths);
  int focusEntry() const;                        // -1 when the list is empty
  void setFocusEntry(int position);              // moves the focus frame only

  void setCommandsLocked(bool locked) override;

  // --- controls, for the status-bar hints and for tests ---
  QListWidget* ListBox1() const { return ListBox1_; }
  QToolButton* SpeedButton8() const { return SpeedButton8_; }
  QToolButton* SpeedButton9() const { return SpeedButton9_; }
  QPushButton* Button1() const { return Button1_; }
  QPushButton* Button10() const { return Button10_; }
  QPushButton* Button4() const { return Button4_; }
  QLabel* summary() const { return summary_; }
  ThumbnailCache* thumbnails() const { return thumbnails_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Shows the number of pictures and how long the video lasts (pictures x frame time).
  void showSummary();
  // Moves the entry at from to to (a neighbour) and makes it the focus entry.
  void moveEntry(int from, int to);
  // Hands the list, as it now is, to the job.
  void takeIntoJob();

  run::RecordingPlan& job_;
  QListWidget* ListBox1_;
  QToolButton* SpeedButton8_;
  QToolButton* SpeedButton9_;
  QPushButton* Button1_;
  QPushButton* Button10_;
  QPushButton* Button4_;
  QLabel* summary_;
  ThumbnailCache* thumbnails_;  // made on a worker thread, kept while the page lives
  bool locked_ = false;
};

}  // namespace moravel
