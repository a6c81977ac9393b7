#include "cli/command_line.h"

#include "cli/console_writer.h"
#include "cli/device_table.h"
#include "cli/update_command.h"
#include "devices/led_blink.h"
#include "devlibs/loader.h"
#include "platform/instance_lock.h"
#include "platform/state_folder.h"
#include "platform/working_dir.h"
#include "update/run_history.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

void WriteOut(const QString& text)
{
    WriteStandardOutput(text);
}

void WriteError(const QString& text)
{
    WriteStandardError(QStringLiteral("zentuflash: ") + text + QLatin1Char('\n'));
}

const QCommandLineOption kJson(QStringLiteral("json"), QStringLiteral("Print JSON instead of text."));
const QCommandLineOption kAll(QStringLiteral("all"),
                              QStringLiteral("update: every device whose package is newer than its firmware."));
const QCommandLineOption kSerial(QStringLiteral("serial"),
                                 QStringLiteral("The device with serial number N; update takes it more than once;\n"
                                                "history: only that device's lines."),
                                 QStringLiteral("N"));
const QCommandLineOption kReinstall(QStringLiteral("reinstall"),
                                    QStringLiteral("update --all: also devices whose package has the same version."));
const QCommandLineOption kPackages(QStringLiteral("packages"),
                                   QStringLiteral("The folder of firmware packages (default: the working directory)."),
                                   QStringLiteral("DIR"));

// What a command receives: the libraries (none for a command that touches no
// device), the package folder and the parsed line.
struct TCommandContext {
    const TDeviceLibs* libs;
    QString workingDir;
    const QCommandLineParser& parser;
};

struct TCommand {
    QString name;
    QString summary;
    QList<QCommandLineOption> options; // besides --packages, which every command takes
    // The line's other rules; an empty text when it is fine.
    std::function<QString(const QCommandLineParser&)> check;
    std::function<int(const TCommandContext&)> run;
    // Reads only what earlier runs left: no lock, no device library, so it
    // works beside a running wizard or update.
    bool touchesDevices = true;
};

int ListCommand(const TCommandContext& context)
{
    const TDeviceRows rows = ListAttachedDevices(*context.libs, context.workingDir);
    if (context.parser.isSet(kJson)) {
        WriteOut(QString::fromUtf8(QJsonDocument(DevicesJson(rows)).toJson(QJsonDocument::Indented)));
    } else {
        for (const devices::TListedDevice& device : rows)
            WriteOut(DeviceLine(device) + QLatin1Char('\n'));
    }
    if (rows.isEmpty()) {
        WriteError(QStringLiteral("No device is attached."));
        return kExitNothingToDo;
    }
    return kExitDone;
}

int IdentifyCommand(const TCommandContext& context)
{
    const TDeviceRows rows = ListAttachedDevices(*context.libs, context.workingDir);
    QList<bool> picked;
    if (const std::optional<QString> error = SelectSerials(rows, context.parser.values(kSerial), false, picked)) {
        WriteError(*error);
        return kExitUsage;
    }
    QList<int32_t> channels;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!picked[i])
            continue;
        channels.append(rows[i].row.channel);
        WriteOut(QStringLiteral("Flashing the LEDs of %1 %2\n").arg(rows[i].row.serialNumber, rows[i].row.caption));
    }
    devices::BlinkLeds(*context.libs, channels, devices::SleepMilliseconds);
    return kExitDone;
}

int UpdateCommand(const TCommandContext& context)
{
    TUpdateOptions options;
    options.all = context.parser.isSet(kAll);
    options.serials = context.parser.values(kSerial);
    options.reinstall = context.parser.isSet(kReinstall);
    options.json = context.parser.isSet(kJson);
    return RunUpdateCommand(*context.libs, context.workingDir, options);
}

// The history of update runs, newest first. A reader during a run sees whole
// lines only: a line still being written has no line feed yet and is skipped.
int HistoryCommand(const TCommandContext& context)
{
    const QString path = QDir(platform::RunRecordsFolder()).filePath(update::kHistoryFile);
    std::optional<QString> serial;
    if (context.parser.isSet(kSerial))
        serial = context.parser.value(kSerial);
    QString reason;
    const QList<QJsonObject> entries = update::ReadHistory(path, serial, &reason);
    if (!reason.isEmpty()) {
        WriteError(QStringLiteral("The history %1 cannot be read: %2").arg(QDir::toNativeSeparators(path), reason));
        return kExitFailed;
    }
    if (context.parser.isSet(kJson))
        WriteOut(QString::fromUtf8(update::HistoryJson(entries)));
    else
        for (const QString& line : update::HistoryText(entries))
            WriteOut(line + QLatin1Char('\n'));
    if (entries.isEmpty()) {
        WriteError(serial ? QStringLiteral("No update of the device with serial number %1 is recorded.").arg(*serial)
                          : QStringLiteral("No update is recorded."));
        return kExitNothingToDo;
    }
    return kExitDone;
}

