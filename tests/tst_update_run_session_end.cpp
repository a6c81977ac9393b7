// A logout or shutdown asked for while devices are programmed is refused
// where the session manager lets the program interact; before and after the
// run it goes through untouched. The request comes as a commit-data request
// with a session manager double: Qt gives no way to make a QSessionManager,
// and the test machine runs no session manager.

#include "tests/support/update_run_world.h"

#include <QTimer>

using run_world::Card;

namespace {

// What the window does with the request.
struct TSessionManagerDouble {
    bool allows = true;
    int asked = 0;
    bool cancelled = false;

    bool allowsInteraction()
    {
        ++asked;
        return allows;
    }
    void cancel() { cancelled = true; }
};

} // namespace

class TstUpdateRunSessionEnd : public QObject {
    Q_OBJECT
    run_world::TWorld m_world;

    TMainForm& Form() { return *m_world.form; }

private slots:
    void cleanup() { m_world.Stop(); }

    void windowAnswersTheSessionManager()
    {
        QString error;
        QVERIFY2(m_world.Start(Card("zmely_usb", 0, "11 22"), {".:11:22"}, error), qPrintable(error));
#if QT_CONFIG(sessionmanager)
        QVERIFY(TMainFormTestAccess::AnswersSessionManager(Form()));
#endif
    }

    void sessionEndRequest_data()
    {
        QTest::addColumn<bool>("duringRun");
        QTest::addColumn<bool>("allows");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("during the programming call, interaction allowed") << true << true << 1 << true;
        QTest::newRow("during the programming call, no interaction") << true << false << 1 << false;
        QTest::newRow("before the run") << false << true << 0 << false;
    }

    void sessionEndRequest()
    {
        QFETCH(bool, duringRun);
        QFETCH(bool, allows);
        QFETCH(int, asked);
        QFETCH(bool, cancelled);
        QString error;
        QVERIFY2(m_world.Start(Card("zmely_usb", 0, "11 22", {}, 600), {".:11:22"}, error), qPrintable(error));
        m_world.TickAndGoToUpdatePage({0});
        TSessionManagerDouble manager;
        manager.allows = allows;
        bool deliveredInCall = false;
        const auto request = [&] {
            deliveredInCall =
                SimFixture::Calls(QStringLiteral("DoProgramZentu")).isEmpty() && TMainFormTestAccess::RunActive(Form());
            TMainFormTestAccess::AnswerSessionEnd(Form(), manager);
        };
        if (duringRun) {
            // Fires in the wait for the worker, while the device is programmed.
            QTimer::singleShot(300, &Form(), request);
            Form().ProgramBtnClick();
            QVERIFY2(deliveredInCall, "the request did not come during the programming call");
            QCOMPARE(Form().StatusText->text(), QStringLiteral("Success!"));
        } else {
            request();
        }
        QCOMPARE(manager.asked, asked);
        QCOMPARE(manager.cancelled, cancelled);

        // After the run the same request goes through.
        TSessionManagerDouble after;
        TMainFormTestAccess::AnswerSessionEnd(Form(), after);
        QVERIFY(!after.cancelled);
        QCOMPARE(after.asked, 0);
    }
};

QTEST_MAIN(TstUpdateRunSessionEnd)
#include "tst_update_run_session_end.moc"
