#pragma once
// For the child programs of bench_startup: ends the program as soon as its
// window has been painted for the first time, and writes that moment to
// standard output as "shown <ns>" on the monotonic clock, which all processes
// share, so the benchmark can subtract the moment it started the program.

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QWidget>

#include <cstdio>
#include <ctime>

class TQuitWhenShown : public QObject {
public:
    explicit TQuitWhenShown(QWidget& window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            // Queued, so it runs once the whole window, children too, has been
            // painted and handed to the screen.
            QMetaObject::invokeMethod(
                this,
                [] {
                    timespec now{};
                    clock_gettime(CLOCK_MONOTONIC, &now);
                    std::printf("shown %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
                    std::fflush(stdout);
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_painted = false;
};