QList<TCommand> Commands()
{
    return {
        {QStringLiteral("list"),
         QStringLiteral("the attached devices and the packages that fit them"),
         {kJson},
         [](const QCommandLineParser&) { return QString(); },
         ListCommand},
        {QStringLiteral("update"),
         QStringLiteral("program devices: --all or --serial N ..."),
         {kAll, kSerial, kReinstall, kJson},
         [](const QCommandLineParser& parser) {
             if (parser.isSet(kAll) == parser.isSet(kSerial))
                 return QStringLiteral("update takes either --all or --serial N.");
             if (parser.isSet(kReinstall) && !parser.isSet(kAll))
                 return QStringLiteral("--reinstall goes with --all; --serial takes a device whatever its versions.");
             return QString();
         },
         UpdateCommand},
        {QStringLiteral("identify"),
         QStringLiteral("flash the LEDs of the device with --serial N"),
         {kSerial},
         [](const QCommandLineParser& parser) {
             return parser.values(kSerial).size() == 1 ? QString() : QStringLiteral("identify takes one --serial N.");
         },
         IdentifyCommand},
        {QStringLiteral("history"),
         QStringLiteral("the updates recorded, newest first; --serial N: that device's"),
         {kJson, kSerial},
         [](const QCommandLineParser& parser) {
             return parser.values(kSerial).size() <= 1 ? QString() : QStringLiteral("history takes one --serial N.");
         },
         HistoryCommand,
         false},
    };
}

QString Description(const QList<TCommand>& commands)
{
    QString text = QStringLiteral("Lists and updates the firmware of Quorin CAN bus interface devices.\n\nCommands:\n");
    for (const TCommand& command : commands)
        text += QStringLiteral("  %1  %2\n").arg(command.name, -9).arg(command.summary);
    text += QStringLiteral("\nExit codes: 0 done, 1 a device failed, an error ended the run or it was stopped,\n"
                           "2 usage error, 3 nothing to do, 4 device libraries missing, 5 another wizard or\n"
                           "zentuflash runs, 6 standard output could not be written.");
    return text;
}

bool TakesOption(const TCommand& command, const QCommandLineOption& option)
{
    return std::any_of(command.options.begin(), command.options.end(),
                       [&](const QCommandLineOption& own) { return own.names() == option.names(); });
}

int UsageError(const QCommandLineParser& parser, const QString& message)
{
    std::fprintf(stderr, "zentuflash: %s\n\n%s", message.toLocal8Bit().constData(),
                 parser.helpText().toLocal8Bit().constData());
    std::fflush(stderr);
    return kExitUsage;
}

int RunCommand(const QStringList& arguments)
{
    const QList<TCommand> commands = Commands();
    QCommandLineParser parser;
    parser.setApplicationDescription(Description(commands));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addOptions({kJson, kAll, kSerial, kReinstall, kPackages});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("list, update, identify or history."));
    if (!parser.parse(arguments))
        return UsageError(parser, parser.errorText());
    if (parser.isSet(help)) {
        WriteOut(parser.helpText());
        return kExitDone;
    }
    if (parser.isSet(version)) {
        WriteOut(QStringLiteral("zentuflash %1\n").arg(QCoreApplication::applicationVersion()));
        return kExitDone;
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return UsageError(parser, QStringLiteral("No command given."));
    const auto command =
        std::find_if(commands.begin(), commands.end(), [&](const TCommand& c) { return c.name == positional.first(); });
    if (command == commands.end())
        return UsageError(parser, QStringLiteral("Unknown command \"%1\".").arg(positional.first()));
    if (positional.size() > 1)
        return UsageError(parser, QStringLiteral("Unexpected argument \"%1\".").arg(positional.at(1)));
    for (const QCommandLineOption& option : {kJson, kAll, kSerial, kReinstall}) {
        if (parser.isSet(option) && !TakesOption(*command, option))
            return UsageError(parser,
                              QStringLiteral("%1 does not take --%2.").arg(command->name, option.names().first()));
    }
    if (const QString problem = command->check(parser); !problem.isEmpty())
        return UsageError(parser, problem);

    // As the wizard: the package folder becomes the working directory before
    // the lock is taken or any library loaded.
    if (parser.isSet(kPackages)) {
        const QString folder = parser.value(kPackages);
        if (folder.isEmpty() || !QFileInfo(folder).isDir() || !QDir::setCurrent(folder)) {
            WriteError(QStringLiteral("The folder %1 cannot be opened.").arg(QDir::toNativeSeparators(folder)));
            return kExitUsage;
        }
    }
    if (!command->touchesDevices)
        return command->run({nullptr, platform::CurrentDirectory(), parser});
    // One wizard or zentuflash at a time: either would unload the CAN library
    // under the other's programming call.
    const platform::TInstanceLock lock;
    if (!lock.IsHeld()) {
        WriteError(QStringLiteral("The firmware update wizard or another zentuflash is already running."));
        return kExitLocked;
    }
    const TLoadResult loaded = LoadDeviceLibraries(QCoreApplication::applicationDirPath());
    if (!loaded.ok) {
        std::fprintf(stderr, "%s\n", loaded.message.toLocal8Bit().constData());
        return kExitNoLibraries;
    }
    return command->run({&loaded.libs, platform::CurrentDirectory(), parser});
}

} // namespace

int RunCommandLine(const QStringList& arguments)
{
    TConsoleWriter writer;
    const int code = RunCommand(arguments);
    writer.Drain();
    // As the system's own tools: output that did not arrive is not success.
    const QString lost = writer.Failure(TConsoleStream::Out);
    if (lost.isEmpty())
        return code;
    WriteError(QStringLiteral("Standard output could not be written: %1.").arg(lost));
    writer.Drain();
    return code == kExitDone || code == kExitNothingToDo ? kExitOutputLost : code;
}
