#include "update/log_relay.h"

#include "app/main_form.h"
#include "update/gui_handover.h"
#include "update/log_join.h"
#include "update/memo_log.h"
#include "update/program_thread.h"

#include <QPlainTextEdit>

#include <mutex>

std::atomic<TProgramThread*> CurrentProgramThread{nullptr};
bool LineOpen = false;

namespace {

// Written by whichever thread prints and read by the GUI thread, so it is
// guarded: a library may print on a thread of its own while nothing is shown.
std::mutex PendingTextMutex;
QString PendingText;

void DisplayFor(void* thread)
{
    static_cast<TProgramThread*>(thread)->thread_display_string();
}

} // namespace

QString PendingTextCopy()
{
    std::lock_guard lock(PendingTextMutex);
    return PendingText;
}

void ZEL_API PrintfCallback(const char* text)
{
    if (text == nullptr)
        return;
    const QString converted = QString::fromLocal8Bit(text);
    TProgramThread* thread = nullptr;
    {
        std::lock_guard lock(PendingTextMutex);
        PendingText = converted;
        thread = CurrentProgramThread.load();
    }
    if (thread == nullptr)
        return;
    gui_handover::Call(&DisplayFor, thread, thread->DoneEvent.get());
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
