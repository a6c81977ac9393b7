// The floor for bench_relay, built from Qt alone: a shown QPlainTextEdit and a
// std::thread that makes 20,000 blocking queued calls of an empty function into
// it while the GUI thread sits in its event loop. Prints the median time of
// three rounds as "floor_ns=N" and the spread of single calls of the last.

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kCalls = 20000;
constexpr int kRounds = 3;

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QPlainTextEdit edit;
    edit.resize(640, 400);
    edit.show();
    QCoreApplication::processEvents();

    std::vector<qint64> rounds;
    std::vector<qint64> calls(kCalls);
    for (int round = 0; round < kRounds; ++round) {
        qint64 elapsed = 0;
        std::thread caller([&] {
            QElapsedTimer total;
            QElapsedTimer one;
            total.start();
            for (qint64& call : calls) {
                one.start();
                QMetaObject::invokeMethod(
                    &edit, [] {}, Qt::BlockingQueuedConnection);
                call = one.nsecsElapsed();
            }
            elapsed = total.nsecsElapsed();
            QMetaObject::invokeMethod(&application, &QCoreApplication::quit, Qt::QueuedConnection);
        });
        QApplication::exec();
        caller.join();
        rounds.push_back(elapsed);
    }
    std::sort(rounds.begin(), rounds.end());
    std::sort(calls.begin(), calls.end());
    std::printf("floor_ns=%lld\n", static_cast<long long>(rounds[rounds.size() / 2]));
    std::printf("floor_call_ns=%lld %lld %lld\n", static_cast<long long>(calls[calls.size() / 2]),
                static_cast<long long>(calls[calls.size() * 99 / 100]), static_cast<long long>(calls.back()));
    return 0;
}
