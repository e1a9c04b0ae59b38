/*
 * Formats a millisecond length as minutes and seconds, with hours in front when there are any and
 * one digit of tenths when that digit is not zero.
 */
#include "job/pages/duration_text.h"

#include <algorithm>

namespace moravel {

QString durationText(std::int64_t lengthMs) {
  // Rounded to tenths first, so that 59.96 s becomes "1:00", not "0:60.0".
  const std::int64_t tenths = (std::max<std::int64_t>(lengthMs, 0) + 50) / 100;
  const std::int64_t seconds = tenths / 10;
  const std::int64_t hours = seconds / 3600;
  const std::int64_t minutes = seconds / 60 % 60;
  // With hours, the minutes get two digits: 3723000 ms gives "1:02:03", while 125000 ms gives
  // "2:05".
  const QString minutesText = hours > 0 ? QStringLiteral("%1:%2").arg(hours).arg(minutes, 2, 10, QChar(u'0'))
                                        : QString::number(minutes);
  QString text = QStringLiteral("%1:%2").arg(minutesText).arg(seconds % 60, 2, 10, QChar(u'0'));
  if (tenths % 10 != 0) text += QStringLiteral(".%1").arg(tenths % 10);
  return text;
}

}  // namespace moravel
