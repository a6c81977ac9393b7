#include "update/log_relay.h"

#include "app/main_form.h"
#include "update/gui_handover.h"
#include "update/log_join.h"
#include "update/memo_log.h"
#include "update/program_thread.h"

#include <QPlainTextEdit>

#include <mutex>

TCurrentProgramThread CurrentProgramThread;
bool LineOpen = false;

namespace {

// Written by whichever thread prints, under the hand-over turn, and read by the
// GUI thread; the lock serves readers outside a hand-over.
std::mutex PendingTextMutex;
QString PendingText;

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
    const gui_handover::TTurn turn;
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
    const gui_handover::TTurn turn;
    {
        std::lock_guard lock(PendingTextMutex);
        PendingText.swap(converted); // shares no buffer with this thread
    }
    TProgramThread* thread = CurrentProgramThread.load();
    if (thread == nullptr)
        return;
    gui_handover::Call(turn, &DisplayFor, thread);
}

void TProgramThread::thread_display_string()
{
    const QString text = PendingTextCopy();
    if (MainForm == nullptr || MainForm->Memo1 == nullptr)
        return;
    TMemoLog log(*MainForm->Memo1);
    LineOpen = AppendLogText(log, LineOpen, text);
    if (!text.isEmpty())
        log.ShowEndSoon();
}
