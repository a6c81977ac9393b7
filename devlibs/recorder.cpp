/*
 * Records the traffic between the program and the device libraries as lines in a file.
 * StartRecording stores the real table in g_inner, writes the header and hands out a table to use
 * in its place. For a call, TRecordedCall gathers the arguments, then the outputs, and Done writes
 * the result with its duration; text printed by a flashing library passes through PrintFromVaxo or
 * PrintFromZentu. Everything ends in WriteLine, which a mutex guards, until StopRecording or a
 * failed write closes the file.
 */
#include "devlibs/recorder.h"

#include "devlibs/recorder_call.h"
#include "platform/dynamic_library.h"
#include "platform/working_dir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

#ifndef ZF_VERSION
#define ZF_VERSION ""
#endif

using recording::ELibrary;
using Clock = std::chrono::steady_clock;

namespace {

// Buffers longer than this are written cut; the program's are at most 65 bytes.
constexpr uint32_t kMaxBufferBytes = 4096;

// The file and why writing stopped; the lock also keeps lines whole and in
// the order they were made when two threads write at once.
std::mutex g_fileMutex;
// Null means that no recording is open; g_fileMutex guards both this and g_error.
std::unique_ptr<QFile> g_file;
QString g_error;

// Set while nothing is recorded, read by the wrappers once g_active says so.
std::atomic<bool> g_active{false};
TDeviceLibs g_inner;
Clock::time_point g_origin;
QString g_packageFolder;

// Threads get numbers in the order they first call; a new recording numbers afresh.
std::atomic<unsigned> g_generation{0};
std::atomic<int> g_threadCount{0};

// The program's own print callbacks, indexed by LibrarySlot. They are atomic because a library may
// print on one thread while another sets them.
std::atomic<PrintfCallbackFn> g_programCallbacks[2] = {nullptr, nullptr};

// A thread keeps its number until g_generation moves on. If it holds number 3 from generation 1
// and calls first in generation 2, it becomes thread 1.
int ThreadNumber()
{
    thread_local unsigned generation = 0;
    thread_local int number = 0;
    const unsigned current = g_generation.load();
    if (generation != current) {
        generation = current;
        number = ++g_threadCount;
    }
    return number;
}

double MsSinceStart(Clock::time_point when)
{
    return std::chrono::duration<double, std::milli>(when - g_origin).count();
}

// Only for the two flashing libraries: ELibrary::Bus would share slot 1 with zentu.
size_t LibrarySlot(ELibrary library)
{
    return library == ELibrary::Vaxo ? 0 : 1;
}

// The working directory relative to the package folder; outside it, only its
// last name, so that no home folder or user name is written.
std::string RelativeWorkingDirectory()
{
    const QString current = platform::CurrentDirectory();
    const QString relative = QDir(g_packageFolder).relativeFilePath(current);
    if (relative.isEmpty() || relative == QLatin1String("."))
        return ".";
    // With the package folder /p, /p/tarn gives "tarn" and /q/pcie gives "?/pcie". The path stays
    // absolute when the two are on different Windows drives.
    if (relative.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(relative))
        return "?/" + QDir(current).dirName().toStdString();
    return relative.toStdString();
}

void WriteLine(const std::string& line)
{
    std::lock_guard lock(g_fileMutex);
    // A thread can pass the g_active check just before another closes the file, so the file is
    // checked again under the lock.
    if (!g_file)
        return;
    if (g_file->write(line.data(), qint64(line.size())) == qint64(line.size()))
        return;
    // The run goes on as it would have; the recording says where it stops.
    g_error = QStringLiteral("The recording %1 could not be written on: %2")
                  .arg(QDir::toNativeSeparators(g_file->fileName()), g_file->errorString());
    std::fprintf(stderr, "%s\n", g_error.toLocal8Bit().constData());
    std::fflush(stderr);
    g_file.reset();
    g_active = false;
}

void RecordPrint(ELibrary library, const char* text)
{
    if (text == nullptr || !g_active)
        return;
    recording::TPrint print;
    print.t = MsSinceStart(Clock::now());
    print.thread = ThreadNumber();
    print.library = library;
    print.text = text;
    WriteLine(recording::PrintLine(print));
}

// The text is recorded before the program sees it, so its line precedes those of calls the program
// makes in response. A null text is not recorded but is still passed on.
void ZEL_API PrintFromVaxo(const char* text)
{
    RecordPrint(ELibrary::Vaxo, text);
    // Loaded once into a local, so that a change on another thread cannot put a null between the
    // check and the call.
    if (const PrintfCallbackFn program = g_programCallbacks[0].load())
        program(text);
}

void ZEL_API PrintFromZentu(const char* text)
{
    RecordPrint(ELibrary::Zentu, text);
    if (const PrintfCallbackFn program = g_programCallbacks[1].load())
        program(text);
}

// A path under the user's home folder is written from "~" on.
QString WithoutHome(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString home = QDir::homePath();
    // The slash keeps a home of /h/a from matching /h/ab, and the size check rules out a home that
    // is just the root.
    if (home.size() > 1 && absolute.startsWith(home + QLatin1Char('/'), Qt::CaseInsensitive))
        return QDir::toNativeSeparators(QStringLiteral("~") + absolute.mid(home.size()));
    return QDir::toNativeSeparators(absolute);
}

recording::THeader Header(const TLoadResult& loaded)
{
    recording::THeader header;
    header.program = QString(QCoreApplication::applicationName() + QLatin1Char(' ') + QStringLiteral(ZF_VERSION))
                         .trimmed()
                         .toStdString();
    header.started = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    header.folder = QDir(g_packageFolder).dirName().toStdString();
    header.platform = (QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::currentCpuArchitecture()).toStdString();
    const QString files[3] = {BusLibraryFileName(), VaxoLibraryFileName(), ZentuLibraryFileName()};
    for (int i = 0; i < 3; ++i) {
        recording::TLibraryFile library;
        library.file = files[i].toStdString();
        // A library without a handle is still listed by file name, which keeps the header at three
        // entries in load order.
        if (loaded.handles[i] != nullptr) {
            const QFileInfo info(platform::LibraryFilePath(loaded.handles[i]));
            library.path = WithoutHome(info.filePath()).toStdString();
            library.size = info.exists() ? info.size() : -1;
            if (info.exists())
                library.modified = info.lastModified().toUTC().toString(Qt::ISODate).toStdString();
        }
        header.libraries.push_back(library);
    }
    return header;
}

} // namespace

