#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// The user's interface languages, most wanted first, as language codes such
// as "de_DE" or "ja". Empty means the program's own texts (English).
QStringList UiLanguages();

// Linux's rule, as gettext applies it: the locale of messages is the first
// set of LC_ALL, LC_MESSAGES, LANG; "C" and "POSIX" (or none) mean English
// whatever LANGUAGE says; otherwise LANGUAGE, a colon-separated list, comes
// first. Codesets and modifiers ("de_DE.UTF-8@euro") are dropped. Takes the
// environment as a lookup so that tests can give one.
QStringList UiLanguagesFromEnvironment(const std::function<QString(const char*)>& variable);

} // namespace platform
