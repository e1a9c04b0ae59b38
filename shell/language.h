// The language the window speaks: Russian, the language its texts are written in, or English
// through Qt's translations (resources/translations/moravel_en.ts, built into the program).
#pragma once

#include <QByteArray>
#include <functional>

namespace moravel {

enum class Language { Russian, English };

// An environment variable's value; empty when it is not set.
using EnvironmentLookup = std::function<QByteArray(const char* name)>;

// The language for a user's locale settings, read the way gettext-style programs read them:
// the first entry of LANGUAGE's colon list, then LC_ALL, LC_MESSAGES and LANG; the first one
// that is set and not empty decides. Russian when it names Russian or no language at all
// ("C", "POSIX", or nothing set); English for any other language.
Language languageFor(const EnvironmentLookup& environment);

// The same for this process's own environment.
Language languageOfEnvironment();

// Makes the application speak language: English installs the translations, Russian removes
// them. Needs the application object. Windows built afterwards show the new language.
void speak(Language language);

// The language last chosen with speak(); Russian before that.
Language spokenLanguage();

}  // namespace moravel
