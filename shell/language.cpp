#include "shell/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <QtGlobal>

namespace moravel {

namespace {

// The translations that lrelease builds from moravel_en.ts, embedded under /i18n.
constexpr char kEnglishTranslations[] = ":/i18n/moravel_en.qm";

QPointer<QTranslator> installed;  // owned by the application object, gone with it
QPointer<QTranslator> qtOwn;      // Qt's own texts (standard buttons, file dialogs)
Language spoken = Language::Russian;

// "ru_RU.UTF-8", "ru@latin" and "ru" all name the language "ru".
QByteArray languageCode(const QByteArray& locale) {
  qsizetype end = 0;
  while (end < locale.size() && locale[end] != '_' && locale[end] != '.' && locale[end] != '@') ++end;
  return locale.left(end).toLower();
}

}  // namespace

Language languageFor(const EnvironmentLookup& environment) {
  QByteArray locale = environment("LANGUAGE").split(':').front();
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (!locale.isEmpty()) break;
    locale = environment(name);
  }
  const QByteArray code = languageCode(locale);
  if (code.isEmpty() || code == "c" || code == "posix" || code == "ru") return Language::Russian;
  return Language::English;
}

Language languageOfEnvironment() {
  return languageFor([](const char* name) { return qgetenv(name); });
}

// Qt's own translations for Russian, so that its buttons and dialogs do not stay English in a
// Russian window. Without them (the package is missing) Qt's texts stay English.
void speakQtOwnTexts(Language language) {
  if (qtOwn) {
    QCoreApplication::removeTranslator(qtOwn);
    delete qtOwn;
  }
  if (language != Language::Russian) return;
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    qWarning("Qt's own Russian translations are missing; its standard buttons stay English.");
    return;
  }
  QCoreApplication::installTranslator(translator);
  qtOwn = translator;
}

void speak(Language language) {
  speakQtOwnTexts(language);
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
  }
  spoken = Language::Russian;
  if (language == Language::Russian) return;
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(QString::fromLatin1(kEnglishTranslations))) {
    delete translator;
    qWarning("The English translations are missing; the window stays Russian.");
    return;
  }
  QCoreApplication::installTranslator(translator);
  installed = translator;
  spoken = language;
}

Language spokenLanguage() { return spoken; }

}  // namespace moravel
