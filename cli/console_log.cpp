#include "cli/console_log.h"

#include <algorithm>

namespace {

constexpr int kBarWidth = 30;       // the bar's cells where the terminal is wide enough
constexpr int kNarrowestBar = 10;   // fewer cells tell nothing: no bar then
constexpr int kColumnsUnknown = 80; // a terminal that does not say its width

const QString kErase = QStringLiteral("\r\x1b[K");

// Moves the cursor right by columns on its line.
QString Forward(int columns)
{
    return columns > 0 ? QStringLiteral("\x1b[%1C").arg(columns) : QString();
}

} // namespace

TConsoleLog::TConsoleLog(TConsoleWriter& writer, TConsoleStream stream, bool terminal, bool noticesOnTheSameTerminal,
                         std::function<int()> columns)
    : m_writer(writer),
      m_stream(stream),
      m_terminal(terminal),
      m_noticesOnTheSameTerminal(noticesOnTheSameTerminal),
      m_columns(std::move(columns))
{
}

QString TConsoleLog::LineText(const QString& text)
{
    QString shown = text;
    shown.remove(QLatin1Char('\r'));
    return shown;
}

QString TConsoleLog::BarLine(const update::TProgressBar& bar, int columns)
{
    // Never into the last column: a line that reaches it wraps on some terminals.
    const int room = columns - 1;
    if (bar.text.isEmpty() || room < kNarrowestBar + 2)
        return QString();
    const QString text = bar.card >= 0 ? QStringLiteral("%1 (card %2)").arg(bar.text).arg(bar.card) : bar.text;
    const int cells = std::clamp(room - 3 - int(text.size()), kNarrowestBar, kBarWidth);
    const int filled = bar.maximum > 0 ? cells * std::clamp(bar.value, 0, bar.maximum) / bar.maximum : 0;
    const QString line = QStringLiteral("[%1%2] %3")
                             .arg(QString(filled, QLatin1Char('#')), QString(cells - filled, QLatin1Char('.')), text);
    return line.left(room);
}

void TConsoleLog::Put(const QString& text)
{
    m_chunk += text;
}

void TConsoleLog::Send()
{
    if (m_chunk.isEmpty())
        return;
    m_writer.Write(m_stream, m_chunk.toLocal8Bit());
    m_chunk.clear();
}

int TConsoleLog::Columns() const
{
    const int columns = m_columns ? m_columns() : 0;
    return columns > 0 ? columns : kColumnsUnknown;
}

int TConsoleLog::OpenLineColumns() const
{
    // Known only for plain ASCII: a tab, an escape or a wide letter moves the
    // cursor by what only the terminal knows.
    for (const QChar c : m_pending) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return -1;
    }
    return int(m_pending.size());
}

void TConsoleLog::ContinueLastLine(const QString& text)
{
    if (!m_terminal) {
        m_pending += LineText(text);
        return;
    }
    HideBar();
    m_pending += LineText(text);
    Put(LineText(text));
    DrawBar();
    Send();
}

void TConsoleLog::AppendLine(const QString& line)
{
    // A line left open by the libraries ends where the next one starts.
    if (m_open)
        LineEnded();
    ++m_lines;
    m_open = true;
    m_pending = LineText(line);
    if (!m_terminal)
        return;
    HideBar();
    Put(m_pending);
    DrawBar();
    Send();
}

void TConsoleLog::LineEnded()
{
    if (!m_open)
        return;
    m_open = false;
    if (m_terminal) {
        HideBar();
        Put(QStringLiteral("\n"));
        m_pending.clear();
        DrawBar();
        Send();
    } else {
        m_writer.Write(m_stream, (m_pending + QLatin1Char('\n')).toLocal8Bit());
        m_pending.clear();
    }
}

void TConsoleLog::WriteLine(const QString& line)
{
    AppendLine(line);
    LineEnded();
}

void TConsoleLog::WriteNotice(const QString& line)
{
    const QByteArray notice = (QStringLiteral("zentuflash: ") + line + QLatin1Char('\n')).toLocal8Bit();
    const bool sameStream = m_stream == TConsoleStream::Err;
    if (!m_terminal || !(sameStream || m_noticesOnTheSameTerminal)) {
        m_writer.Write(TConsoleStream::Err, notice);
        return;
    }
    HideBar();
    const bool interrupts = m_open && !m_pending.isEmpty();
    if (interrupts)
        Put(QStringLiteral("\n"));
    Send();
    m_writer.Write(TConsoleStream::Err, notice);
    if (interrupts)
        Put(m_pending);
    DrawBar();
    Send();
}

void TConsoleLog::ShowBar(const update::TProgressBar& bar)
{
    m_bar = bar;
    Redraw();
}

void TConsoleLog::Redraw()
{
    if (!m_terminal)
        return;
    HideBar();
    DrawBar();
    Send();
}

void TConsoleLog::DrawBar()
{
    if (!m_terminal || m_finished)
        return;
    const int columns = Columns();
    const QString bar = BarLine(m_bar, columns);
    if (bar.isEmpty())
        return;
    if (!m_open) {
        Put(kErase + bar);
        m_barShown = true;
        m_barBelow = false;
        return;
    }
    // On the line below the open one, and the cursor back at that line's end,
    // where the libraries' next text continues it. Only where the cursor's
    // column is known: never over the libraries' text.
    const int at = OpenLineColumns();
    if (at < 0 || at >= columns)
        return;
    Put(QStringLiteral("\n") + kErase + bar + QStringLiteral("\r\x1b[A") + Forward(at));
    m_barShown = true;
    m_barBelow = true;
    m_barColumn = at;
}

void TConsoleLog::HideBar()
{
    if (!m_barShown)
        return;
    if (m_barBelow)
        Put(QStringLiteral("\x1b[B") + kErase + QStringLiteral("\x1b[A\r") + Forward(m_barColumn));
    else
        Put(kErase);
    m_barShown = false;
}

void TConsoleLog::Finish()
{
    HideBar();
    m_finished = true;
    if (m_open) {
        m_open = false;
        Put(m_terminal ? QStringLiteral("\n") : m_pending + QLatin1Char('\n'));
        m_pending.clear();
    }
    Send();
}
