// The run's progress bar: the rules of what it shows, step by step, and the bar
// in the window while the simulated devices are programmed.

#include "tests/support/update_run_world.h"
#include "update/run_progress.h"

#include <QProgressBar>

using run_world::Card;
using update::TProgressBar;
using update::TRunProgress;

namespace {

// "value/maximum text", as a row of a table reads.
QString Shown(const TProgressBar& bar)
{
    return QStringLiteral("%1/%2 %3").arg(bar.value).arg(bar.maximum).arg(bar.text).trimmed();
}

QString Shown(const QProgressBar& bar)
{
    return Shown(TProgressBar{bar.value(), bar.maximum(), bar.format()});
}

} // namespace

class TstUpdateRunProgress : public QObject {
    Q_OBJECT
    run_world::TWorld m_world;

    TMainForm& Form() { return *m_world.form; }

private slots:
    void cleanup() { m_world.Stop(); }

    // Steps: "begin N" (a ticked row, N ticked from it on), "ok" or "fail" (its
    // steps are over, the run succeeding or not), "end ok" or "end fail".
    void steps_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("shown"); // after each step

        QTest::newRow("three devices") << QStringList{"begin 3", "ok", "begin 2", "ok", "begin 1", "ok", "end ok"}
                                       << QStringList{"0/3 Device 1 of 3", "1/3 Device 1 of 3", "1/3 Device 2 of 3",
                                                      "2/3 Device 2 of 3", "2/3 Device 3 of 3", "3/3 Device 3 of 3",
                                                      "3/3 Device 3 of 3"};
        QTest::newRow("no ticked row") << QStringList{"end ok"} << QStringList{"0/1"};
        // The bar stops at the device that failed; later rows and the end leave it there.
        QTest::newRow("second of three fails")
            << QStringList{"begin 3", "ok", "begin 2", "fail", "begin 1", "fail", "end fail"}
            << QStringList{"0/3 Device 1 of 3", "1/3 Device 1 of 3", "1/3 Device 2 of 3", "1/3 Device 2 of 3",
                           "1/3 Device 2 of 3", "1/3 Device 2 of 3", "1/3 Device 2 of 3"};
        QTest::newRow("first fails") << QStringList{"begin 2", "fail", "begin 1", "fail", "end fail"}
                                     << QStringList{"0/2 Device 1 of 2", "0/2 Device 1 of 2", "0/2 Device 1 of 2",
                                                    "0/2 Device 1 of 2", "0/2 Device 1 of 2"};
        // Ticks changed during the run count from the next device on.
        QTest::newRow("row ticked ahead")
            << QStringList{"begin 2", "ok", "begin 2", "ok", "begin 1", "ok", "end ok"}
            << QStringList{"0/2 Device 1 of 2", "1/2 Device 1 of 2", "1/3 Device 2 of 3", "2/3 Device 2 of 3",
                           "2/3 Device 3 of 3", "3/3 Device 3 of 3", "3/3 Device 3 of 3"};
        QTest::newRow("row unticked ahead, after the last device begun")
            << QStringList{"begin 3", "ok", "begin 2", "ok", "end ok"}
            << QStringList{"0/3 Device 1 of 3", "1/3 Device 1 of 3", "1/3 Device 2 of 3", "2/3 Device 2 of 3",
                           "2/2 Device 2 of 2"};
        QTest::newRow("an end without a device stays empty")
            << QStringList{"ok", "end ok"} << QStringList{"0/1", "0/1"};
    }

    void steps()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, shown);

        TRunProgress progress;
        QStringList seen;
        for (const QString& step : steps) {
            if (step.startsWith(QLatin1String("begin ")))
                seen << Shown(progress.DeviceBegins(step.mid(6).toInt()));
            else if (step.startsWith(QLatin1String("end ")))
                seen << Shown(progress.RunEnds(step == QLatin1String("end ok")));
            else
                seen << Shown(progress.DeviceEnds(step == QLatin1String("ok")));
        }
        QCOMPARE(seen, shown);
    }

    void emptyBarHasNoText() { QCOMPARE(Shown(TRunProgress::Empty()), QStringLiteral("0/1")); }

    // The bar in the window while each device is programmed (read whenever the
    // log grows) and after the run. change: a row ticked (+N) or unticked (-N)
    // while the first device is programmed.
    void barDuringTheRun_data()
    {
        QTest::addColumn<QString>("cards");
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("whileProgramming");
        QTest::addColumn<QString>("after");

        const QString three =
            Card("zmely_usb", 0, "11 22") + Card("zmely_usb", 1, "11 22") + Card("zmely_usb", 2, "11 22");
        QTest::newRow("three devices") << three << QList<int>{0, 1, 2} << QString()
                                       << QStringList{"0/3 Device 1 of 3", "1/3 Device 2 of 3", "2/3 Device 3 of 3"}
                                       << "3/3 Device 3 of 3";
        QTest::newRow("second fails") << Card("zmely_usb", 0, "11 22") +
                                             Card("zmely_usb", 1, "11 22", "program_result = 5") +
                                             Card("zmely_usb", 2, "11 22")
                                      << QList<int>{0, 1, 2} << QString()
                                      << QStringList{"0/3 Device 1 of 3", "1/3 Device 2 of 3"} << "1/3 Device 2 of 3";
        QTest::newRow("first has no package") << Card("zmely_usb", 0, "11 99") + Card("zmely_usb", 1, "11 22")
                                              << QList<int>{0, 1} << QString() << QStringList() << "0/2 Device 1 of 2";
        QTest::newRow("row ticked ahead")
            << three << QList<int>{0, 2} << "+1"
            << QStringList{"0/2 Device 1 of 2", "1/3 Device 2 of 3", "2/3 Device 3 of 3"} << "3/3 Device 3 of 3";
        QTest::newRow("row ticked behind")
            << three << QList<int>{1, 2} << "+0" << QStringList{"0/2 Device 1 of 2", "1/2 Device 2 of 2"}
            << "2/2 Device 2 of 2";
        QTest::newRow("row unticked ahead")
            << three << QList<int>{0, 1, 2} << "-2" << QStringList{"0/3 Device 1 of 3", "1/2 Device 2 of 2"}
            << "2/2 Device 2 of 2";
        // No device comes after the one programmed: the run's end fills the bar.
        QTest::newRow("last row unticked while the one before it is programmed")
            << Card("zmely_usb", 0, "11 22") + Card("zmely_usb", 1, "11 22") << QList<int>{0, 1} << "-1"
            << QStringList{"0/2 Device 1 of 2"} << "1/1 Device 1 of 1";
    }

    void barDuringTheRun()
    {
        QFETCH(QString, cards);
        QFETCH(QList<int>, ticked);
        QFETCH(QString, change);
        QFETCH(QStringList, whileProgramming);
        QFETCH(QString, after);
        QString error;
        QVERIFY2(m_world.Start(cards, {".:11:22"}, error), qPrintable(error));
        m_world.TickAndGoToUpdatePage(ticked);
        QCOMPARE(Shown(*Form().ProgressBar1), QStringLiteral("0/1"));

        QStringList seen;
        QObject::connect(Form().Memo1, &QPlainTextEdit::textChanged, &Form(), [&] {
            // The run's own lines; the check's lines come after it.
            if (!TMainFormTestAccess::DoNotUpdateList(Form()))
                return;
            const QString now = Shown(*Form().ProgressBar1);
            if (!seen.isEmpty() && seen.last() == now)
                return;
            if (seen.isEmpty() && !change.isEmpty())
                DeviceRow::SetChecked(m_world.Row(change.mid(1).toInt()), change.startsWith(QLatin1Char('+')));
            seen << now;
        });
        Form().ProgramBtnClick();

        QCOMPARE(seen, whileProgramming);
        QCOMPARE(Shown(*Form().ProgressBar1), after);
    }

    // A run that programmed nothing can be started again from the page: the bar
    // is empty again on the way there and when the next run starts.
    void emptyBeforeEachRun()
    {
        QString error;
        QVERIFY2(m_world.Start(Card("zmely_usb", 0, "11 99"), {".:11:22"}, error), qPrintable(error));
        m_world.TickAndGoToUpdatePage({0});
        Form().ProgramBtnClick();
        QCOMPARE(Shown(*Form().ProgressBar1), QStringLiteral("0/1 Device 1 of 1"));

        Form().BackBtnClick();
        DeviceRow::SetChecked(m_world.Row(0), true);
        Form().NextBtnClick();
        QCOMPARE(Shown(*Form().ProgressBar1), QStringLiteral("0/1"));

        Form().ProgramBtnClick();
        QCOMPARE(Shown(*Form().ProgressBar1), QStringLiteral("0/1 Device 1 of 1"));
    }
};

QTEST_MAIN(TstUpdateRunProgress)
#include "tst_update_run_progress.moc"
