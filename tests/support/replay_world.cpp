/*
 * Drives the wizard through one scripted run and turns what happened into plain values that two
 * runs can be compared by. The case's scenario and packages go to the world, whose hook then
 * copies files, switches the libraries to a replay or starts a recording before the window exists.
 * Once the run has ended, the simulator's trace is reduced to lines free of thread ids and
 * temporary paths. Recordings are compared in a similar way, with their times set to zero.
 */
#include "tests/support/replay_world.h"

#include "devices/led_blink.h"
#include "devlibs/recorder.h"
#include "devlibs/recording_format.h"
#include "tests/support/update_run_world.h"

#include <QDirIterator>

namespace {

// QFile::copy does not overwrite, so a file already at the target, such as one written for a
// package, makes this false and leaves the copy half done.
bool CopyFolder(const QString& from, const QString& to)
{
    QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(file));
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

} // namespace

bool RunWizard(const TReplayCase& run, const QByteArray& replay, const QString& recordFile, TWizardOutcome& outcome,
               QString& error, double speed)
{
    run_world::TWorld world;
    // Start() reads the table through the pointer only after the hook has run, so a recorder's
    // table stored here is the one the window gets.
    TDeviceLibs table = SimFixture::Libs();
    world.beforeWindow = [&](QString& reason) {
        if (!run.copyFolder.isEmpty() && !CopyFolder(run.copyFolder, QDir::currentPath())) {
            reason = QStringLiteral("cannot copy ") + run.copyFolder;
            return false;
        }
        // Start() has already called Reset(), which would end a replay, so the replay has to be
        // set up here in the hook.
        if (!replay.isEmpty() && !SimFixture::Replay(replay, speed)) {
            reason = SimFixture::LastError();
            return false;
        }
        if (recordFile.isEmpty())
            return true;
        const std::optional<TDeviceLibs> recorded = StartRecording(recordFile, SimFixture::Loaded(), reason);
        if (recorded)
            table = *recorded;
        return recorded.has_value();
    };
    const bool started = world.Start(run.scenario, run.packages, error, &table);
    if (started) {
        outcome.rows = world.form->ListView->topLevelItemCount();
        // Blinking goes through the same table as the window, so a recording holds these calls
        // too.
        if (run.blinkRow >= 0 && run.blinkRow < outcome.rows)
            devices::BlinkLeds(table, {DeviceRow::Channel(world.Row(run.blinkRow))}, [](int) {});
        for (int row : run.ticked) {
            if (row < outcome.rows)
                DeviceRow::SetChecked(world.Row(row), true);
        }
        world.form->NextBtnClick();
        world.form->NextBtnClick();
        if (world.form->ProgramBtn->isEnabled())
            world.form->ProgramBtnClick();
        // Everything is collected before Stop(), which destroys the window and the package folder
        // and clears the tones and notices.
        outcome.calls = ComparableCalls(SimFixture::Trace(), world.dir->path());
        outcome.log = world.LogLines();
        outcome.status = world.form->StatusText->text();
        outcome.tones = world.tones;
        outcome.notices = world.notices;
    }
    // Also reached when the start failed, since the recorder may already have been started by the
    // hook.
    StopRecording();
    world.Stop();
    return started;
}

QStringList ComparableCalls(const QList<TSimCall>& trace, const QString& packageFolder)
{
    QStringList calls;
    const quint64 mainThread = trace.isEmpty() ? 0 : trace.first().thread;
    for (const TSimCall& call : trace) {
        QStringList args = call.args;
        // Drops trailing zero pairs with the space before them: "0a 00 00" becomes "0a 00", then
        // "0a". A lone "00" has no space, so two characters go and "" is left.
        if (call.function == QLatin1String("busGetChannelData") && args.size() == 4) {
            while (args[2].endsWith(QLatin1String("00")))
                args[2].chop(args[2].size() > 2 ? 3 : 2);
        }
        const QString relative = QDir(packageFolder).relativeFilePath(call.cwd);
        calls << QStringLiteral("%1(%2) = %3 on %4 in %5")
                     .arg(call.function, args.join(QStringLiteral(", ")))
                     .arg(call.result)
                     .arg(call.thread == mainThread ? QStringLiteral("main") : QStringLiteral("other"),
                          relative.isEmpty() ? QStringLiteral(".") : relative);
    }
    return calls;
}

// Text that does not read gives a single entry, the parser's error. Otherwise each call's prints
// come before the call itself.
QStringList RecordingEntries(const QByteArray& text)
{
    recording::TRecording recording;
    std::string error;
    if (!recording::ReadRecording(std::string_view(text.constData(), size_t(text.size())), recording, error))
        return {QString::fromStdString(error)};
    QStringList entries;
    for (recording::TCall call : recording.calls) {
        for (recording::TPrint print : call.prints) {
            print.t = 0;
            entries << QString::fromStdString(recording::PrintLine(print)).trimmed();
        }
        call.t = 0;
        call.ms = 0;
        entries << QString::fromStdString(recording::CallLine(call)).trimmed();
    }
    return entries;
}

// A file that cannot be opened gives the same empty result as an empty one.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}
