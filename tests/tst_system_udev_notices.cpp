// Device notices from udev, on the window's own libudev monitor fed by
// umockdev (the test runs under umockdev-wrapper): only usb and pci devices
// added, removed, bound or unbound rebuild the list, a burst rebuilds it once
// after the quiet time (which each notice starts again), and nothing rebuilds
// it during an update run. zentuflash's wait for its restarted devices lists
// them at once on a notice, on the window-less monitor.

// GLib's headers use "signals" as a name, which Qt's headers make a keyword.
#include <umockdev.h>

#include "platform/device_notifier.h"
#include "tests/support/notice_wait.h"
#include "tests/support/update_run_world.h"

#include <QElapsedTimer>
#include <QTimer>

#include <vector>

using run_world::Card;

namespace {

// One notice: the testbed device it is about and the action.
struct TNotice {
    QByteArray device; // key into the testbed's devices, see TTestbed
    QByteArray action;
};

} // namespace

Q_DECLARE_METATYPE(QList<TNotice>)

namespace {

// A USB adapter with one interface, a PCI card, a battery and a serial port.
class TTestbed {
public:
    TTestbed() : m_bed(umockdev_testbed_new()) {}
    ~TTestbed() { g_object_unref(m_bed); }
    TTestbed(const TTestbed&) = delete;
    TTestbed& operator=(const TTestbed&) = delete;

    // Adds every device (again, after Clear).
    void AddDevices()
    {
        Add("usb", umockdev_testbed_add_device(m_bed, "usb", "1-1", nullptr, "idVendor", "1a2b", "idProduct", "0001",
                                               nullptr, "DEVTYPE", "usb_device", nullptr));
        Add("usb interface",
            umockdev_testbed_add_device(m_bed, "usb", "1-1:1.0", Path("usb").constData(), "bInterfaceNumber", "00",
                                        nullptr, "DEVTYPE", "usb_interface", nullptr));
        Add("tty", umockdev_testbed_add_device(m_bed, "tty", "ttyACM0", Path("usb interface").constData(), nullptr,
                                               "DEVNAME", "/dev/ttyACM0", nullptr));
        Add("pci", umockdev_testbed_add_device(m_bed, "pci", "0000:03:00.0", nullptr, "vendor", "0x1a2b", nullptr,
                                               "PCI_ID", "1A2B:0002", nullptr));
        Add("battery", umockdev_testbed_add_device(m_bed, "power_supply", "BAT0", nullptr, "type", "Battery",
                                                   "capacity", "80", nullptr, "POWER_SUPPLY_ONLINE", "1", nullptr));
    }

    void Clear()
    {
        umockdev_testbed_clear(m_bed);
        m_paths.clear();
    }

    void Send(const TNotice& notice) { umockdev_testbed_uevent(m_bed, Path(notice.device).constData(), notice.action); }

private:
    void Add(const QByteArray& key, gchar* path)
    {
        m_paths.emplace_back(key, QByteArray(path));
        g_free(path);
    }

    QByteArray Path(const QByteArray& key) const
    {
        for (const auto& [name, path] : m_paths) {
            if (name == key)
                return path;
        }
        qFatal("no testbed device %s", key.constData());
    }

    UMockdevTestbed* m_bed;
    std::vector<std::pair<QByteArray, QByteArray>> m_paths;
};

// A second device shows up while the file "plugged" exists.
QString PlugScenario(const QString& trigger, int programMs)
{
    return QStringLiteral("[world]\nsecond_when_file = %1\n").arg(trigger) +
           Card("zmely_usb", 0, "11 22", {}, programMs) +
           QStringLiteral("[second card]\ndriver = zmely_usb\ncard_number = 0\n"
                          "[second card]\nname = Plugged-in device\ndriver = zmell_usb\ncard_number = 1\n");
}

// A rebuild starts by unloading the CAN library.
qsizetype Rebuilds()
{
    return SimFixture::Calls(QStringLiteral("busUnloadLibrary")).size();
}

// Long enough that a rebuild still to come after the quiet time would have come.
void WaitPastTheQuietTime()
{
    QTest::qWait(3 * platform::kDeviceQuietTimeMs);
}

} // namespace

