#include "cli/console_log.h"

namespace {

constexpr int kBarWidth = 30;

} // namespace

TConsoleLog::TConsoleLog(TConsoleWriter& writer, TConsoleStream stream, bool terminal, bool noticesOnTheSameTerminal)
    : m_writer(writer), m_stream(stream), m_terminal(terminal), m_noticesOnTheSameTerminal(noticesOnTheSameTerminal)
{
}

QString TConsoleLog::LineText(const QString& text)
{
    QString shown = text;
    shown.remove(QLatin1Char('\r'));
    return shown;
}

void TConsoleLog::Write(const QString& text)
{
    m_writer.Write(m_stream, text.toLocal8Bit());
}

void TConsoleLog::ContinueLastLine(const QString& text)
{
    m_pending += LineText(text);
    if (!m_terminal)
        return;
    HideBar();
    Write(LineText(text));
}

void TConsoleLog::AppendLine(const QString& line)
{
    // A line left open by the libraries ends where the next one starts.
    if (m_open)
        LineEnded();
    HideBar();
    ++m_lines;
    m_open = true;
    m_pending = LineText(line);
    if (m_terminal)
        Write(m_pending);
}

void TConsoleLog::LineEnded()
{
    if (!m_open)
        return;
    m_open = false;
    if (m_terminal) {
        Write(QStringLiteral("\n"));
        m_pending.clear();
        DrawBar();
    } else {
        Write(m_pending + QLatin1Char('\n'));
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
        Write(QStringLiteral("\n"));
    m_writer.Write(TConsoleStream::Err, notice);
    if (interrupts)
        Write(m_pending);
    DrawBar();
}

void TConsoleLog::ShowBar(const update::TProgressBar& bar)
{
    m_bar = bar;
    DrawBar();
}

void TConsoleLog::ShowStatus(const QString& status)
{
    m_status = status;
    DrawBar();
}

void TConsoleLog::DrawBar()
{
    // Never inside a line that is still growing, nor where nothing redraws.
    if (!m_terminal || m_open || m_finished)
        return;
    const int filled = m_bar.maximum > 0 ? kBarWidth * m_bar.value / m_bar.maximum : 0;
    const QString bar = QStringLiteral("\r\x1b[K[%1%2] %3  %4")
                            .arg(QString(filled, QLatin1Char('#')), QString(kBarWidth - filled, QLatin1Char('.')),
                                 m_bar.text, m_status);
    Write(bar);
    m_barShown = true;
}

void TConsoleLog::HideBar()
{
    if (!m_barShown)
        return;
    Write(QStringLiteral("\r\x1b[K"));
    m_barShown = false;
}

void TConsoleLog::Finish()
{
    m_finished = true;
    if (m_open) {
        m_open = false;
        Write(m_terminal ? QStringLiteral("\n") : m_pending + QLatin1Char('\n'));
        m_pending.clear();
    }
    HideBar();
}
