#include "shell/language.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTranslator>
#include <QtGlobal>

namespace moravel {

namespace {

// The translations that lrelease builds from moravel_en.ts, embedded under /i18n.
constexpr char kEnglishTranslations[] = ":/i18n/moravel_en.qm";

QPointer<QTranslator> installed;  // owned by the application object, gone with it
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

void speak(Language language) {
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
