// GIO first: its headers use "signals" as a name, which Qt's headers turn into a keyword.
#include <gio/gio.h>

#include "job/desktop/default_program.h"

#include <QFile>
#include <memory>

namespace moravel {

namespace {

struct ObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct ErrorRelease {
  void operator()(GError* error) const { g_error_free(error); }
};
template <class T>
using GObjectHandle = std::unique_ptr<T, ObjectRelease>;

}  // namespace

bool hasDefaultProgram(const QString& path) {
  const GObjectHandle<GFile> file(g_file_new_for_path(QFile::encodeName(path).constData()));
  GError* failure = nullptr;
  const GObjectHandle<GAppInfo> program(g_file_query_default_handler(file.get(), nullptr, &failure));
  const std::unique_ptr<GError, ErrorRelease> release(failure);
  return program != nullptr;
}

}  // namespace moravel
