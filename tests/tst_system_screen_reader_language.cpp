// The real program in the user's language, as a screen reader meets it: the
// language comes from the environment a session gives it (LANGUAGE before
// LANG, or LANG alone), and the buttons, the captions and the status the
// reader reads on the accessibility bus are the translated ones, through a
// whole run on the simulator.

// libatspi first: GLib's headers use names that Qt defines as macros.
#include "tst_system_screen_reader_atspi.h"

#include "tests/support/session_bus.h"
#include "tests/support/test_support.h"
#include "tests/support/update_run_world.h"
#include "tests/support/virtual_display.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The card's identity 11 22 is the pair named in the package that initTestCase writes, ".:11:22".
const char kScenario[] = R"(
[card]
name = Quorin USB/2 Talvex
driver = zmely_usb
card_number = 3
serial = 123456
firmware = 3.5.1234
identity = 11 22
program_ms = 200
program_blocks = 2
)";

// The names a reader gets: a button's caption without its mnemonic mark.
struct TNames {
    // The data rows fill these by position, and all are of one type, so a changed order still
    // compiles but checks the wrong captions.
    QString next, selectAll, start, close, caption, log, progress, ready, success;
};

} // namespace

// Lets QTest::addColumn and QFETCH carry the struct; the macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(TNames)

