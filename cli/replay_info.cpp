/*
 * Reads a recording of library calls and condenses it into a readable report. The text is parsed
 * once into a recording; then each section walks the calls in their recorded order and appends its
 * lines to one shared list. A section writes its heading first and a placeholder line when nothing
 * follows, so the report has the same sections for every recording. Times are kept in milliseconds
 * and shown in seconds. Nothing is printed until the whole report is built, so a recording that
 * does not parse gives an error and no partial report.
 */
#include "cli/replay_info.h"

#include "devlibs/recording_format.h"
#include "devlibs/zelbus.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <map>

using recording::TCall;
using recording::TValue;

namespace {

// Nothing happening at the library boundary for longer than this is worth a look.
constexpr double kGapMs = 1000;

QString Seconds(double ms)
{
    return QString::number(ms / 1000.0, 'f', 3) + QStringLiteral(" s");
}

QString Utf8(const std::string& text)
{
    return QString::fromStdString(text);
}

QString Described(const TCall& call)
{
    return Utf8(recording::DescribeCall(*call.function, call.args));
}

// Library text as the program shows it.
QString Shown(const std::string& bytes)
{
    return QString::fromLocal8Bit(bytes.data(), qsizetype(bytes.size()));
}

bool Is(const TCall& call, const char* name)
{
    return call.function->name == name;
}

// A buffer's bytes; the recording leaves trailing zero bytes out.
uint32_t LittleEndian32(const std::string& bytes, size_t at = 0)
{
    // Bytes past the end count as zero, which restores what the recording left out: the two bytes
    // 02 01 read as 0x0102, that is 258, and an empty buffer reads as 0.
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        const size_t index = at + i;
        const auto byte = index < bytes.size() ? static_cast<unsigned char>(bytes[index]) : 0u;
        value |= uint32_t(byte) << (8 * i);
    }
    return value;
}

unsigned Word(const std::string& bytes, size_t at)
{
    // The 16-bit value at a byte offset is the low half of the 32-bit one read there.
    return LittleEndian32(bytes, at) & 0xffff;
}

QString NameText(const std::string& bytes)
{
    // The name ends at the first zero byte. Without one, find gives npos and substr takes the
    // whole text.
    return Shown(bytes.substr(0, bytes.find('\0')));
}

// One listing: what the channel data calls after a channel count gave.
struct TListing {
    double t = 0;
    QString count;
    std::map<int64_t, std::map<int64_t, std::string>> items; // channel -> item -> bytes
};

QString ChannelLine(int64_t channel, const std::map<int64_t, std::string>& items)
{
    // Only items that the recording holds are named, so a channel with few answers gets a short
    // line rather than made-up zeros.
    QStringList parts;
    const auto item = [&items](int64_t code) { return items.find(code); };
    if (auto name = item(ciDeviceName); name != items.end())
        parts << NameText(name->second);
    if (auto driver = item(ciDriverName); driver != items.end())
        parts << QStringLiteral("driver %1").arg(NameText(driver->second));
    // The cast makes the number signed: four bytes ff show as -1, not as 4294967295.
    if (auto card = item(ciCardNumber); card != items.end())
        parts << QStringLiteral("card %1").arg(qint32(LittleEndian32(card->second)));
    if (auto onCard = item(ciChannelOnCard); onCard != items.end())
        parts << QStringLiteral("channel %1 on its card").arg(qint32(LittleEndian32(onCard->second)));
    if (auto serial = item(ciSerialNumber); serial != items.end())
        parts << QStringLiteral("serial %1").arg(qint32(LittleEndian32(serial->second)));
    // The parts are 16-bit words at offsets 6, 4 and 0, highest part last in the buffer. The bytes
    // 05 00 00 00 02 00 01 00 give 1.2.5; the word at offset 2 is not shown.
    if (auto firmware = item(ciFirmwareRevision); firmware != items.end())
        parts << QStringLiteral("firmware %1.%2.%3")
                     .arg(Word(firmware->second, 6))
                     .arg(Word(firmware->second, 4))
                     .arg(Word(firmware->second, 0));
    return QStringLiteral("  %1: %2").arg(channel).arg(parts.join(QStringLiteral(", ")));
}

