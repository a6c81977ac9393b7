/*
 * Loads the simulated libraries once per process and wraps the bus library's extra control
 * functions in Qt types. The public functions all reach them through Sim(), so the first one used
 * does the loading, and a failure there ends the process. The simulated world and its trace are
 * therefore shared by all tests in a process until Reset() replaces them. Traces come back as
 * text, which is fetched whole and parsed line by line into calls.
 */
#include "tests/support/sim_fixture.h"

#include "devlibs/loader.h"
#include "platform/dynamic_library.h"
#include "tests/support/test_support.h"

#include <QByteArray>
#include <QDir>
#include <QtGlobal>

namespace {

using ResetFn = int32_t (*)(const char*);
using ReplayFn = int32_t (*)(const char*, double);
using TextOutFn = uint32_t (*)(char*, uint32_t);
using ClearFn = void (*)();
using ThreadIdFn = uint64_t (*)();

struct TSim {
    TLoadResult load;
    ResetFn reset = nullptr;
    ReplayFn replay = nullptr;
    TextOutFn trace = nullptr;
    TextOutFn lastError = nullptr;
    ClearFn clear = nullptr;
    ThreadIdFn threadId = nullptr;
};

// The cast is unchecked: Fn must match the exported function's real signature. A missing name ends
// the process.
template <typename Fn> Fn Resolve(void* library, const char* name)
{
    void* address = platform::ResolveFunction(library, name);
    if (address == nullptr)
        qFatal("The simulated bus library lacks %s", name);
    return reinterpret_cast<Fn>(address);
}

// The static is initialised on first use, and C++ makes other threads wait until that is done.
const TSim& Sim()
{
    static const TSim sim = [] {
        TSim s;
        s.load = LoadDeviceLibraries(TestBinaryDir());
        if (!s.load.ok)
            qFatal("Cannot load the simulated device libraries from %s: %s", qPrintable(TestBinaryDir()),
                   qPrintable(s.load.message));
        void* bus = s.load.handles[0];
        s.reset = Resolve<ResetFn>(bus, "zelsim_reset");
        s.replay = Resolve<ReplayFn>(bus, "zelsim_replay");
        s.trace = Resolve<TextOutFn>(bus, "zelsim_trace");
        s.lastError = Resolve<TextOutFn>(bus, "zelsim_last_error");
        s.clear = Resolve<ClearFn>(bus, "zelsim_clear_trace");
        s.threadId = Resolve<ThreadIdFn>(bus, "zelsim_thread_id");
        return s;
    }();
    return sim;
}

// Asks with an empty buffer first, then grows it until the text fits. A needed length of 12
// resizes to 13, and the next call returns the 12 bytes if the text has not grown. A length equal
// to the buffer's size counts as not fitting.
QByteArray ReadText(TextOutFn fn)
{
    QByteArray text;
    for (;;) {
        const uint32_t needed = fn(text.data(), static_cast<uint32_t>(text.size()));
        if (needed < static_cast<uint32_t>(text.size()))
            return text.left(static_cast<qsizetype>(needed));
        text.resize(static_cast<qsizetype>(needed) + 1); // the trace may grow between the two calls
    }
}

// Decodes "..." with \\ \" \n \r \t \xNN; pos is at the opening quote and ends after the closing one.
QString Unquote(const QByteArray& line, qsizetype& pos)
{
    // Bytes are collected first and decoded together at the end, so a multi-byte character written
    // as several \x escapes comes out whole.
    QByteArray bytes;
    for (++pos; pos < line.size() && line[pos] != '"'; ++pos) {
        char c = line[pos];
        if (c == '\\' && pos + 1 < line.size()) {
            const char e = line[++pos];
            if (e == 'x' && pos + 2 < line.size()) {
                c = static_cast<char>(line.mid(pos + 1, 2).toInt(nullptr, 16));
                pos += 2;
            } else {
                c = e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
            }
        }
        bytes += c;
    }
    ++pos;
    return QString::fromLocal8Bit(bytes);
}

// Reads, for example, 5 1 f(3, "a, b") = 0 in "/tmp" as time 5, thread 1, function f, arguments 3
// and a, b, result 0 and folder /tmp. On false, call may be partly filled.
bool ParseLine(const QByteArray& line, TSimCall& call)
{
    const qsizetype firstSpace = line.indexOf(' ');
    const qsizetype secondSpace = line.indexOf(' ', firstSpace + 1);
    const qsizetype open = line.indexOf('(', secondSpace + 1);
    if (firstSpace < 0 || secondSpace < 0 || open < 0)
        return false;
    call.timeMs = line.left(firstSpace).toLongLong();
    call.thread = line.mid(firstSpace + 1, secondSpace - firstSpace - 1).toULongLong();
    call.function = QString::fromLatin1(line.mid(secondSpace + 1, open - secondSpace - 1));
    qsizetype pos = open + 1;
    // Each branch leaves pos just behind its argument. Quoted texts and braced buffers are taken
    // whole, so commas and brackets inside them do not split an argument.
    while (pos < line.size() && line[pos] != ')') {
        if (line[pos] == '"') {
            call.args << Unquote(line, pos);
        } else if (line[pos] == '{') {
            const qsizetype close = line.indexOf('}', pos);
            call.args << QString::fromLatin1(line.mid(pos + 1, close - pos - 1));
            pos = close + 1;
        } else {
            qsizetype end = pos;
            while (end < line.size() && line[end] != ',' && line[end] != ')')
                ++end;
            call.args << QString::fromLatin1(line.mid(pos, end - pos));
            pos = end;
        }
        if (line.mid(pos, 2) == ", ")
            pos += 2;
    }
    // Searched from the closing bracket on, so the same characters inside a text argument cannot
    // match.
    const qsizetype in = line.indexOf(" in \"", pos);
    if (!line.mid(pos, 4).startsWith(") = ") || in < 0)
        return false;
    call.result = line.mid(pos + 4, in - pos - 4).toInt();
    // Four characters on is the opening quote, where Unquote() has to start.
    pos = in + 4;
    call.cwd = QDir::fromNativeSeparators(Unquote(line, pos));
    return true;
}

} // namespace

