/*
 * Takes one device row from its tag to the programming call, and later to the restart call, with
 * the package folder as the process's working directory while the device is programmed.
 * RunDeviceSteps saves the directory, lets the family's finder read the identity into TRunState
 * and try the package folders in order, calls the given program function while the run has not
 * failed, and changes back. TRunState is shared by the run's devices, so a failure in one row
 * holds back programming in later rows. A failed directory change is thrown as TRunError, not
 * returned as a result.
 */
#include "update/run_steps.h"

#include "packages/firmware_folder.h"
#include "platform/beep.h"
#include "platform/working_dir.h"

#include <QCoreApplication>
#include <QDir>

using packages::PackagePath;

namespace update {

namespace {

constexpr uint32_t kFailHz = 262;
constexpr uint32_t kFailMs = 100;

// The process's working directory, for messages: in the platform's own form.
QString ShownDirectory(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

void EnterFolder(const QString& folder)
{
    // Read before the change, because a relative folder is looked up from here and the error names
    // the place where it was sought.
    const QString from = platform::CurrentDirectory();
    if (!platform::ChangeDirectory(folder))
        throw TRunError(QCoreApplication::translate(
                            "Run", "Cannot enter the package folder %1 in %2; check that it exists and may be opened.")
                            .arg(folder, ShownDirectory(from)));
}

// A fit is a match result of 0 for the identity now held in state, so the identity call has to
// come first. Nothing is entered or set here, so a finder can ask about one folder after another.
bool NewerFits(const TDeviceLibs& libs, const QString& folder, const TRunState& state)
{
    const QByteArray path = PackagePath(folder, packages::kZentuDescriptionFile).toLocal8Bit();
    return libs.matchIniZentu(path.constData(), state.newerId[0], state.newerId[1]) == 0;
}

bool OlderFits(const TDeviceLibs& libs, const QString& folder, const TRunState& state)
{
    const QByteArray path = PackagePath(folder, packages::kVaxoDescriptionFile).toLocal8Bit();
    return libs.matchIni(path.constData(), state.olderId[0], state.olderId[1], state.olderId[2]) == 0;
}

void SetNewerFile(const TDeviceLibs& libs)
{
    // Unlike the match call's path, this name carries no folder, so the finder must enter the
    // package folder as well.
    libs.SetFilenameZentu(QString(packages::kZentuDescriptionFile).toLocal8Bit().constData());
}

void SetOlderFile(const TDeviceLibs& libs)
{
    libs.SetFilename(QString(packages::kVaxoDescriptionFile).toLocal8Bit().constData());
}

TPackageFit FindNewer(const TDeviceLibs& libs, const QByteArray& tag, int32_t card, TRunState& state)
{
    libs.GetEanZentu(tag.constData(), card, &state.newerId[0], &state.newerId[1]);
    // The first fit wins: a device that fits both here and in kPcie is programmed from here and
    // asks for no power cycle.
    if (NewerFits(libs, packages::kCurrentDir, state)) {
        SetNewerFile(libs);
        return TPackageFit::WorkingDir;
    }
    // The "mzentu" package is asked about for every newer device, but a "zmelf"
    // device never takes it.
    if (NewerFits(libs, packages::kMzentu, state) && tag != "zmelf") {
        EnterFolder(packages::kMzentu);
        SetNewerFile(libs);
        return TPackageFit::Mzentu;
    }
    if (NewerFits(libs, packages::kPcie, state)) {
        EnterFolder(packages::kPcie);
        SetNewerFile(libs);
        return TPackageFit::Pcie;
    }
    return TPackageFit::None;
}

TPackageFit FindOlder(const TDeviceLibs& libs, int32_t card, TRunState& state)
{
    libs.GetEan(card, &state.olderId[0], &state.olderId[1], &state.olderId[2]);
    if (OlderFits(libs, packages::kCurrentDir, state)) {
        SetOlderFile(libs);
        return TPackageFit::WorkingDir;
    }
    if (OlderFits(libs, packages::kTarn, state)) {
        EnterFolder(packages::kTarn);
        SetOlderFile(libs);
        return TPackageFit::Tarn;
    }
    if (OlderFits(libs, packages::kTarnV2, state)) {
        EnterFolder(packages::kTarnV2);
        SetOlderFile(libs);
        return TPackageFit::TarnV2;
    }
    return TPackageFit::None;
}

} // namespace

TFamily FamilyOfTag(const QByteArray& tag)
{
    if (tag == "zmely" || tag == "zmelyr" || tag == "zmelf")
        return TFamily::Newer;
    if (tag == "zmell")
        return TFamily::Older;
    return TFamily::None;
}

// The base class gets the text as UTF-8 for what(); m_message keeps the QString, so showing it
// needs no decoding.
TRunError::TRunError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}

int32_t ParseCardNumber(const QString& text)
{
    // "12" gives 12; an empty text, "0x1F" or 2147483648 (one above the int range) leaves ok false
    // and throws.
    bool ok = false;
    const int32_t card = text.toInt(&ok, 10);
    if (!ok)
        throw TRunError(QCoreApplication::translate(
                            "Run", "The card number \"%1\" of a device row is not a number; the run stopped there.")
                            .arg(text));
    return card;
}

// On a fit other than WorkingDir the process is left inside the package folder, so a caller must
// save the directory first and change back afterwards.
TPackageFit FindAndEnterPackage(const TDeviceLibs& libs, TFamily family, const QByteArray& tag, int32_t card,
                                TRunState& state)
{
    switch (family) {
    case TFamily::Newer: return FindNewer(libs, tag, card, state);
    case TFamily::Older: return FindOlder(libs, card, state);
    case TFamily::None: break;
    }
    return TPackageFit::None;
}

// Say three devices fit and the second's call returns 5: the second sets success to false and
// sounds the tone, and the third is still identified and matched but gets no programming call.
TPackageFit RunDeviceSteps(const TDeviceLibs& libs, TFamily family, const QByteArray& tag, int32_t card,
                           TRunState& state, const TProgramFn& program)
{
    if (family == TFamily::None)
        return TPackageFit::None;
    // Saved before the search, which may already move into a package folder.
    const QString saved = platform::CurrentDirectory();
    const TPackageFit fit = FindAndEnterPackage(libs, family, tag, card, state);
    if (fit == TPackageFit::None) {
        state.success = false;
        platform::Beep(kFailHz, kFailMs);
    }
    // Once a device has failed, no later one is programmed.
    if (state.success) {
        if (program(family, tag, card) != 0) {
            state.success = false;
            platform::Beep(kFailHz, kFailMs);
        } else if (fit == TPackageFit::Pcie) {
            state.powerCycle = true;
        }
    }
    // Reached after a failed call or no fit too, so that the next row's search starts from the
    // same directory. It has to follow program, which needs the package folder current until it
    // returns.
    if (!platform::ChangeDirectory(saved))
        throw TRunError(
            QCoreApplication::translate("Run", "Cannot return to the folder %1; the working directory is still %2.")
                .arg(ShownDirectory(saved), ShownDirectory(platform::CurrentDirectory())));
    return fit;
}

int32_t RestartDevice(const TDeviceLibs& libs, const QByteArray& tag, int32_t card)
{
    if (tag == "zmell")
        return libs.cleanup_and_reset(card);
    return libs.cleanup_and_reset_zentu(tag.constData(), card);
}

} // namespace update
