#include "platform/translators.h"

#include <QCoreApplication>
#include <QFileInfo>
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

// Exactly file.qm: QTranslator's own search would also take "de" for "de_AT",
// which Candidates tries later anyway.
bool Install(const QString& file, const QStringList& folders)
{
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    for (const QString& folder : folders) {
        const QString path = folder + QLatin1Char('/') + file + QStringLiteral(".qm");
        if (QFileInfo::exists(path) && translator->load(path)) {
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
