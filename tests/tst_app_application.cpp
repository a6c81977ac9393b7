// The application object: an error that escapes an event handler is shown
// with its text and the program goes on.

#include "app/application.h"
#include "app/main_form.h"
#include "tests/tst_app_fake_libs.h"

#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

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

        QPushButton button(QStringLiteral("Go"));
        int clicks = 0;
        connect(&button, &QPushButton::clicked, this, [&] {
            if (++clicks > 1)
                return;
            if (standardError)
                throw std::runtime_error("The device did not answer");
            throw 42;
        });
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));

        // The release that threw counts as not handled.
        QTest::ignoreMessage(QtWarningMsg, "Mouse event \"MouseRelease\" not accepted by receiving widget");
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(m_shown, QStringList{message});

        // The button and the event loop still work.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 2);
        QTimer::singleShot(0, &button, &QWidget::close);
        QTRY_VERIFY(!button.isVisible());
        QCOMPARE(m_shown.size(), 1);
    }

    void errorDuringARebuildLeavesTheWindowUsable()
    {
        QTemporaryDir dir;
        const QString oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        AppFakeLibs::Reset();
        TMainForm form(AppFakeLibs::Libs());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        AppFakeLibs::channelCount = 1;
        AppFakeLibs::onCall = [](const QString& call) {
            if (call == QLatin1String("busGetChannelData"))
                throw std::runtime_error("Channel data could not be read");
        };
        form.NextBtnClick();
        QTest::ignoreMessage(QtWarningMsg, "Mouse event \"MouseRelease\" not accepted by receiving widget");
        QTest::mouseClick(form.RefreshBtn, Qt::LeftButton);
        QCOMPARE(m_shown, QStringList{QStringLiteral("Channel data could not be read")});
        QVERIFY(form.isVisible());
        QVERIFY(!QApplication::overrideCursor());

        AppFakeLibs::onCall = nullptr;
        QTest::mouseClick(form.RefreshBtn, Qt::LeftButton);
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(form.PageControl->currentWidget(), form.SelectDevicesSheet);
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