namespace recorder_detail {

const TDeviceLibs& Inner()
{
    return g_inner;
}

bool Active()
{
    return g_active;
}

void SetProgramCallback(ELibrary library, PrintfCallbackFn callback)
{
    g_programCallbacks[LibrarySlot(library)] = callback;
}

PrintfCallbackFn RecorderCallback(ELibrary library)
{
    return library == ELibrary::Vaxo ? &PrintFromVaxo : &PrintFromZentu;
}

// The same instant gives the line's time and the start of the duration in Done, so time spent
// writing the Begin line counts too. Only the function's address is kept, so it must outlive this
// object.
TRecordedCall::TRecordedCall(const recording::TFunction& function) : m_start(Clock::now())
{
    m_call.function = &function;
    m_call.t = MsSinceStart(m_start);
    m_call.thread = ThreadNumber();
    if (function.library != ELibrary::Bus)
        m_call.cwd = RelativeWorkingDirectory();
}

TRecordedCall& TRecordedCall::Int(int64_t value)
{
    m_call.args.push_back(recording::TValue::Int(value));
    return *this;
}

TRecordedCall& TRecordedCall::Text(const char* text)
{
    m_call.args.push_back(recording::TValue::Text(text));
    return *this;
}

TRecordedCall& TRecordedCall::Callback(const void* callback)
{
    // Only whether a callback was given is recorded, since its address means nothing in another
    // run.
    m_call.args.push_back(callback != nullptr ? recording::TValue::Text("set") : recording::TValue{});
    return *this;
}

// Copies the arguments gathered so far, so it belongs after them and before the library call. A
// call that never returns then still leaves a line.
void TRecordedCall::Begin()
{
    recording::TBegin begin;
    begin.function = m_call.function;
    begin.t = m_call.t;
    begin.thread = m_call.thread;
    begin.args = m_call.args;
    begin.cwd = m_call.cwd;
    WriteLine(recording::BeginLine(begin));
}

// Reads the value at once, so it must come after the library call has filled it.
TRecordedCall& TRecordedCall::Out(const int32_t* value)
{
    m_call.out.push_back(value != nullptr ? recording::TValue::Int(*value) : recording::TValue{});
    return *this;
}

TRecordedCall& TRecordedCall::Buffer(const void* buffer, uint32_t size)
{
    if (buffer == nullptr) {
        m_call.out.emplace_back();
        return *this;
    }
    // Trailing zero bytes are left out: the replay fills the rest of the buffer with them.
    const auto* bytes = static_cast<const char*>(buffer);
    size_t length = std::min(size, kMaxBufferBytes);
    // Only zeros at the end go: the bytes a, 0, b, 0 are kept as three. A buffer of nothing but
    // zeros becomes an empty text, unlike the empty value for a null buffer.
    while (length > 0 && bytes[length - 1] == '\0')
        --length;
    m_call.out.push_back(recording::TValue::Text(std::string(bytes, length)));
    return *this;
}

// Hands the result back unchanged, so that a wrapper can return it directly.
int32_t TRecordedCall::Done(int32_t result)
{
    m_call.ms = std::chrono::duration<double, std::milli>(Clock::now() - m_start).count();
    m_call.result = result;
    WriteLine(recording::CallLine(m_call));
    return result;
}

} // namespace recorder_detail

