// The whole wizard by keys alone, the program itself on the windows platform
// (under Wine on a virtual X display): Enter (Next), Ctrl+A (every device
// ticked), Enter (Next), Alt+S (Start Upgrade), the run to its end, Enter
// (Close, the default and focused button after a successful run). The
// simulator's trace shows both devices programmed, and the program ends with
// exit code 0 only at the last Enter. The keys go in as the keyboard sends
// them (SendInput), to the wizard brought to the foreground.

#include "tests/support/test_support.h"
#include "tests/support/update_run_world.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

#include <windows.h>

namespace {

const QString kTitle = QStringLiteral("Quorin Firmware update");

struct TSearch {
    DWORD processId;
    HWND found;
};

// The wizard's visible top-level window, polled for up to 30 s while it runs.
HWND WaitForWizard(const QProcess& process)
{
    TSearch search{DWORD(process.processId()), nullptr};
    for (int i = 0; i < 300 && search.found == nullptr && process.state() == QProcess::Running; ++i) {
        QTest::qWait(100);
        EnumWindows(
            [](HWND window, LPARAM context) -> BOOL {
                auto* s = reinterpret_cast<TSearch*>(context);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                wchar_t title[128] = {};
                GetWindowTextW(window, title, int(std::size(title)));
                if (owner == s->processId && IsWindowVisible(window) && QString::fromWCharArray(title) == kTitle)
                    s->found = window;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
    }
    return search.found;
}

// The keys pressed in order and let go in reverse, as one chord.
void PressKeys(HWND window, std::initializer_list<WORD> keys)
{
    SetForegroundWindow(window);
    QTest::qWait(200);
    std::vector<INPUT> inputs;
    for (const WORD key : keys) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        inputs.push_back(input);
    }
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = *key;
        input.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(input);
    }
    SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
    QTest::qWait(800); // an access key clicks its button a moment later; Wine is slow
}

} // namespace

class TstWinKeyboardWizard : public QObject {
    Q_OBJECT
    QTemporaryDir m_workDir;

    QString TraceFile() const { return m_workDir.filePath(QStringLiteral("calls.trace")); }

    // The trace's calls without their time and thread.
    QStringList Trace() const
    {
        QFile trace(TraceFile());
        if (!trace.open(QIODevice::ReadOnly))
            return {};
        QStringList calls;
        for (const QString& line : QString::fromUtf8(trace.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            calls << line.section(QLatin1Char(' '), 2).trimmed();
        return calls;
    }

    // The run is over once the list is rebuilt after the last restart.
    bool RunEnded() const
    {
        const QStringList calls = Trace();
        int lastRestart = -1;
        for (int i = 0; i < calls.size(); ++i) {
            if (calls[i].startsWith(QLatin1String("cleanup_and_reset_zentu(")))
                lastRestart = i;
        }
        for (int i = lastRestart + 1; lastRestart >= 0 && i < calls.size(); ++i) {
            if (calls[i].startsWith(QLatin1String("busUnloadLibrary(")))
                return true;
        }
        return false;
    }

private slots:
    void wholeWizardByKeysAlone()
    {
        QVERIFY(m_workDir.isValid());
        const QString scenario = m_workDir.filePath(QStringLiteral("scenario.txt"));
        QFile scenarioFile(scenario);
        QVERIFY(scenarioFile.open(QIODevice::WriteOnly));
        scenarioFile.write((run_world::Card(QStringLiteral("zmely_usb"), 0, QStringLiteral("11 22"), {}, 300) +
                            run_world::Card(QStringLiteral("zmely_usb"), 1, QStringLiteral("11 22"), {}, 300))
                               .toUtf8());
        scenarioFile.close();
        const QString folder = m_workDir.filePath(QStringLiteral("packages"));
        QVERIFY(run_world::WritePackage(folder, QStringLiteral(".:11:22")));

        QProcess gui;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("windows"));
        // A lock of this test's own: a wizard the developer has open does not count.
        env.insert(QStringLiteral("ZENTUFLASH_INSTANCE_LOCK"),
                   QStringLiteral("zentuflash-tst_win_keyboard_wizard-%1").arg(QCoreApplication::applicationPid()));
        env.insert(QStringLiteral("ZELSIM_SCENARIO"), QDir::toNativeSeparators(scenario));
        env.insert(QStringLiteral("ZELSIM_TRACE_FILE"), QDir::toNativeSeparators(TraceFile()));
        gui.setProcessEnvironment(env);
        gui.setWorkingDirectory(m_workDir.path());
        gui.start(TestBinaryDir() + QStringLiteral("/zentuflash_gui.exe"), {QDir::toNativeSeparators(folder)});
        QVERIFY(gui.waitForStarted(10000));
        const auto stop = qScopeGuard([&] {
            if (gui.state() != QProcess::NotRunning) {
                gui.kill();
                gui.waitForFinished(10000);
            }
        });
        const HWND window = WaitForWizard(gui);
        QVERIFY2(window != nullptr, gui.readAllStandardError().right(4000).constData());

        const QList<std::pair<const char*, std::initializer_list<WORD>>> keys = {
            {"Enter", {VK_RETURN}}, {"Ctrl+A", {VK_CONTROL, 'A'}}, {"Enter", {VK_RETURN}}};
        for (const auto& [name, chord] : keys) {
            PressKeys(window, chord);
            QVERIFY2(gui.state() == QProcess::Running,
                     qPrintable(QStringLiteral("the wizard ended at %1, exit code %2").arg(name).arg(gui.exitCode())));
        }
        PressKeys(window, {VK_MENU, 'S'});
        for (int i = 0; i < 600 && !RunEnded() && gui.state() == QProcess::Running; ++i)
            QTest::qWait(100);
        if (!RunEnded()) {
            for (const QString& call : Trace())
                qInfo().noquote() << call;
        }
        QVERIFY2(RunEnded(), "the run did not end; the library calls are above");
        QCOMPARE(gui.state(), QProcess::Running);

        const QRegularExpression programmed(QStringLiteral("^DoProgramZentu\\(.*?(\\d+)\\) = 0 "));
        QStringList cards;
        for (const QString& call : Trace()) {
            const QRegularExpressionMatch match = programmed.match(call);
            if (match.hasMatch())
                cards << match.captured(1);
        }
        QCOMPARE(cards, QStringList({QStringLiteral("0"), QStringLiteral("1")}));

        PressKeys(window, {VK_RETURN});
        QVERIFY2(gui.state() == QProcess::NotRunning || gui.waitForFinished(20000),
                 "Enter after the run did not close the wizard");
        QCOMPARE(gui.exitStatus(), QProcess::NormalExit);
        QCOMPARE(gui.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TstWinKeyboardWizard)
#include "tst_win_keyboard_wizard.moc"
