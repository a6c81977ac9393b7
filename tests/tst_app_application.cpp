// The application object: an error that escapes an event handler is shown
// with its text and the program goes on.
//
// The errors are raised in handlers of plain events: an exception that
// unwinds through Qt's widget code (a mouse click, a signal) leaves some of
// Qt's own allocations behind, which the leak checker would report.

#include "app/application.h"
#include "app/main_form.h"
#include "tests/support/fake_bus.h"

#include <QDir>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <stdexcept>

namespace {

// Runs its work as the handler of a plain event.
class TEventHandler : public QObject {
public:
    explicit TEventHandler(std::function<void()> work) : m_work(std::move(work)) {}

    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        m_work();
        return true;
    }

private:
    std::function<void()> m_work;
};

// Delivers a plain event to the handler the way the event loop does; true when it was handled.
bool Deliver(TEventHandler& handler)
{
    QEvent event(QEvent::User);
    return QCoreApplication::sendEvent(&handler, &event);
}

} // namespace

class TestAppApplication : public QObject {
    Q_OBJECT

private:
    QStringList m_shown;

private slots:
    void init()
    {
        m_shown.clear();
        TApplication::SetUncaughtErrorHandler([this](const QString& message) { m_shown.append(message); });
    }

    void cleanup() { TApplication::SetUncaughtErrorHandler(nullptr); }

    void errorInAHandlerIsShownAndTheProgramGoesOn_data()
    {
        QTest::addColumn<bool>("standardError");
        QTest::addColumn<QString>("message");

        QTest::newRow("standard error") << true << QStringLiteral("The device did not answer");
        QTest::newRow("anything else") << false << QStringLiteral("An unknown error occurred.");
    }

    void errorInAHandlerIsShownAndTheProgramGoesOn()
    {
        QFETCH(bool, standardError);
        QFETCH(QString, message);

        int runs = 0;
        TEventHandler handler([&] {
            if (++runs > 1)
                return;
            if (standardError)
                throw std::runtime_error("The device did not answer");
            throw 42;
        });

        QVERIFY(!Deliver(handler));
        QCOMPARE(m_shown, QStringList{message});

        // Later events are handled as always, also through the event loop.
        QVERIFY(Deliver(handler));
        QCoreApplication::postEvent(&handler, new QEvent(QEvent::User));
        QTRY_COMPARE(runs, 3);
        QCOMPARE(m_shown.size(), 1);
    }

    void errorDuringARebuildLeavesTheWindowUsable()
    {
        QTemporaryDir dir;
        const QString oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        FakeBus::Reset();
        TMainForm form(FakeBus::Libs());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.NextBtnClick();

        FakeBus::channels = {FakeBus::SilentChannel()};
        FakeBus::onCall = [](const QString& call) {
            if (call.startsWith(QLatin1String("busGetChannelData")))
                throw std::runtime_error("Channel data could not be read");
        };
        TEventHandler refresh([&form] { form.RefreshBtnClick(); });
        QVERIFY(!Deliver(refresh));
        QCOMPARE(m_shown, QStringList{QStringLiteral("Channel data could not be read")});
        QVERIFY(form.isVisible());
        QVERIFY(!QApplication::overrideCursor());

        FakeBus::onCall = nullptr;
        QTest::mouseClick(form.RefreshBtn, Qt::LeftButton);
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(form.PageControl->currentWidget(), form.SelectDevicesSheet);
        QTest::mouseClick(form.NextBtn, Qt::LeftButton);
        QCOMPARE(form.PageControl->currentWidget(), form.SelectDevicesSheet); // nothing ticked
        QTest::mouseClick(form.CloseBtn, Qt::LeftButton);
        QVERIFY(!form.isVisible());
        QDir::setCurrent(oldDir);
    }
};

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    TestAppApplication test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app_application.moc"