class TstSystemUdevNotices : public QObject {
    Q_OBJECT
    run_world::TWorld m_world;
    std::unique_ptr<TTestbed> m_bed;
    QTemporaryDir m_triggerDir;

    TMainForm& Form() { return *m_world.form; }
    QString Trigger() const { return m_triggerDir.filePath(QStringLiteral("plugged")); }

    // The window on one device (a second one while "plugged" exists), its
    // list built; the trace starts empty.
    bool StartWorld(int programMs, QString& error)
    {
        if (!m_world.Start(PlugScenario(Trigger(), programMs), {".:11:22"}, error))
            return false;
        SimFixture::ClearTrace();
        return true;
    }

    // The notices one after the other, each read by the window before the
    // next, gapMs apart; the longest gap there was.
    qint64 Send(const QList<TNotice>& notices, int gapMs = 0)
    {
        QElapsedTimer sinceLast;
        qint64 longestGap = 0;
        for (const TNotice& notice : notices) {
            if (sinceLast.isValid()) {
                QTest::qWait(gapMs);
                longestGap = std::max(longestGap, sinceLast.elapsed());
            }
            m_bed->Send(notice);
            QCoreApplication::processEvents();
            sinceLast.start();
        }
        return longestGap;
    }

private slots:
    void initTestCase()
    {
        // The monitor must be opened after the testbed: umockdev routes its socket.
        m_bed = std::make_unique<TTestbed>();
        QVERIFY2(umockdev_in_mock_environment(), "run this test under umockdev-wrapper");
    }

    void init()
    {
        m_bed->AddDevices();
        QFile::remove(Trigger());
    }

    void cleanup()
    {
        m_world.Stop();
        m_bed->Clear();
    }

    // What a machine sends, and how many rebuilds it gives.
    void notices_data()
    {
        QTest::addColumn<QList<TNotice>>("notices");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<int>("rebuilds");
        const int together = 0;

        QTest::newRow("usb add") << QList<TNotice>{{"usb", "add"}} << together << 1;
        QTest::newRow("usb remove") << QList<TNotice>{{"usb", "remove"}} << together << 1;
        QTest::newRow("usb interface unbind") << QList<TNotice>{{"usb interface", "unbind"}} << together << 1;
        QTest::newRow("pci bind") << QList<TNotice>{{"pci", "bind"}} << together << 1;
        // One plug: the device, its interface, the drivers, the serial port of the
        // interface, and the kernel's second thoughts.
        QTest::newRow("ten notices of one plug") << QList<TNotice>{{"usb", "add"},
                                                                   {"usb interface", "add"},
                                                                   {"tty", "add"},
                                                                   {"usb interface", "bind"},
                                                                   {"usb", "bind"},
                                                                   {"usb", "change"},
                                                                   {"tty", "change"},
                                                                   {"usb interface", "unbind"},
                                                                   {"usb interface", "bind"},
                                                                   {"usb", "change"}}
                                                 << together << 1;
        // A plug whose notices come spread out: each one starts the quiet time again.
        QTest::newRow("four notices, each half the quiet time apart")
            << QList<TNotice>{{"usb", "add"}, {"usb interface", "add"}, {"usb interface", "bind"}, {"usb", "bind"}}
            << platform::kDeviceQuietTimeMs / 2 << 1;
        QTest::newRow("battery change") << QList<TNotice>{{"battery", "change"}} << together << 0;
        QTest::newRow("battery add") << QList<TNotice>{{"battery", "add"}} << together << 0;
        QTest::newRow("usb change") << QList<TNotice>{{"usb", "change"}} << together << 0;
        QTest::newRow("serial port add") << QList<TNotice>{{"tty", "add"}} << together << 0;
        QTest::newRow("a minute of battery changes")
            << QList<TNotice>(10, TNotice{"battery", "change"}) << together << 0;
    }

