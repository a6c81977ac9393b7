#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Installs the translation of the program's texts for the first of the
// languages that has one (":/i18n/zentuflash_<language>.qm", built in), and
// with withQtTexts also Qt's own texts in that language (qtbase_<language>.qm
// from the program's translations/ folder, else from Qt's). Returns the
// language used, or an empty string for English, which needs nothing.
QString InstallTranslators(const QStringList& languages, bool withQtTexts);

} // namespace platform
