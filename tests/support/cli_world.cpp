/*
 * Runs programs as child processes in a temporary folder that is their working directory and holds
 * the scenario, the packages, the traces and the run records. Prepare fills the folder first; Run
 * and Start then launch a process with the variables of Environment, which point it at those
 * files. Run blocks and hands back the collected output, while Start keeps the process in
 * m_started until the destructor kills it. TraceCalls afterwards reads from the folder what a
 * process traced.
 */
#include "tests/support/cli_world.h"

#include "platform/instance_lock.h"
#include "tests/support/test_support.h"
#include "tests/support/update_run_world.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <atomic>

namespace {

const QString kScenarioFile = QStringLiteral("scenario.txt");

#if defined(Q_OS_WIN)
const QString kExe = QStringLiteral(".exe");
#else
const QString kExe;
#endif

} // namespace

QStringList TCliResult::OutLines() const
{
    // "a\nb\n" splits into "a", "b" and "", and the last goes. Empty output splits into one empty
    // string, so it gives no lines at all. Only one is dropped: "a\n\n" keeps its blank second
    // line.
    QStringList lines = QString::fromLocal8Bit(out).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

TCliWorld::TCliWorld()
{
    // Shared by the worlds of this test process, so that their lock names differ; the process id
    // keeps apart test programs running side by side. The first world of process 4321 ends in
    // "-4321-0", the second in "-4321-1".
    static std::atomic<int> worlds{0};
    m_lockName =
        QStringLiteral("zentuflash-cli-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(worlds.fetch_add(1));
}

TCliWorld::~TCliWorld()
{
    // This body runs before the members are destroyed, so the processes are stopped while m_dir
    // still exists, and its removal doesn't meet files they hold open.
    for (const auto& process : m_started) {
        process->kill();
        process->waitForFinished(5000);
    }
}

QString TCliWorld::CliProgram()
{
    return TestBinaryDir() + QStringLiteral("/zentuflash") + kExe;
}

QString TCliWorld::WizardProgram()
{
    return TestBinaryDir() + QStringLiteral("/zentuflash_gui") + kExe;
}

bool TCliWorld::Prepare(const QString& scenario, const QStringList& packages, QString& error)
{
    QFile file(m_dir.filePath(kScenarioFile));
    if (!file.open(QIODevice::WriteOnly) || file.write(scenario.toUtf8()) < 0) {
        error = QStringLiteral("cannot write the scenario");
        return false;
    }
    for (const QString& package : packages) {
        if (!run_world::WritePackage(m_dir.path(), package)) {
            error = QStringLiteral("cannot write package ") + package;
            return false;
        }
    }
    return true;
}

QProcessEnvironment TCliWorld::Environment(const QString& trace) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The same path that Prepare writes, so Prepare has to come before a program reads it.
    env.insert(QStringLiteral("ZELSIM_SCENARIO"), m_dir.filePath(kScenarioFile));
    env.insert(QStringLiteral("ZELSIM_TRACE_FILE"), m_dir.filePath(trace));
    env.insert(QString::fromLatin1(platform::kInstanceLockVariable), m_lockName);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A state file of a scenario (the demo's) lies in the world's folder.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    // Run records and history of this world's runs alone.
    env.insert(QStringLiteral("XDG_STATE_HOME"), m_dir.filePath(QStringLiteral("state")));
    // Wine sets it from its prefix for a program started from Linux only; a
    // child of a Windows program inherits it.
    env.insert(QStringLiteral("LOCALAPPDATA"), QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("state"))));
    // An override can replace a variable, also by an empty value, but can't take one out.
    for (const QString& name : overrides.keys())
        env.insert(name, overrides.value(name));
    return env;
}

QString TCliWorld::RunsFolder() const
{
#ifdef Q_OS_WIN
    // Has to follow the state folder set in Environment: LOCALAPPDATA here, XDG_STATE_HOME in the
    // other branch. An override of those variables isn't followed.
    return m_dir.filePath(QStringLiteral("state/Quorin/zentuflash/runs"));
#else
    return m_dir.filePath(QStringLiteral("state/zentuflash/runs"));
#endif
}

TCliResult TCliWorld::Run(const QStringList& arguments, const QString& program, int timeoutMs,
                          const TPrepareFn& prepare)
{
    QProcess process;
    process.setProcessEnvironment(Environment());
    process.setWorkingDirectory(m_dir.path());
    // Called after the environment and folder are set, so that prepare can change them too.
    if (prepare)
        prepare(process);
    process.start(program, arguments);
    TCliResult result;
    // False for a program that didn't start, ran out of time or crashed; exitCode means something
    // only when this is true.
    result.finished = process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit;
    if (!result.finished)
        StopProcess(process);
    result.exitCode = process.exitCode();
    // Read after a timeout or a crash as well, so the result still holds what the program had
    // written by then.
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
#if defined(Q_OS_WIN)
    // The C runtime writes a line feed as CR LF in text mode, as Windows programs do.
    result.out.replace("\r\n", "\n");
    result.err.replace("\r\n", "\n");
#endif
    return result;
}

QProcess& TCliWorld::Start(const QStringList& arguments, const QString& program, const QString& trace,
                           const TPrepareFn& prepare)
{
    // On the heap, so the reference returned stays valid when m_started grows, until the world
    // ends.
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(Environment(trace));
    process->setWorkingDirectory(m_dir.path());
    if (prepare)
        prepare(*process);
    process->start(program, arguments);
    // A failed start isn't reported here: the process returned is then in the state NotRunning.
    process->waitForStarted(10000);
    m_started.push_back(std::move(process));
    return *m_started.back();
}

bool TCliWorld::WaitForOutput(QProcess& process, const QByteArray& text, QByteArray& out, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The whole of out is searched, so text split over two reads is found, and text left there by
    // an earlier call ends the wait at once.
    while (!out.contains(text)) {
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
            return false;
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
    }
    return true;
}

QStringList TCliWorld::TraceCalls(const QString& function, const QString& trace) const
{
    QFile file(m_dir.filePath(trace));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList calls;
    // The space and the bracket bound the name: " DoProgramZentu(" doesn't match a longer name
    // that merely begins or ends with it.
    const QByteArray needle = ' ' + function.toLatin1() + '(';
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.contains(needle))
            calls << QString::fromLatin1(line);
    }
    return calls;
}

bool TCliWorld::TraceExists(const QString& trace) const
{
    return QFile::exists(m_dir.filePath(trace));
}