void AddListings(const recording::TRecording& recording, QStringList& lines)
{
    // A call for the channel count opens a listing, and the data calls after it fill the newest
    // one. Data asked for before any count belongs to no listing and is skipped.
    std::vector<TListing> listings;
    for (const TCall& call : recording.calls) {
        if (Is(call, "busGetNumberOfChannels")) {
            TListing listing;
            listing.t = call.t;
            // An output that is not a number means no count was recorded; the line then reads "no
            // channels".
            listing.count =
                call.out[0].kind == TValue::EKind::Int ? QString::number(call.out[0].number) : QStringLiteral("no");
            listings.push_back(listing);
        } else if (Is(call, "busGetChannelData") && !listings.empty() && call.out[0].kind == TValue::EKind::Text &&
                   (call.result == 0 || call.result == -4)) {
            // Asking again for the same item of the same channel replaces the earlier bytes. The
            // maps sort by channel and item, so the order of the calls does not affect the printed
            // lines.
            listings.back().items[call.args[0].number][call.args[1].number] = call.out[0].text;
        }
    }
    lines << QString() << QStringLiteral("Devices listed:");
    if (listings.empty())
        lines << QStringLiteral("  no listing");
    // Holds the channel lines of the last listing printed in full, so that a program polling the
    // devices does not repeat them each time.
    QStringList before;
    for (const TListing& listing : listings) {
        QStringList channels;
        for (const auto& [channel, items] : listing.items)
            channels << ChannelLine(channel, items);
        const QString when = QStringLiteral("at %1: %2 channels").arg(Seconds(listing.t), listing.count);
        // Only the channel lines are compared; the count is in the line either way. A listing
        // without channels is not called a repeat, since an empty list here also means that
        // nothing was printed before.
        if (!before.isEmpty() && channels == before) {
            lines << QStringLiteral("  %1, as before").arg(when);
            continue;
        }
        lines << QStringLiteral("  %1").arg(when);
        for (const QString& channel : channels)
            lines << QStringLiteral("  ") + channel;
        before = channels;
    }
}

QString OutsText(const TCall& call)
{
    QStringList values;
    // Outputs that are not numbers show as "?", which keeps the others at their positions.
    for (const TValue& value : call.out)
        values << (value.kind == TValue::EKind::Int ? QString::number(value.number) : QStringLiteral("?"));
    return values.join(QLatin1Char(' '));
}

void AddMatches(const recording::TRecording& recording, QStringList& lines)
{
    lines << QString() << QStringLiteral("Packages matched:");
    // The lookup whose match calls are being collected; empty while there is none.
    QString lookup;
    QStringList tried;
    // Writes the pending lookup with the packages tried for it, if there is one, and clears both,
    // so calling it twice in a row adds nothing.
    const auto flush = [&] {
        if (!lookup.isEmpty())
            lines << lookup + (tried.isEmpty() ? QStringLiteral("no package tried") : tried.join(QStringLiteral(", ")));
        lookup.clear();
        tried.clear();
    };
    for (const TCall& call : recording.calls) {
        if (Is(call, "GetEan") || Is(call, "GetEanZentu")) {
            flush();
            // The text ends in a colon and a blank because flush puts the outcome of the match
            // calls right behind it.
            lookup = QStringLiteral("  %1 gave %2 (result %3): ").arg(Described(call), OutsText(call)).arg(call.result);
        } else if ((Is(call, "matchIni") || Is(call, "matchIniZentu")) && !lookup.isEmpty()) {
            // A result of 0 is a fit; any other result is shown as the number itself.
            tried << Shown(call.args[0].text) +
                         (call.result == 0 ? QStringLiteral(" fits") : QStringLiteral(" %1").arg(call.result));
        } else {
            // Any other call ends the group, so a later match call is not credited to a lookup it
            // did not follow.
            flush();
        }
    }
    // The last group has no call after it that would close it.
    flush();
    if (lines.last() == QLatin1String("Packages matched:"))
        lines << QStringLiteral("  no package looked up");
}

