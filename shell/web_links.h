// The maker's home page and mail address, set when the program is configured
// (MORAVEL_HOME_PAGE and MORAVEL_MAIL_ADDRESS in the CMake cache).
#pragma once

#include <QUrl>

namespace moravel {

QUrl homePageUrl();
// "mailto:" followed by the maker's address.
QUrl mailUrl();

}  // namespace moravel
