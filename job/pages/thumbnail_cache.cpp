#include "job/pages/thumbnail_cache.h"

#include <QMetaObject>

#include "engine/picture/thumbnail.h"

namespace moravel {

ThumbnailCache::ThumbnailCache(QObject* parent) : QObject(parent), worker_([this] { work(); }) {}

ThumbnailCache::~ThumbnailCache() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
  // Results the worker posted and the window's thread has not taken go with this object.
}

QImage ThumbnailCache::thumbnail(const QString& path) {
  if (const auto found = made_.constFind(path); found != made_.cend()) return *found;
  if (asked_.contains(path)) return {};
  asked_.insert(path);
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    waiting_.push_back(path);
    if (static_cast<int>(waiting_.size()) > kMaxWaiting) {
      asked_.remove(waiting_.front());
      waiting_.pop_front();
    }
  }
  wake_.notify_one();
  return {};
}

void ThumbnailCache::take(const QString& path, const QImage& image) {
  asked_.remove(path);
  if (made_.size() >= kMaxKept) made_.clear();
  made_.insert(path, image);
  emit ready(path);
}

void ThumbnailCache::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    const QString path = waiting_.back();
    waiting_.pop_back();
    lock.unlock();
    QImage image;
    try {
      image = makeThumbnail(path.toStdString(), kBox);
    } catch (...) {
      // No thumbnail: the entry shows its name alone; the recording says what is wrong.
    }
    QMetaObject::invokeMethod(this, [this, path, image] { take(path, image); }, Qt::QueuedConnection);
    lock.lock();
  }
}

}  // namespace moravel