QString WhereText(const std::optional<std::string>& cwd)
{
    return cwd ? QStringLiteral(" in %1").arg(QDir::toNativeSeparators(Utf8(*cwd))) : QString();
}

void AddProgramming(const recording::TRecording& recording, QStringList& lines)
{
    lines << QString() << QStringLiteral("Programming and restarts:");
    // Taken after the heading is added: if the size is still the same at the end, the section
    // found nothing.
    const qsizetype heading = lines.size();
    for (const TCall& call : recording.calls) {
        // Programming calls are known by a flag in the function's description, while the two reset
        // functions are picked by name.
        if (call.function->program) {
            lines << QStringLiteral("  %1%2 at %3: %4 after %5")
                         .arg(Described(call), WhereText(call.cwd), Seconds(call.t))
                         .arg(call.result)
                         .arg(Seconds(call.ms));
        } else if (Is(call, "cleanup_and_reset") || Is(call, "cleanup_and_reset_zentu")) {
            lines << QStringLiteral("  %1 at %2: %3").arg(Described(call), Seconds(call.t)).arg(call.result);
        }
    }
    // A call without a return is kept apart from the finished calls, so the loop above does not
    // meet it.
    if (const auto& begin = recording.unfinished) {
        lines << QStringLiteral("  %1%2 began at %3 and never returned: the recording ends there")
                     .arg(Utf8(recording::DescribeCall(*begin->function, begin->args)), WhereText(begin->cwd),
                          Seconds(begin->t));
    }
    if (lines.size() == heading)
        lines << QStringLiteral("  none");
}

std::vector<recording::TPrint> AllPrints(const recording::TRecording& recording)
{
    // Text printed during a call is stored with that call and the rest separately; it is joined
    // call by call, with the trailing texts last.
    std::vector<recording::TPrint> prints;
    for (const TCall& call : recording.calls)
        prints.insert(prints.end(), call.prints.begin(), call.prints.end());
    prints.insert(prints.end(), recording.trailingPrints.begin(), recording.trailingPrints.end());
    return prints;
}

// The texts joined into lines as a log shows them, each with the time its first piece came.
void AddProgress(const recording::TRecording& recording, QStringList& lines)
{
    lines << QString() << QStringLiteral("Progress text:");
    QString line;
    // Below zero means that no line is open. The time cannot be judged from the line's text, as an
    // empty line has a time too.
    double lineStart = -1;
    const auto end = [&] {
        lines << QStringLiteral("  %1  %2").arg(Seconds(lineStart), line);
        line.clear();
        lineStart = -1;
    };
    for (const recording::TPrint& print : AllPrints(recording)) {
        for (const QChar c : Shown(print.text)) {
            // Set at the first character of a line, even if that is its line feed. "Era" at 1000
            // ms and "sing" with a line feed at 1400 ms give one line, "Erasing", at 1.000 s.
            if (lineStart < 0)
                lineStart = print.t;
            if (c == QLatin1Char('\n'))
                end();
            else if (c != QLatin1Char('\r'))
                line += c;
        }
    }
    // Text that stops without a line feed is still shown, such as the last words before a crash.
    if (lineStart >= 0)
        end();
    if (lines.last() == QLatin1String("Progress text:"))
        lines << QStringLiteral("  none");
}

