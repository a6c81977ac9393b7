#include "platform/dynamic_library.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace platform {

namespace {
QString g_lastError;
}

LibraryHandle LoadLibraryFrom(const QString& folder, const QString& fileName)
{
    const QString local = QDir(folder).absoluteFilePath(fileName);
    void* handle = nullptr;
    if (QFileInfo::exists(local)) {
        handle = dlopen(QFile::encodeName(local).constData(), RTLD_NOW | RTLD_LOCAL);
    } else {
        // A bare name makes dlopen use the system search path, which does not
        // contain the working directory unless LD_LIBRARY_PATH says so.
        handle = dlopen(QFile::encodeName(fileName).constData(), RTLD_NOW | RTLD_LOCAL);
    }
    if (handle == nullptr) {
        const char* error = dlerror();
        g_lastError = error != nullptr ? QString::fromLocal8Bit(error) : QString();
    }
    return handle;
}

void* ResolveFunction(LibraryHandle library, const char* name)
{
    return library != nullptr ? dlsym(library, name) : nullptr;
}

void UnloadLibrary(LibraryHandle library)
{
    if (library != nullptr)
        dlclose(library);
}

QString LastLoadError()
{
    return g_lastError;
}

} // namespace platform
