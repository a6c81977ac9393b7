#include "update/queued_writer.h"

#include "platform/stop_requests.h"
#include "update/gui_handover.h"

#include <QCoreApplication>
#include <QThread>

namespace update {

namespace {

// Only a safety net: the writer wakes a waiting Drain when it is done.
constexpr std::chrono::milliseconds kLookAtLeastEvery{10};

bool OnApplicationThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

} // namespace

TQueuedWriter::TQueuedWriter() : m_thread([this] { Run(); }) {}

TQueuedWriter::~TQueuedWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void TQueuedWriter::Post(std::function<void()> write)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(write));
    }
    m_changed.notify_all();
}

bool TQueuedWriter::Idle() const
{
    return m_queue.empty() && !m_busy;
}

void TQueuedWriter::Drain()
{
    if (!OnApplicationThread()) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return Idle(); });
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        if (Idle())
            return;
        m_drainer = true;
    }
    gui_handover::WaitServingEvents(
        [this] {
            std::lock_guard lock(m_mutex);
            return Idle();
        },
        kLookAtLeastEvery);
    std::lock_guard lock(m_mutex);
    m_drainer = false;
}

void TQueuedWriter::Run()
{
    // A stop signal meant for the program must not cut a write short here.
    platform::KeepStopRequestsOffThisThread();
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_queue.empty() || m_ending; });
        if (m_queue.empty())
            return; // ending, and everything is written
        std::function<void()> write = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        lock.unlock();
        try {
            write();
        } catch (...) {
            // A piece that cannot be written is its own writer's to report; the next one is tried.
        }
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
        if (Idle() && m_drainer)
            gui_handover::Wake();
    }
}

} // namespace update
