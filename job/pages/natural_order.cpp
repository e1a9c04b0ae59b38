#include "job/pages/natural_order.h"

#include <QFileInfo>
#include <algorithm>
#include <vector>

namespace moravel {

namespace {

bool isDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}

// Compares the digit runs starting at i in a and j in b by value and moves both past them.
int compareDigitRuns(QStringView a, qsizetype& i, QStringView b, qsizetype& j) {
  while (i < a.size() && a[i] == u'0') ++i;  // leading zeros do not change the value
  while (j < b.size() && b[j] == u'0') ++j;
  const qsizetype startA = i;
  const qsizetype startB = j;
  while (i < a.size() && isDigit(a[i])) ++i;
  while (j < b.size() && isDigit(b[j])) ++j;
  const qsizetype lengthA = i - startA;
  const qsizetype lengthB = j - startB;
  if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;  // more digits: larger value
  return a.sliced(startA, lengthA).compare(b.sliced(startB, lengthB));
}

}  // namespace

int naturalCompare(QStringView a, QStringView b) {
  qsizetype i = 0;
  qsizetype j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      if (const int order = compareDigitRuns(a, i, b, j); order != 0) return order;
      continue;
    }
    // A digit against a non-digit compares by character code: no non-digit lies between
    // '0' and '9', so the outcome does not depend on which digit it is.
    const char16_t x = a[i].toCaseFolded().unicode();
    const char16_t y = b[j].toCaseFolded().unicode();
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;  // b ran out first: it is a prefix of a
  if (j < b.size()) return -1;
  const int plain = a.compare(b, Qt::CaseSensitive);
  return plain < 0 ? -1 : (plain > 0 ? 1 : 0);
}

QStringList sortedByFileName(QStringList paths) {
  struct Keyed {
    QString name;
    QString path;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(static_cast<std::size_t>(paths.size()));
  for (QString& path : paths) keyed.push_back({QFileInfo(path).fileName(), std::move(path)});
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& x, const Keyed& y) {
    const int byName = naturalCompare(x.name, y.name);
    return byName != 0 ? byName < 0 : naturalCompare(x.path, y.path) < 0;
  });
  QStringList sorted;
  sorted.reserve(paths.size());
  for (Keyed& entry : keyed) sorted.append(std::move(entry.path));
  return sorted;
}

}  // namespace moravel
