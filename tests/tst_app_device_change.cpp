// Devices plugged in while the wizard runs, on the simulated libraries: every
// device-change notice rebuilds the list, whichever page shows, except during
// an update run; the notice's result is always 1.

#include "app/main_form.h"
#include "tests/support/main_form_access.h"
#include "tests/support/plug_world.h"
#include "tests/support/sim_fixture.h"

#include <QDir>
#include <QFile>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

using Access = TMainFormTestAccess;

// Reduces a trace to the function names in call order, so that a test can compare the sequence
// without its arguments.
QStringList Functions(const QList<TSimCall>& calls)
{
    QStringList names;
    for (const TSimCall& call : calls)
        names.append(call.function);
    return names;
}

} // namespace

// Each test row gets a new form on freshly reset libraries. The plugged-in device hangs on a
// trigger file: init removes it before the form is built, PlugIn creates it, and the next list
// rebuild finds a second row.
class TestAppDeviceChange : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_oldDir;
    std::unique_ptr<TMainForm> m_form;

    QString Trigger() const { return m_dir.filePath(QStringLiteral("plugged")); }
    // A failed QVERIFY in here returns from PlugIn only: the row is marked as failed, but the
    // calling test runs on.
    void PlugIn()
    {
        QFile file(Trigger());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private slots:
    void initTestCase()
    {
        m_oldDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }

    void cleanupTestCase() { QDir::setCurrent(m_oldDir); }

    void init()
    {
        // An earlier row may have left the trigger behind; with it in place the list would not
        // start with the single row checked below.
        QFile::remove(Trigger());
        QVERIFY2(SimFixture::Reset(PlugWorld(Trigger())), qPrintable(SimFixture::LastError()));
        m_form = std::make_unique<TMainForm>(SimFixture::Libs());
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QCOMPARE(m_form->ListView->topLevelItemCount(), 1);
    }

    void cleanup() { m_form.reset(); }

    void startBuildsTheListThenInitialisesOnceMore()
    {
        const QStringList functions = Functions(SimFixture::Trace());
        // Three opening calls plus a separate closing one; the check also keeps last() from being
        // called on an empty list.
        QVERIFY(functions.size() >= 4);
        QCOMPARE(functions.mid(0, 3),
                 (QStringList{QStringLiteral("busUnloadLibrary"), QStringLiteral("busInitializeLibrary"),
                              QStringLiteral("busGetNumberOfChannels")}));
        QCOMPARE(functions.last(), QStringLiteral("busInitializeLibrary"));
        QCOMPARE(functions.count(QStringLiteral("busInitializeLibrary")), 2);
    }

    void deviceChange_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("duringRun");

        for (int page = 0; page < 3; ++page) {
            QTest::addRow("page %d", page) << page << false;
            QTest::addRow("page %d during a run", page) << page << true;
        }
    }

    void deviceChange()
    {
        QFETCH(int, page);
        QFETCH(bool, duringRun);

        m_form->PageControl->setCurrentIndex(page);
        // Sets the flag directly, so the row needs no real update run.
        Access::DoNotUpdateList(*m_form) = duringRun;
        PlugIn();
        // Drops the calls made while the form was built, so that an empty trace below means the
        // notice itself called nothing.
        SimFixture::ClearTrace();

        QCOMPARE(m_form->WMDeviceChange(), 1L);

        QCOMPARE(m_form->PageControl->currentIndex(), page);
        if (duringRun) {
            QVERIFY(SimFixture::Trace().isEmpty());
            QCOMPARE(m_form->ListView->topLevelItemCount(), 1);
            // The run's end clears the flag; the next notice shows the new device.
            Access::DoNotUpdateList(*m_form) = false;
            QCOMPARE(m_form->WMDeviceChange(), 1L);
        }
        // Both kinds of row end here: a notice ignored during a run loses no device, because the
        // next one rebuilds the whole list.
        QCOMPARE(m_form->ListView->topLevelItemCount(), 2);
        QCOMPARE(m_form->ListView->topLevelItem(1)->text(0), QStringLiteral("Plugged-in device"));
    }
};

QTEST_MAIN(TestAppDeviceChange)
#include "tst_app_device_change.moc"