void AddGaps(const recording::TRecording& recording, QStringList& lines)
{
    struct TEvent {
        double t;
        QString what;
    };
    // Call, texts and return go in one after the other for each call, and the list is not sorted
    // by time.
    std::vector<TEvent> events;
    for (const TCall& call : recording.calls) {
        const QString name = Described(call);
        events.push_back({call.t, QStringLiteral("the call of %1").arg(name)});
        for (const recording::TPrint& print : call.prints)
            events.push_back({print.t, QStringLiteral("the text \"%1\"").arg(Shown(print.text).trimmed())});
        events.push_back({call.t + call.ms, QStringLiteral("the return of %1").arg(name)});
    }
    lines << QString() << QStringLiteral("Gaps of more than a second:");
    const qsizetype heading = lines.size();
    // Starts at the second event, as each is measured against the one before; with no calls the
    // loop does not run. A return at 2000 ms and a call at 3500 ms give a gap of 1.500 s, while
    // exactly 1000 ms is not reported. When calls overlap, a difference can be negative and is
    // passed over.
    for (size_t i = 1; i < events.size(); ++i) {
        const double gap = events[i].t - events[i - 1].t;
        if (gap > kGapMs) {
            lines << QStringLiteral("  %1 from %2 to %3: after %4, before %5")
                         .arg(Seconds(gap), Seconds(events[i - 1].t), Seconds(events[i].t), events[i - 1].what,
                              events[i].what);
        }
    }
    if (lines.size() == heading)
        lines << QStringLiteral("  none");
}

} // namespace

std::optional<QStringList> ReplayInfoLines(const QByteArray& text, QString& error)
{
    recording::TRecording recording;
    std::string reason;
    // On failure the reason goes to the caller's error and the half-filled recording is dropped.
    if (!recording::ReadRecording(std::string_view(text.constData(), size_t(text.size())), recording, reason)) {
        error = Utf8(reason);
        return std::nullopt;
    }
    const recording::THeader& header = recording.header;
    QStringList lines;
    lines << QStringLiteral("Recorded by %1 on %2, started %3 in the package folder \"%4\" (format version %5)")
                 .arg(Utf8(header.program), Utf8(header.platform), Utf8(header.started), Utf8(header.folder))
                 .arg(header.version);
    for (const recording::TLibraryFile& library : header.libraries) {
        lines << QStringLiteral("Library %1: %2, %3 bytes, modified %4")
                     .arg(Utf8(library.file), Utf8(library.path))
                     .arg(library.size)
                     .arg(Utf8(library.modified));
    }
    // The highest thread number stands for the count, which relies on threads being numbered from
    // 1 without gaps.
    int threads = 0;
    for (const TCall& call : recording.calls)
        threads = std::max(threads, call.thread);
    // The end of the last call is its start plus its duration; the check for an empty list must
    // come first, as back() needs an element.
    const double last = recording.calls.empty() ? 0 : recording.calls.back().t + recording.calls.back().ms;
    lines << QStringLiteral("%1 calls in %2 on %3 threads; %4")
                 .arg(recording.calls.size())
                 .arg(Seconds(last))
                 .arg(threads)
                 .arg(recording.ended ? QStringLiteral("the program ended the recording.")
                                      : QStringLiteral("the recording stops without its end line: the program was "
                                                       "stopped, or crashed."));
    AddListings(recording, lines);
    AddMatches(recording, lines);
    AddProgramming(recording, lines);
    AddProgress(recording, lines);
    AddGaps(recording, lines);
    return lines;
}

int PrintReplayInfo(const QString& file)
{
    QFile input(file);
    QString error;
    // Stays empty both when the file does not open and when its text does not parse, so one branch
    // below reports either case with its reason.
    std::optional<QStringList> lines;
    if (!input.open(QIODevice::ReadOnly))
        error = input.errorString();
    else
        lines = ReplayInfoLines(input.readAll(), error);
    if (!lines) {
        std::fprintf(stderr, "zentuflash: The recording %s cannot be read: %s\n",
                     QDir::toNativeSeparators(file).toLocal8Bit().constData(), error.toLocal8Bit().constData());
        std::fflush(stderr);
        return 1;
    }
    // The join puts line feeds only between lines; the added one ends the last line.
    const QByteArray text = (lines->join(QLatin1Char('\n')) + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
    return 0;
}
