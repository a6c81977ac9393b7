#pragma once
// Which package folder fits a device, the version its package declares and
// where its release notes lie. Plain functions: the window's methods pass the
// library table, the row's tag and card number and the working directory.
// Opening the release notes is in packages/release_notes.h.

#include "devlibs/device_libs.h"

#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace packages {

// Firmware folder names. The four sub-folder names are folders on disk;
// "currentdir" and "unknown" are names of the program only.
inline constexpr QLatin1String kCurrentDir("currentdir");
inline constexpr QLatin1String kMzentu("mzentu");
inline constexpr QLatin1String kPcie("pcie");
inline constexpr QLatin1String kTarn("tarn");
inline constexpr QLatin1String kTarnV2("tarnv2");
inline constexpr QLatin1String kUnknown("unknown");

// Package description files: newer family, older family; and the release notes.
inline constexpr QLatin1String kZentuDescriptionFile("zentuflash.ini");
inline constexpr QLatin1String kVaxoDescriptionFile("vaxoflash.ini");
inline constexpr QLatin1String kReleaseNotesFile("ReleaseNotes.txt");

// Section and keys of the version in a description file.
inline constexpr QStringView kVersionSection = u"default";
inline constexpr QStringView kMajorVersionKey = u"MajorVersion";
inline constexpr QStringView kMinorVersionKey = u"MinorVersion";
inline constexpr QStringView kBuildNumberKey = u"BuildNumber";

// The folder name as users and scripts read it: "." for the package folder
// itself, "" when no package fits, a sub-folder by its name. The program's own
// names stay inside it.
QString ShownFolderName(const QString& folder);

// A package file relative to the working directory, as the flashing libraries
// are handed it: "mzentu\zentuflash.ini" on Windows, "mzentu/zentuflash.ini"
// elsewhere; for "currentdir" (or an empty folder) the bare file name.
QString PackagePath(const QString& folder, const QString& file);

// The description file of the tag's family: zentuflash.ini for tags beginning
// with "zmely" and for "zmelf", vaxoflash.ini for "zmell", empty for any other tag.
QString DescriptionFileForTag(const QString& tag);

// Asks the tag's flashing library for the device's identity and then which of
// the family's candidate description files fits it, the working directory
// first. Gives a folder name; "unknown" when nothing fits, and for a tag of no
// family, without calling any library.
QString FindFirmwareFolder(const TDeviceLibs& libs, const QString& tag, int32_t card);

// The version "major.minor.build" that the description file of a sub-folder
// declares, or empty when the file or one of the three keys is missing or not
// a number (or -1). Empty for "currentdir" and "unknown": which file lies in
// the working directory depends on the family; see PackageVersionForFolder.
QString ReadPackageVersion(const QString& workingDir, const QString& folder);

// As ReadPackageVersion, and for "currentdir" the version of the tag's family's
// description file in the working directory, which is what an update would install.
QString PackageVersionForFolder(const QString& workingDir, const QString& folder, const QString& tag);

// The version declared by the description file at path, or empty.
QString ReadVersionFromDescriptionFile(const QString& path);

// "<workingDir>/ReleaseNotes.txt" for "currentdir", "<workingDir>/<folder>/ReleaseNotes.txt" otherwise.
QString ReleaseNotesPath(const QString& workingDir, const QString& folder);

} // namespace packages
