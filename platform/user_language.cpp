/*
 * Builds the ordered language list from the locale variables. The first one set decides whether
 * translation is wanted at all; if so, the LANGUAGE entries come first and that locale last, each
 * stripped and then checked for duplicates.
 */
#include "platform/user_language.h"

namespace platform {

namespace {

QString WithoutCodesetAndModifier(QString name)
{
    // "de_DE.UTF-8@euro" loses "@euro" first, then ".UTF-8".
    name.truncate(name.indexOf(QLatin1Char('@')) < 0 ? name.size() : name.indexOf(QLatin1Char('@')));
    name.truncate(name.indexOf(QLatin1Char('.')) < 0 ? name.size() : name.indexOf(QLatin1Char('.')));
    return name;
}

bool IsPosixLocale(const QString& locale)
{
    const QString name = WithoutCodesetAndModifier(locale);
    return name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX");
}

} // namespace

QStringList UiLanguagesFromEnvironment(const std::function<QString(const char*)>& variable)
{
    QString locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = variable(name);
        if (!locale.isEmpty())
            break;
    }
    if (IsPosixLocale(locale))
        return {};
    QStringList wanted = variable("LANGUAGE").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    wanted.append(locale);
    QStringList languages;
    for (const QString& entry : std::as_const(wanted)) {
        const QString language = WithoutCodesetAndModifier(entry);
        // LANGUAGE "de:C:de.UTF-8" with LANG "de_DE.UTF-8" gives "de", "de_DE".
        if (!IsPosixLocale(language) && !languages.contains(language))
            languages.append(language);
    }
    return languages;
}

} // namespace platform
