#pragma once
// The update run's steps for one device row, as plain functions over the
// library table: which family a tag belongs to, the identity and match calls,
// the move into the package folder, the programming and the restart.

#include "devlibs/device_libs.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <stdexcept>

namespace update {

enum class TFamily { None, Newer, Older };

// Whole tags, with case: "zmely", "zmelyr", "zmelf" newer; "zmell" older.
TFamily FamilyOfTag(const QByteArray& tag);

// An error that ends the run: the message is shown in the log.
class TRunError : public std::runtime_error {
public:
    explicit TRunError(const QString& message);
    QString Message() const { return m_message; }

private:
    QString m_message;
};

// The decimal card number of a row; TRunError when it is not a number.
int32_t ParseCardNumber(const QString& text);

// What persists from one device to the next within a run. Identity values are
// not reset between devices: a library that writes none leaves the last ones.
struct TRunState {
    bool success = true;
    bool powerCycle = false; // a card was programmed from "pcie"
    int32_t newerId[2] = {0, 0};
    int32_t olderId[3] = {0, 0, 0};
};

// Where a device's package was found.
enum class TPackageFit { None, WorkingDir, Mzentu, Pcie, Tarn, TarnV2 };

// Makes the device's programming call on a worker and gives its result (0: programmed).
using TProgramFn = std::function<int32_t(TFamily family, const QByteArray& tag, int32_t card)>;

// Identity call, then the family's match calls in order; on a fit enters the
// package folder and hands the file name to the library. Throws TRunError when
// the folder cannot be entered. The newer family never uses "mzentu" for
// "zmelf".
TPackageFit FindAndEnterPackage(const TDeviceLibs& libs, TFamily family, const QByteArray& tag, int32_t card,
                                TRunState& state);

// All of one checked row's programming-loop steps for a tag of either family:
// save the working directory, find and enter the package, program while the
// run has not failed (tone 262/100 for no fit or a failed call), change back.
// A card programmed from "pcie" needs a power cycle (state.powerCycle).
// Throws TRunError when a directory change fails. Returns the fit.
TPackageFit RunDeviceSteps(const TDeviceLibs& libs, TFamily family, const QByteArray& tag, int32_t card,
                           TRunState& state, const TProgramFn& program);

// One restart call: cleanup_and_reset for "zmell", cleanup_and_reset_zentu for
// any other tag. Gives its result (0: restarted).
int32_t RestartDevice(const TDeviceLibs& libs, const QByteArray& tag, int32_t card);

} // namespace update