namespace SimFixture {

const TDeviceLibs& Libs()
{
    return Sim().load.libs;
}

const TLoadResult& Loaded()
{
    return Sim().load;
}

// The library gets no length, so the recording is read as a zero-terminated string. A result of 0
// means success.
bool Replay(const QByteArray& recording, double speed)
{
    return Sim().replay(recording.constData(), speed) == 0;
}

bool Reset(const QString& scenarioText)
{
    return Sim().reset(scenarioText.toLocal8Bit().constData()) == 0;
}

QList<TSimCall> Trace()
{
    return ParseTrace(ReadText(Sim().trace));
}

// An unreadable line is warned about and skipped, so the list can be shorter than the text.
QList<TSimCall> ParseTrace(const QByteArray& text)
{
    QList<TSimCall> calls;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray& line : lines) {
        TSimCall call;
        if (!line.isEmpty() && ParseLine(line, call))
            calls << call;
        else if (!line.isEmpty())
            qWarning("Unreadable simulator trace line: %s", line.constData());
    }
    return calls;
}

// Filters a freshly parsed copy; the simulator's own trace stays as it was.
QList<TSimCall> Calls(const QString& function)
{
    QList<TSimCall> calls = Trace();
    calls.removeIf([&function](const TSimCall& call) { return call.function != function; });
    return calls;
}

void ClearTrace()
{
    Sim().clear();
}

QString LastError()
{
    return QString::fromLocal8Bit(ReadText(Sim().lastError));
}

quint64 CurrentThreadId()
{
    return Sim().threadId();
}

} // namespace SimFixture
