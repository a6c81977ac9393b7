#include "platform/user_language.h"

#include <QLocale>

namespace platform {

QStringList UiLanguages()
{
    // The user's display languages from the system, such as "de-DE".
    QStringList languages;
    for (QString language : QLocale::system().uiLanguages())
        languages.append(language.replace(QLatin1Char('-'), QLatin1Char('_')));
    return languages;
}

} // namespace platform