    void notices()
    {
        QFETCH(QList<TNotice>, notices);
        QFETCH(int, gapMs);
        QFETCH(int, rebuilds);
        QString error;
        QVERIFY2(StartWorld(40, error), qPrintable(error));

        const qint64 longestGap = Send(notices, gapMs);
        // A machine too busy to keep the gaps well inside the quiet time cannot tell.
        if (gapMs > 0 && longestGap > platform::kDeviceQuietTimeMs * 4 / 5)
            QSKIP(qPrintable(QStringLiteral("two notices came %1 ms apart").arg(longestGap)));

        if (rebuilds > 0)
            QTRY_COMPARE(Rebuilds(), rebuilds);
        WaitPastTheQuietTime();
        QCOMPARE(Rebuilds(), rebuilds);
        // The monitor still hears a plug after what it left out.
        Send({{"usb", "add"}});
        QTRY_COMPARE(Rebuilds(), rebuilds + 1);
    }

    // Plugged in and out again, some time apart: each shows in the list.
    void plugAndUnplug_followTheDevices()
    {
        QString error;
        QVERIFY2(StartWorld(40, error), qPrintable(error));
        QCOMPARE(Form().ListView->topLevelItemCount(), 1);
        QFile(Trigger()).open(QIODevice::WriteOnly);
        Send({{"usb", "add"}, {"usb interface", "add"}, {"usb interface", "bind"}});
        QTRY_COMPARE(Form().ListView->topLevelItemCount(), 2);
        QCOMPARE(Form().ListView->topLevelItem(1)->text(0), QStringLiteral("Plugged-in device"));
        QCOMPARE(Rebuilds(), 1);

        QFile::remove(Trigger());
        Send({{"usb interface", "unbind"}, {"usb interface", "remove"}, {"usb", "remove"}});
        QTRY_COMPARE(Form().ListView->topLevelItemCount(), 1);
        WaitPastTheQuietTime();
        QCOMPARE(Rebuilds(), 2);
    }

    // The user's ticks survive a battery that reports its charge.
    void batteryChange_keepsTheTicks()
    {
        QString error;
        QVERIFY2(StartWorld(40, error), qPrintable(error));
        DeviceRow::SetChecked(m_world.Row(0), true);
        Send({{"battery", "change"}});
        WaitPastTheQuietTime();
        QVERIFY(DeviceRow::IsChecked(m_world.Row(0)));
    }

    // Notices while a device is programmed rebuild nothing until the run is
    // over; the run's own closing rebuild is the only one.
    void noticesDuringARun_rebuildNothing()
    {
        QString error;
        QVERIFY2(StartWorld(6 * platform::kDeviceQuietTimeMs, error), qPrintable(error));
        m_world.TickAndGoToUpdatePage({0});
        qsizetype rebuildsAtTheEndOfProgramming = -1;
        QTimer::singleShot(0, &Form(), [&] {
            Send({{"usb", "add"}, {"usb interface", "add"}, {"usb", "bind"}});
            // Well past the quiet time, while the device is still being programmed.
            QTest::qWait(3 * platform::kDeviceQuietTimeMs);
            rebuildsAtTheEndOfProgramming = Rebuilds();
        });

        Form().ProgramBtnClick();

        QCOMPARE(Form().StatusText->text(), QStringLiteral("Success!"));
        QCOMPARE(rebuildsAtTheEndOfProgramming, 0);
        // The closing rebuild is the only one, after the restart.
        QStringList functions;
        for (const TSimCall& call : SimFixture::Trace())
            functions << call.function;
        QCOMPARE(functions.count(QStringLiteral("busUnloadLibrary")), 1);
        QVERIFY(functions.indexOf(QStringLiteral("busUnloadLibrary")) >
                functions.indexOf(QStringLiteral("cleanup_and_reset_zentu")));
        WaitPastTheQuietTime();
        QCOMPARE(Rebuilds(), 1);
    }

    // A device back from its restart is listed at once on its notice: with a
    // poll longer than the deadline, the wait ends only through the notice.
    void confirmWait_listsAtOnceOnANotice()
    {
        const notice_wait::TResult result = notice_wait::RunWokenBy([this] {
            Send({{"usb", "add"}, {"usb interface", "add"}, {"usb", "bind"}});
        });
        if (result.TooBusy())
            QSKIP("a machine this busy made the first listing after the device was back");
        QVERIFY2(result.Fault().isEmpty(), qPrintable(result.Fault()));
    }
};

QTEST_MAIN(TstSystemUdevNotices)
#include "tst_system_udev_notices.moc"
