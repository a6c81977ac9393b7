/*
 * Chains the two per-platform loading steps, stopping at the first handle.
 */
#include "platform/dynamic_library.h"

namespace platform {

LibraryHandle LoadLibraryFrom(const QString& programFolder, const QString& fileName)
{
    // Discarded on return: a caller gets null without the reasons.
    QList<TLoadFailure> failures;
    if (LibraryHandle library = LoadLibraryBeside(programFolder, fileName, failures))
        return library;
    return LoadLibraryFromSearchPath(programFolder, fileName, failures);
}

} // namespace platform
