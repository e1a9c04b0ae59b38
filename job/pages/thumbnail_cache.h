// Thumbnails of the picture list's entries, made on a worker thread and kept. Asking never
// waits: an entry whose thumbnail is not made yet gets none now, and ready() says when it
// is there. The newest asks are served first, so the entries on screen fill first; asks that
// have waited long (entries scrolled away) are dropped and asked again when shown again.
#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace moravel {

class ThumbnailCache final : public QObject {
  Q_OBJECT
 public:
  static constexpr QSize kBox{32, 24};  // a thumbnail fits in this
  static constexpr int kMaxWaiting = 256;  // asks beyond this drop the oldest
  static constexpr int kMaxKept = 20000;   // thumbnails beyond this start the cache afresh

  explicit ThumbnailCache(QObject* parent = nullptr);
  // Lets the worker finish the picture in hand and ends it.
  ~ThumbnailCache() override;

  // The thumbnail of path once made. A null image while it is being made, and for good when
  // none can be made: the file cannot be read as a picture.
  QImage thumbnail(const QString& path);
  // Whether thumbnail(path) has its final answer.
  bool isSettled(const QString& path) const { return made_.contains(path); }

 signals:
  void ready(const QString& path);

 private:
  void work();
  void take(const QString& path, const QImage& image);

  QHash<QString, QImage> made_;  // the window's thread only; a null image: none
  QSet<QString> asked_;          // the window's thread only: waiting or being made

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<QString> waiting_;  // newest at the back
  bool stopping_ = false;
  std::thread worker_;           // last: started once everything it uses is there
};

}  // namespace moravel
