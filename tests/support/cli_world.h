#pragma once
// The command-line program started as a user or a script starts it: in a
// package folder of its own, on the simulated devices of a scenario file, with
// a lock name and a call trace of its own.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

struct TCliResult {
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    // Standard output as lines, without the empty one after the last line feed.
    QStringList OutLines() const;
};

class TCliWorld {
public:
    TCliWorld();
    ~TCliWorld();

    // Writes the scenario and the packages ("folder:identities", version
    // 7.7.7, as run_world::WritePackage); false with the reason in error.
    bool Prepare(const QString& scenario, const QStringList& packages, QString& error);
    QString Folder() const { return m_dir.path(); }
    // Where this world's runs leave their records and history.
    QString RunsFolder() const;
    // The program's environment; trace names the simulator's trace file in the
    // folder. Variables in overrides come last and win.
    QProcessEnvironment Environment(const QString& trace = QStringLiteral("cli.trace")) const;
    QProcessEnvironment overrides;
    QString LockName() const { return m_lockName; }

    // Sets a process up before it starts (its standard output elsewhere, a signal ignored).
    using TPrepareFn = std::function<void(QProcess&)>;

    // Runs zentuflash (or another program) to its end.
    TCliResult Run(const QStringList& arguments, const QString& program = CliProgram(), int timeoutMs = 60000,
                   const TPrepareFn& prepare = {});
    // Starts it and leaves it running; the world stops it at its end.
    QProcess& Start(const QStringList& arguments, const QString& program = CliProgram(),
                    const QString& trace = QStringLiteral("cli.trace"), const TPrepareFn& prepare = {});
    // Waits until the process has written text to its standard output, which it
    // keeps in out; false when it ended or the time ran out first.
    static bool WaitForOutput(QProcess& process, const QByteArray& text, QByteArray& out, int timeoutMs = 30000);

    // The trace lines of the calls to function ("DoProgramZentu"), in order.
    QStringList TraceCalls(const QString& function, const QString& trace = QStringLiteral("cli.trace")) const;
    bool TraceExists(const QString& trace) const;

    static QString CliProgram();
    static QString WizardProgram();

private:
    QTemporaryDir m_dir;
    QString m_lockName;
    std::vector<std::unique_ptr<QProcess>> m_started;
};
