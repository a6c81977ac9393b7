#include "platform/translators.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace platform {

namespace {

// "de_DE" is tried as itself, then as "de".
QStringList Candidates(const QStringList& languages)
{
    QStringList candidates;
    for (const QString& language : languages) {
        for (const QString& name : {language, language.section(QLatin1Char('_'), 0, 0)}) {
            if (!name.isEmpty() && !candidates.contains(name))
                candidates.append(name);
        }
    }
    return candidates;
}

bool Install(const QString& file, const QStringList& folders)
{
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    for (const QString& folder : folders) {
        if (translator->load(file, folder)) {
            QCoreApplication::installTranslator(translator.release());
            return true;
        }
    }
    return false;
}

} // namespace

QString InstallTranslators(const QStringList& languages, bool withQtTexts)
{
    for (const QString& language : Candidates(languages)) {
        // English is what the sources say: no catalogue, and none of Qt's.
        if (language == QLatin1String("en"))
            return {};
        if (!Install(QStringLiteral("zentuflash_") + language, {QStringLiteral(":/i18n")}))
            continue;
        if (withQtTexts) {
            // The Windows archive brings Qt's catalogues beside the program;
            // Debian has them where Qt looks.
            Install(QStringLiteral("qtbase_") + language,
                    {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)});
        }
        return language;
    }
    return {};
}

} // namespace platform
