/*
 * Finds the folder whose firmware package fits a card, and reads versions from the description
 * files of such folders. The tag decides the family, and with it the library functions, the
 * description file and the folders to try. FindFirmwareFolder asks the library about each
 * candidate by a path from PackagePath, which has no working directory in front, while the
 * functions for versions and release notes build their paths under the workingDir they are given.
 * kCurrentDir and kUnknown are special folder values, which ShownFolderName turns into text for
 * display.
 */
#include "packages/firmware_folder.h"

#include "packages/profile.h"

#include <QByteArray>
#include <QDir>

#include <initializer_list>

namespace packages {

namespace {

bool IsNewerFamilyZmely(const QString& tag)
{
    // "zmely" and "zmelyr" alike: only the first five characters are compared, with case.
    return tag.startsWith(QLatin1String("zmely"), Qt::CaseSensitive);
}

// The whole tag must be equal here, unlike the prefix test above: "zmelfr" is not of this family.
bool IsNewerFamilyZmelf(const QString& tag)
{
    return tag == QLatin1String("zmelf");
}

bool IsOlderFamily(const QString& tag)
{
    return tag == QLatin1String("zmell");
}

QString FindZentuFolder(const TDeviceLibs& libs, const QString& tag, int32_t card,
                        std::initializer_list<QLatin1String> folders)
{
    // Without both functions no folder can be matched, so the answer is the same as for no match.
    if (!libs.GetEanZentu || !libs.matchIniZentu)
        return kUnknown;
    // Kept in a variable because constData points into it and must stay valid during the call.
    const QByteArray tag8 = tag.toLocal8Bit();
    int32_t id1 = 0;
    int32_t id2 = 0;
    libs.GetEanZentu(tag8.constData(), card, &id1, &id2); // its result says nothing the matches don't
    for (const QLatin1String folder : folders) {
        const QByteArray path = PackagePath(folder, kZentuDescriptionFile).toLocal8Bit();
        // A result of 0 means that the description file matches the card. The first match wins, so
        // the order of the folders is their priority.
        if (libs.matchIniZentu(path.constData(), id1, id2) == 0)
            return folder;
    }
    return kUnknown;
}

// Works like FindZentuFolder, but this pair of functions takes no tag and compares three
// identifiers instead of two.
QString FindVaxoFolder(const TDeviceLibs& libs, int32_t card)
{
    if (!libs.GetEan || !libs.matchIni)
        return kUnknown;
    int32_t id1 = 0;
    int32_t id2 = 0;
    int32_t id3 = 0;
    libs.GetEan(card, &id1, &id2, &id3);
    for (const QLatin1String folder : {kCurrentDir, kTarn, kTarnV2}) {
        const QByteArray path = PackagePath(folder, kVaxoDescriptionFile).toLocal8Bit();
        if (libs.matchIni(path.constData(), id1, id2, id3) == 0)
            return folder;
    }
    return kUnknown;
}

// The description file of a sub-folder; empty for names that are no package sub-folder.
QString DescriptionFileForSubFolder(const QString& folder)
{
    if (folder == kTarn || folder == kTarnV2)
        return kVaxoDescriptionFile;
    if (folder == kMzentu || folder == kPcie)
        return kZentuDescriptionFile;
    return QString();
}

} // namespace

QString ShownFolderName(const QString& folder)
{
    if (folder == kCurrentDir)
        return QStringLiteral(".");
    if (folder == kUnknown)
        return QString();
    return folder;
}

// The result goes to the device libraries, hence the platform's own separator; an empty folder
// counts as the current directory.
QString PackagePath(const QString& folder, const QString& file)
{
    if (folder.isEmpty() || folder == kCurrentDir)
        return file;
    return folder + QDir::separator() + file;
}

// Empty for a tag of no known family, which callers must check before building a path.
QString DescriptionFileForTag(const QString& tag)
{
    if (IsNewerFamilyZmely(tag) || IsNewerFamilyZmelf(tag))
        return kZentuDescriptionFile;
    if (IsOlderFamily(tag))
        return kVaxoDescriptionFile;
    return QString();
}

// The current directory comes first for every family, so a matching package there wins over one in
// a sub-folder.
QString FindFirmwareFolder(const TDeviceLibs& libs, const QString& tag, int32_t card)
{
    if (IsNewerFamilyZmely(tag))
        return FindZentuFolder(libs, tag, card, {kCurrentDir, kMzentu});
    if (IsOlderFamily(tag))
        return FindVaxoFolder(libs, card);
    if (IsNewerFamilyZmelf(tag))
        return FindZentuFolder(libs, tag, card, {kCurrentDir, kPcie});
    return kUnknown;
}

QString ReadVersionFromDescriptionFile(const QString& path)
{
    // One read of the file serves the three keys; a missing file gives -1 for each.
    const QByteArray bytes = ReadProfileFile(path).value_or(QByteArray());
    const int32_t major = ReadProfileInt(bytes, kVersionSection, kMajorVersionKey, -1);
    const int32_t minor = ReadProfileInt(bytes, kVersionSection, kMinorVersionKey, -1);
    const int32_t build = ReadProfileInt(bytes, kVersionSection, kBuildNumberKey, -1);
    // One missing key makes the whole version unknown, so no partial number is ever shown. The
    // values 7, 2 and 15 give "7.2.15".
    if (major == -1 || minor == -1 || build == -1)
        return QString();
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(build);
}

// Serves named sub-folders only; for other names, such as kUnknown, the version is empty and no
// file is read.
QString ReadPackageVersion(const QString& workingDir, const QString& folder)
{
    const QString file = DescriptionFileForSubFolder(folder);
    if (file.isEmpty())
        return QString();
    return ReadVersionFromDescriptionFile(QDir(workingDir).filePath(folder + QLatin1Char('/') + file));
}

QString PackageVersionForFolder(const QString& workingDir, const QString& folder, const QString& tag)
{
    // A sub-folder's name tells which description file it holds. The current directory may hold
    // either kind, so there the tag has to decide.
    if (folder != kCurrentDir)
        return ReadPackageVersion(workingDir, folder);
    const QString file = DescriptionFileForTag(tag);
    if (file.isEmpty())
        return QString();
    return ReadVersionFromDescriptionFile(QDir(workingDir).filePath(file));
}

// Only builds the path; whether the file exists is left to the caller.
QString ReleaseNotesPath(const QString& workingDir, const QString& folder)
{
    const QDir dir(workingDir);
    if (folder == kCurrentDir)
        return dir.filePath(kReleaseNotesFile);
    return dir.filePath(folder + QLatin1Char('/') + kReleaseNotesFile);
}

} // namespace packages
