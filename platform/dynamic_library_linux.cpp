#include "platform/dynamic_library.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstring>

namespace platform {

namespace {

constexpr unsigned char kNativeClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;

// dlerror's text, without the file name in front when it names the file itself.
QString LastDlError(const QString& path)
{
    const char* error = dlerror();
    QString reason = error != nullptr ? QString::fromLocal8Bit(error) : QStringLiteral("unknown error");
    const QString prefix = path + QStringLiteral(": ");
    if (reason.startsWith(prefix))
        reason.remove(0, prefix.size());
    return reason;
}

// dlopen maps a library whose file was cut short (a broken download or copy)
// and dies of SIGBUS on the first page past its end; glibc does not check. Such
// a copy is refused before. A file that is not a library of this kind is left
// to dlopen, which says what is wrong with it.
bool IsCutShort(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    ElfW(Ehdr) header{};
    if (file.read(reinterpret_cast<char*>(&header), sizeof(header)) != qint64(sizeof(header)))
        return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != kNativeClass ||
        header.e_phentsize != sizeof(ElfW(Phdr)))
        return false;
    for (int i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        if (!file.seek(qint64(header.e_phoff) + qint64(i) * header.e_phentsize) ||
            file.read(reinterpret_cast<char*>(&segment), sizeof(segment)) != qint64(sizeof(segment)))
            return true;
        if (segment.p_type == PT_LOAD && segment.p_offset + segment.p_filesz > quint64(file.size()))
            return true;
    }
    return false;
}

} // namespace

LibraryHandle LoadLibraryBeside(const QString& programFolder, const QString& fileName, QList<TLoadFailure>& failures)
{
    const QString path = QDir(programFolder).absoluteFilePath(fileName);
    if (!QFileInfo(path).isFile())
        return nullptr;
    if (IsCutShort(path)) {
        failures.append({path, QStringLiteral("the file is cut short")});
        return nullptr;
    }
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        failures.append({path, LastDlError(path)});
    return handle;
}

LibraryHandle LoadLibraryFromSearchPath(const QString&, const QString& fileName, QList<TLoadFailure>& failures)
{
    // A bare name makes dlopen use the system search path, which does not
    // contain the working directory unless LD_LIBRARY_PATH says so, nor the
    // program's folder: the program has no RUNPATH. A copy of the wrong class
    // is passed over there; one that is found and fails is reported.
    void* handle = dlopen(QFile::encodeName(fileName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const QString reason = LastDlError(fileName);
        if (!reason.startsWith(QStringLiteral("cannot open shared object file")))
            failures.append({fileName, reason});
    }
    return handle;
}

QString LibraryFilePath(LibraryHandle library)
{
    link_map* map = nullptr;
    if (library == nullptr || dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
        return QString();
    return QFile::decodeName(map->l_name);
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

} // namespace platform