// On failure it sets error and returns nothing; an earlier recording has been ended by then all
// the same.
std::optional<TDeviceLibs> StartRecording(const QString& file, const TLoadResult& loaded, QString& error)
{
    StopRecording();
    auto output = std::make_unique<QFile>(file);
    // Unbuffered: each line reaches the system as it is written, so a program
    // that crashes or is killed leaves every line before.
    if (!output->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        error = QStringLiteral("The recording %1 cannot be written: %2")
                    .arg(QDir::toNativeSeparators(file), output->errorString());
        return std::nullopt;
    }
    g_inner = loaded.libs;
    // Must precede Header, which names this folder, and is the base for every working directory
    // recorded later.
    g_packageFolder = platform::CurrentDirectory();
    g_origin = Clock::now();
    // Reset before the generation moves on; the other way round, a thread could take a number from
    // the old count.
    g_threadCount = 0;
    ++g_generation;
    const std::string header = recording::HeaderLine(Header(loaded));
    if (output->write(header.data(), qint64(header.size())) != qint64(header.size())) {
        error = QStringLiteral("The recording %1 cannot be written: %2")
                    .arg(QDir::toNativeSeparators(file), output->errorString());
        return std::nullopt;
    }
    {
        std::lock_guard lock(g_fileMutex);
        g_file = std::move(output);
        g_error.clear();
    }
    // Set last, so that a thread that sees it true finds the table, the start time and the file in
    // place.
    g_active = true;
    return RecordingTable();
}

// Does nothing without an open file, so a second call adds no second end line. The lock lets a
// line being written finish first.
void StopRecording()
{
    std::lock_guard lock(g_fileMutex);
    g_active = false;
    if (!g_file)
        return;
    const std::string end = recording::EndLine(MsSinceStart(Clock::now()));
    g_file->write(end.data(), qint64(end.size()));
    g_file.reset();
}

QString RecordingError()
{
    // The text outlives StopRecording and is cleared by the next successful start; it is copied
    // under the lock.
    std::lock_guard lock(g_fileMutex);
    return g_error;
}
