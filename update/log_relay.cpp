#include "update/log_relay.h"

#include "update/gui_handover.h"
#include "update/program_thread.h"

#include <mutex>

TCurrentProgramThread CurrentProgramThread;
bool LineOpen = false;

namespace {

// Written by whichever thread prints, under the hand-over turn, and read by the
// GUI thread; the lock serves readers outside a hand-over.
std::mutex PendingTextMutex;
QString PendingText;

update::TLogSink* g_logSink = nullptr; // GUI thread only

void DisplayFor(void* thread)
{
    static_cast<TProgramThread*>(thread)->thread_display_string();
}

} // namespace

QString PendingTextCopy()
{
    // A copy of its own rather than a share of the buffer: the next print
    // frees that buffer on another thread, and Qt counts a buffer's owners in
    // code that ThreadSanitizer cannot see.
    std::lock_guard lock(PendingTextMutex);
    return QString(PendingText.constData(), PendingText.size());
}

TCurrentProgramThread& TCurrentProgramThread::operator=(TProgramThread* thread)
{
    // A print holds the turn from reading the worker until its text is shown.
    const update::gui_handover::TTurn turn;
    m_thread = thread;
    return *this;
}

void ZEL_API PrintfCallback(const char* text)
{
    if (text == nullptr)
        return;
    QString converted = QString::fromLocal8Bit(text);
    // Held until the text is in the log: another thread's print neither
    // replaces the pending text meanwhile nor lets the worker be freed.
    const update::gui_handover::TTurn turn;
    {
        std::lock_guard lock(PendingTextMutex);
        PendingText.swap(converted); // shares no buffer with this thread
    }
    TProgramThread* thread = CurrentProgramThread.load();
    if (thread == nullptr)
        return;
    update::gui_handover::Call(turn, &DisplayFor, thread);
}

void TProgramThread::thread_display_string()
{
    const QString text = PendingTextCopy();
    update::TLogSink* log = update::LogSink();
    if (log == nullptr)
        return;
    LineOpen = update::AppendLogText(*log, LineOpen, text);
    if (!text.isEmpty())
        log->ProgressShown();
}

namespace update {

void SetLogSink(TLogSink* sink)
{
    g_logSink = sink;
}

TLogSink* LogSink()
{
    return g_logSink;
}

void AppendLogLine(const QString& line)
{
    if (g_logSink != nullptr) {
        g_logSink->AppendLine(line);
        g_logSink->LineEnded();
        g_logSink->LineShown();
    }
    LineOpen = false; // the next progress text starts a line of its own
}

} // namespace update