class TstSystemScreenReaderLanguage : public QObject {
    Q_OBJECT
    TVirtualDisplay m_screen;
    // Started with the display's environment and declared after it, so it is destroyed before the
    // display.
    TSessionBus m_bus;
    QTemporaryDir m_folder;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_screen.Start(error), qPrintable(error));
        QVERIFY2(m_bus.Start(m_screen.Environment(), error), qPrintable(error));
        // libatspi runs inside this process, so the process itself needs the private bus and
        // display in its environment before atspi_init.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.Address().toLatin1());
        qputenv("DISPLAY", m_screen.Name().toLatin1());
        // An inherited address would lead libatspi to the outer session's accessibility bus
        // instead of the one belonging to the private session bus.
        qunsetenv("AT_SPI_BUS_ADDRESS");
        QCOMPARE(atspi_init(), 0);
        QVERIFY(m_folder.isValid());
        QVERIFY(run_world::WritePackage(m_folder.path(), QStringLiteral(".:11:22")));
        QFile scenario(m_folder.filePath(QStringLiteral("scenario.txt")));
        // The text reaches the disk when the QFile closes at the end of this function, before a
        // wizard is started.
        QVERIFY(scenario.open(QIODevice::WriteOnly) && scenario.write(kScenario) > 0);
    }

    void cleanupTestCase() { atspi_exit(); }

    void wizardSpeaksTheSessionsLanguage_data()
    {
        QTest::addColumn<QStringList>("environment"); // NAME=value; an empty value unsets
        QTest::addColumn<TNames>("names");
        // LC_ALL and LC_MESSAGES rank above LANG, so each row unsets them to keep the developer's
        // own settings out.
        QTest::newRow("LANGUAGE=de") << QStringList{"LANGUAGE=de", "LANG=en_US.UTF-8", "LC_ALL=", "LC_MESSAGES="}
                                     << TNames{
                                            "Weiter >>",   "Alle wählen", "Starten",     "Schließen",
                                            "Status:",     "Protokoll",   "Fortschritt", "Bereit zum Programmieren...",
                                            "Erfolgreich!"};
        QTest::newRow("LANG=ja_JP.UTF-8")
            << QStringList{"LANG=ja_JP.UTF-8", "LANGUAGE=", "LC_ALL=", "LC_MESSAGES="}
            << TNames{QString::fromUtf8("次へ(N) >>"),   QString::fromUtf8("全選択(A)"),
                      QString::fromUtf8("更新開始(S)"),  QString::fromUtf8("閉じる"),
                      QString::fromUtf8("状態:"),        QString::fromUtf8("ログ"),
                      QString::fromUtf8("進行状況"),     QString::fromUtf8("書き込みの準備ができました..."),
                      QString::fromUtf8("成功しました!")};
        // By gettext's convention the C locale switches LANGUAGE off, so the English names are
        // expected despite de.
        QTest::newRow("LANGUAGE=de in the C locale")
            << QStringList{"LANGUAGE=de", "LANG=C", "LC_ALL=", "LC_MESSAGES="}
            << TNames{"Next >>", "Select All", "Start Upgrade", "Close",
                      "Status:", "Log",        "Progress",      "Ready to start programming...",
                      "Success!"};
    }

    void wizardSpeaksTheSessionsLanguage()
    {
        QFETCH(QStringList, environment);
        QFETCH(TNames, names);
        QProcessEnvironment variables = m_screen.Environment();
        variables.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.Address());
        // Qt otherwise exposes its widgets only once the session reports that assistive technology
        // is enabled.
        variables.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        variables.insert(QStringLiteral("ZELSIM_SCENARIO"), m_folder.filePath(QStringLiteral("scenario.txt")));
        for (const QString& variable : environment) {
            // Everything after the first "=" is the value: "LANG=C" sets LANG to "C", while
            // "LC_ALL=" yields an empty value and removes LC_ALL.
            const QString value = variable.section('=', 1);
            if (value.isEmpty())
                variables.remove(variable.section('=', 0, 0));
            else
                variables.insert(variable.section('=', 0, 0), value);
        }
        QProcess gui;
        // A failed QVERIFY returns from the function at once; the guard still stops the program,
        // and does so before gui is destroyed.
        const auto stopGui = qScopeGuard([&] { StopProcess(gui); });
        gui.setProcessEnvironment(variables);
        gui.setWorkingDirectory(m_folder.path());
        gui.setProcessChannelMode(QProcess::ForwardedChannels);
        gui.start(TestBinaryDir() + QStringLiteral("/zentuflash_gui"), {});
        QVERIFY2(gui.waitForStarted(5000), qPrintable(gui.errorString()));

        const TAccessible app = FindApplication(gui, names.next);
        QVERIFY2(app, qPrintable(QStringLiteral("no button \"%1\" on the accessibility bus").arg(names.next)));
        // Without this libatspi may answer from its cache, and the waits below could keep reading
        // an old name or state.
        atspi_accessible_set_cache_mask(app.get(), ATSPI_CACHE_NONE);
        // Objects of later pages are already in the tree, so all are looked up once here; whether
        // one is on screen is asked separately, through its state.
        const TAccessible next = Find(app.get(), ATSPI_ROLE_PUSH_BUTTON, names.next);
        const TAccessible selectAll = Find(app.get(), ATSPI_ROLE_PUSH_BUTTON, names.selectAll);
        const TAccessible start = Find(app.get(), ATSPI_ROLE_PUSH_BUTTON, names.start);
        const TAccessible close = Find(app.get(), ATSPI_ROLE_PUSH_BUTTON, names.close);
        const TAccessible caption = Find(app.get(), ATSPI_ROLE_LABEL, names.caption);
        QVERIFY2(selectAll && start && close && caption, "a button or the status's caption has another name");
        QVERIFY(Find(app.get(), ATSPI_ROLE_TEXT, names.log));
        QVERIFY(Find(app.get(), ATSPI_ROLE_PROGRESS_BAR, names.progress));
        // The status's own name changes during the run, so it is reached through its caption,
        // whose name stays fixed.
        const TAccessible status = Related(caption.get(), ATSPI_RELATION_LABEL_FOR);
        QVERIFY(status);

        QVERIFY(Press(next.get()));
        // The press returns without proof that the page has changed; Select All showing is that
        // proof.
        QVERIFY(WaitUntil([&] { return HasState(selectAll.get(), ATSPI_STATE_SHOWING); }));
        QVERIFY(Press(selectAll.get()));
        // Next has to become usable again after the selection before it is pressed a second time.
        QVERIFY(WaitUntil([&] { return HasState(next.get(), ATSPI_STATE_SENSITIVE); }));
        QVERIFY(Press(next.get()));
        const auto statusName = [&] { return Name(status.get()); };
        // ReadUntilIs returns the last text read, so after a timeout QCOMPARE prints what the
        // reader got instead of the wanted status.
        QCOMPARE(ReadUntilIs(statusName, names.ready), names.ready);
        QVERIFY(Press(start.get()));
        QCOMPARE(ReadUntilIs(statusName, names.success), names.success);
        QVERIFY(Press(close.get()));
        QVERIFY2(gui.waitForFinished(15000), "the program did not end after its Close button");
        QCOMPARE(gui.exitCode(), 0);
    }
};

// The test needs no QApplication, since the only widgets are those of the separate program.
QTEST_GUILESS_MAIN(TstSystemScreenReaderLanguage)
#include "tst_system_screen_reader_language.moc"
