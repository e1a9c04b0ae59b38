/*
 * Turns the configured home page and mail address macros into URLs.
 */
#include "shell/web_links.h"

#include <QString>

namespace moravel {

QUrl homePageUrl() { return QUrl(QStringLiteral(MORAVEL_HOME_PAGE)); }

QUrl mailUrl() { return QUrl(QStringLiteral("mailto:") + QStringLiteral(MORAVEL_MAIL_ADDRESS)); }

}  // namespace moravel
