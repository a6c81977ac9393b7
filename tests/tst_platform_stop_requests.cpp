// The stop requests' object gives the signals back as it found them: a
// handler installed before it (a test framework's, the wizard's own) or a
// signal ignored since the start is what remains once it is gone.

#include "platform/stop_requests.h"

#include <QtTest>

#ifndef Q_OS_WIN
#include <csignal>
#endif

class TstPlatformStopRequests : public QObject {
    Q_OBJECT

#ifndef Q_OS_WIN
    using THandler = void (*)(int);

    static void Handler(int /*signal*/) {}

    static THandler HandlerOf(int signal)
    {
        struct sigaction current = {};
        ::sigaction(signal, nullptr, &current);
        return current.sa_handler;
    }
#endif

private slots:
    void signalsGivenBack_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("ignored"); // before: ignored; else a handler of the test's own
#ifndef Q_OS_WIN
        QTest::newRow("SIGTERM, a handler before") << int(SIGTERM) << false;
        QTest::newRow("SIGINT, a handler before") << int(SIGINT) << false;
        QTest::newRow("SIGHUP, ignored before") << int(SIGHUP) << true;
#endif
    }

    void signalsGivenBack()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows' console handlers cannot be read back");
#else
        QFETCH(int, signal);
        QFETCH(bool, ignored);
        const THandler before = ignored ? SIG_IGN : &Handler;
        const THandler saved = std::signal(signal, before);

        {
            const platform::TStopRequests stop({});
            if (!ignored)
                QVERIFY(HandlerOf(signal) != before); // taken while it lives
        }

        const THandler handlerAfter = HandlerOf(signal);
        std::signal(signal, saved);
        QVERIFY(handlerAfter == before);
#endif
    }
};

QTEST_GUILESS_MAIN(TstPlatformStopRequests)
#include "tst_platform_stop_requests.moc"
