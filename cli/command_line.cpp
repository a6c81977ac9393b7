/*
 * Turns the arguments of a zentuflash call into one command's run and an exit code. RunCommandLine
 * is the way in: it sets up the console writer, hands over to RunCommand and settles the final
 * code once the output is drained. RunCommand parses the line and looks the command up in the
 * table from Commands(), whose entries carry help texts, accepted options, a check and the
 * function to run. The order of steps matters: all usage checks come first, then the package
 * folder is entered, the instance lock taken, the libraries loaded and recording started. Commands
 * that touch no device branch off before the lock.
 */
#include "cli/command_line.h"

#include "cli/console_writer.h"
#include "cli/device_table.h"
#include "cli/help_text.h"
#include "cli/replay_info.h"
#include "cli/update_command.h"
#include "devices/led_blink.h"
#include "devlibs/loader.h"
#include "devlibs/recorder.h"
#include "platform/instance_lock.h"
#include "platform/state_folder.h"
#include "platform/system_start.h"
#include "platform/working_dir.h"
#include "update/confirm_history.h"
#include "update/run_history.h"
#include "update/run_record.h"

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

// Adds the program's prefix and the line feed, so callers pass bare text; WriteOut adds neither,
// and its callers end their own lines.
void WriteError(const QString& text)
{
    WriteStandardError(QStringLiteral("zentuflash: ") + text + QLatin1Char('\n'));
}

// The options as the line is parsed. A command's help describes each in its
// own words (OptionFor).
// Their descriptions are given where the help is written, in the user's language.
const QCommandLineOption kHelp(QStringList{QStringLiteral("h"), QStringLiteral("help")});
// "-?" as Windows programs take it; the help shows -h and --help.
const QCommandLineOption kHelpQuestionMark(QStringLiteral("?"));
const QCommandLineOption kVersion(QStringList{QStringLiteral("v"), QStringLiteral("version")});
const QCommandLineOption kJson(QStringLiteral("json"));
const QCommandLineOption kAll(QStringLiteral("all"));
// An option with a value name, here N, takes a value; those without one are plain switches. The
// option may be repeated: values(kSerial) then gives each number, while value(kSerial) gives just
// the last.
const QCommandLineOption kSerial(QStringLiteral("serial"), QString(), QStringLiteral("N"));
const QCommandLineOption kReinstall(QStringLiteral("reinstall"));
const QCommandLineOption kPackages(QStringLiteral("packages"), QString(), QStringLiteral("DIR"));
const QCommandLineOption kRecord(QStringLiteral("record"), QString(), QStringLiteral("FILE"));
const QCommandLineOption kNoConfirm(QStringLiteral("no-confirm"));
const QCommandLineOption kConfirmTimeout(QStringLiteral("confirm-timeout"), QString(), QStringLiteral("SECONDS"));
// The longest wait --confirm-timeout takes: an hour.
constexpr int kMaxConfirmTimeoutS = 3600;

QCommandLineOption OptionFor(const QCommandLineOption& option, const QString& description)
{
    // Works on a copy, because the shared constants serve the parser and several commands' help at
    // once. Names and value name carry over, which is what TakesOption later relies on to
    // recognise the option.
    QCommandLineOption described = option;
    described.setDescription(description);
    return described;
}

QCommandLineOption PackagesOption()
{
    return OptionFor(kPackages,
                     QCoreApplication::translate("zentuflash", "the folder of firmware packages (default: the working\n"
                                                               "directory)"));
}

QCommandLineOption RecordOption()
{
    return OptionFor(kRecord, QCoreApplication::translate("zentuflash",
                                                          "record every call of the device libraries into FILE, for\n"
                                                          "support (before or after the command)"));
}

QCommandLineOption CommandHelpOption()
{
    return OptionFor(kHelp, QCoreApplication::translate("zentuflash", "this help"));
}

// What a command receives: the libraries (none for a command that touches no
// device), the package folder and the parsed line.
struct TCommandContext {
    // Null exactly when the command's touchesDevices is false, so such a command must not
    // dereference it.
    const TDeviceLibs* libs;
    QString workingDir;
    const QCommandLineParser& parser;
    QString* record = nullptr; // an update's run record, for the exit code at its end
};

// One row of the table in Commands(). RunCommand uses name to find it, options to refuse foreign
// switches, check for rules between options, and the two flags to decide on the lock, the
// libraries and the number of positional arguments.
struct TCommand {
    QString name;
    QString summary;  // its line in the program's help
    QString synopsis; // its usage, after the program's name
    QString about;    // what its help says before the options
    // The options its help lists, in its words; besides them every command
    // accepts --packages.
    QList<QCommandLineOption> options;
    // The line's other rules; an empty text when it is fine.
    std::function<QString(const QCommandLineParser&)> check;
    // Gives the exit code of the program, which RunCommandLine may still change when standard
    // output was lost.
    std::function<int(const TCommandContext&)> run;
    // Reads only what earlier runs left: no lock, no device library, so it
    // works beside a running wizard or update.
    bool touchesDevices = true;
    bool takesFile = false; // a file name follows the command
};

// The devices that waited for their power cycle, looked at in this listing:
// each resolved one gets its history line, and a line on standard error.
void ResolvePendingPowerCycles(const TDeviceRows& rows)
{
    // The system's start time goes in along with the rows, since these devices are waiting for a
    // power cycle and not merely for a restart of their own.
    const QList<update::TConfirmDecision> resolved =
        update::ResolvePendingPowerCycles(platform::RunRecordsFolder(), rows, platform::SystemStartTime());
    for (const update::TConfirmDecision& decision : resolved)
        WriteError(QStringLiteral("%1 %2: after its power cycle %3.")
                       .arg(decision.target.serial, TextField(decision.target.device), update::OutcomeText(decision)));
}

// Prints the attached devices as text lines or JSON. With no device the JSON document is still
// written, so a script can parse the output; the message on standard error and the exit code tell
// that the list was empty.
int ListCommand(const TCommandContext& context)
{
    const TDeviceRows rows = ListAttachedDevices(*context.libs, context.workingDir);
    // Must come before the history is read below: outcomes resolved here are added to it, and
    // "last_update" in the JSON would otherwise miss them.
    ResolvePendingPowerCycles(rows);
    if (context.parser.isSet(kJson)) {
        // A history that cannot be read leaves every "last_update" null; the list itself stands.
        const QList<QJsonObject> history =
            update::ReadHistory(QDir(platform::RunRecordsFolder()).filePath(update::kHistoryFile), std::nullopt);
        WriteOut(QString::fromUtf8(
            QJsonDocument(DevicesJson(rows, update::LastOutcomes(history))).toJson(QJsonDocument::Indented)));
    } else {
        for (const devices::TListedDevice& device : rows)
            WriteOut(DeviceLine(device) + QLatin1Char('\n'));
    }
    if (rows.isEmpty()) {
        WriteError(QCoreApplication::translate("zentuflash", "No device is attached."));
        return kExitNothingToDo;
    }
    return kExitDone;
}

int IdentifyCommand(const TCommandContext& context)
{
    const TDeviceRows rows = ListAttachedDevices(*context.libs, context.workingDir);
    QList<bool> picked;
    // The picked flags run parallel to rows, one for each index. An error means the serial numbers
    // given do not select devices in this listing, and nothing has been flashed yet.
    if (const std::optional<QString> error = SelectSerials(rows, context.parser.values(kSerial), false, picked)) {
        WriteError(*error);
        return kExitUsage;
    }
    QList<int32_t> channels;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!picked[i])
            continue;
        // Channels are gathered first and passed to BlinkLeds in one call, after the lines naming
        // the devices have been written, so the user knows which device to look for while it
        // blinks.
        channels.append(rows[i].row.channel);
        WriteOut(QCoreApplication::translate("zentuflash", "Flashing the LEDs of %1 %2\n")
                     .arg(rows[i].row.serialNumber, TextField(rows[i].row.caption)));
    }
    devices::BlinkLeds(*context.libs, channels, devices::SleepMilliseconds);
    return kExitDone;
}

// Translates the parsed switches into TUpdateOptions. It relies on the update entry's check having
// run: the combinations are not tested again here.
int UpdateCommand(const TCommandContext& context)
{
    TUpdateOptions options;
    options.all = context.parser.isSet(kAll);
    options.serials = context.parser.values(kSerial);
    options.reinstall = context.parser.isSet(kReinstall);
    options.json = context.parser.isSet(kJson);
    options.confirm = !context.parser.isSet(kNoConfirm);
    // Without the option, the default in TUpdateOptions stands. The conversion needs no error test
    // because the check has accepted only whole numbers from 0 to 3600; the largest gives
    // 3,600,000 ms, well within an int.
    if (context.parser.isSet(kConfirmTimeout))
        options.confirmTimeoutMs = context.parser.value(kConfirmTimeout).toInt() * 1000;
    // Points at the string owned by RunCommandLine, which appends the exit code to the record
    // named there after the command has returned.
    options.record = context.record;
    return RunUpdateCommand(*context.libs, context.workingDir, options);
}

// The history of update runs, newest first. A reader during a run sees whole
// lines only: a line still being written has no line feed yet and is skipped.
int HistoryCommand(const TCommandContext& context)
{
    const QString path = QDir(platform::RunRecordsFolder()).filePath(update::kHistoryFile);
    // Left empty, it asks for the updates of all devices; set, it also chooses the wording of the
    // message when nothing is found.
    std::optional<QString> serial;
    if (context.parser.isSet(kSerial))
        serial = context.parser.value(kSerial);
    QString reason;
    const QList<QJsonObject> entries = update::ReadHistory(path, serial, &reason);
    // A filled reason marks a history that could not be read, which is a failure. It is kept apart
    // from an empty list, which ends with kExitNothingToDo below. ListCommand passes no reason and
    // carries on instead.
    if (!reason.isEmpty()) {
        WriteError(QCoreApplication::translate("zentuflash", "The history %1 cannot be read: %2")
                       .arg(QDir::toNativeSeparators(path), reason));
        return kExitFailed;
    }
    // The output comes before the test for an empty list, so with --json a valid document is
    // written even when no update is recorded.
    if (context.parser.isSet(kJson))
        WriteOut(QString::fromUtf8(update::HistoryJson(entries)));
    else
        for (const QString& line : update::HistoryText(entries))
            WriteOut(TextField(line) + QLatin1Char('\n'));
    if (entries.isEmpty()) {
        WriteError(serial ? QCoreApplication::translate("zentuflash",
                                                        "No update of the device with serial number %1 is recorded.")
                                .arg(*serial)
                          : QCoreApplication::translate("zentuflash", "No update is recorded."));
        return kExitNothingToDo;
    }
    return kExitDone;
}

// Builds the table anew on each call, so its texts are translated at that moment and not during
// static initialisation. Entries that stop after run keep the defaults: touchesDevices true,
// takesFile false. A new option needs three places: the command's options here, addOptions in
// RunCommand, and RunCommand's list of options checked with TakesOption; --packages and --record
// are left out of that last list.
QList<TCommand> Commands()
{
    const QCommandLineOption json =
        OptionFor(kJson, QCoreApplication::translate("zentuflash", "one JSON array; zentuflash(1) lists its keys"));
    const QCommandLineOption helpOption = CommandHelpOption();
    return {
        {QStringLiteral("list"),
         QCoreApplication::translate("zentuflash", "the attached devices and the packages that fit them"),
         QStringLiteral("list [--json] [--packages DIR] [--record FILE]"),
         QCoreApplication::translate("zentuflash",
                                     "One line per attached device, in the order the wizard lists them: the device,\n"
                                     "its serial number, its firmware, the version of the package that fits it and\n"
                                     "that package's folder (\".\" for the package folder itself), separated by tabs.\n"
                                     "Control characters in a field are written as \\t, \\n, \\r, \\\\ and \\xHH.\n"),
         {json, PackagesOption(), RecordOption(), helpOption},
         [](const QCommandLineParser&) { return QString(); },
         ListCommand},
        {QStringLiteral("update"),
         QCoreApplication::translate("zentuflash", "program devices: --all, or --serial N for each device"),
         QStringLiteral("update (--all [--reinstall] | --serial N ...) [--json] [--no-confirm | --confirm-timeout "
                        "SECONDS] [--packages DIR] [--record FILE]"),
         QCoreApplication::translate("zentuflash",
                                     "Programs the chosen devices one after another, as the wizard's update does, and\n"
                                     "restarts every chosen device at the end; after a failure no further device is\n"
                                     "programmed. The devices are programmed in the order that list shows them,\n"
                                     "whatever the order of --serial. Then it waits until each programmed device is\n"
                                     "listed again and checks that it runs the package's version: confirmed, not\n"
                                     "taken (another version: a failure), not back (exit code 7) or pending power\n"
                                     "cycle (a card programmed from \"pcie\"; the next list checks it).\n"),
         {OptionFor(kAll,
                    QCoreApplication::translate("zentuflash", "every device whose package is newer than its firmware")),
          OptionFor(kReinstall, QCoreApplication::translate("zentuflash",
                                                            "with --all: also the devices whose package has the same\n"
                                                            "version (never an older one)")),
          OptionFor(kSerial, QCoreApplication::translate("zentuflash",
                                                         "the device with serial number N, whatever the versions;\n"
                                                         "once for each device")),
          OptionFor(kJson, QCoreApplication::translate("zentuflash",
                                                       "one JSON object on standard output at the end, the\n"
                                                       "progress on standard error; zentuflash(1) lists its keys")),
          OptionFor(kNoConfirm,
                    QCoreApplication::translate("zentuflash", "no check after the restart: programmed is what the\n"
                                                              "flashing library said")),
          OptionFor(kConfirmTimeout,
                    QCoreApplication::translate("zentuflash", "how long to wait for the devices to come back after\n"
                                                              "their restart (default 30)")),
          PackagesOption(), RecordOption(), helpOption},
         [](const QCommandLineParser& parser) {
             // Equal flags mean both or neither were given, and either is refused. From here on
             // exactly one of the two is set.
             if (parser.isSet(kAll) == parser.isSet(kSerial))
                 return QCoreApplication::translate("zentuflash", "update takes either --all or --serial N.");
             if (parser.isSet(kConfirmTimeout)) {
                 bool isNumber = false;
                 const int seconds = parser.value(kConfirmTimeout).toInt(&isNumber);
                 // Refuses values such as "30s" or an empty text through isNumber, and -1 or 3601
                 // through the range. 0 and 3600 are accepted. The upper bound also keeps the
                 // later conversion to milliseconds from overflowing.
                 if (!isNumber || seconds < 0 || seconds > kMaxConfirmTimeoutS)
                     return QCoreApplication::translate(
                                "zentuflash", "--confirm-timeout takes a number of seconds from 0 to %1, not \"%2\".")
                         .arg(kMaxConfirmTimeoutS)
                         .arg(TextField(parser.value(kConfirmTimeout)));
                 if (parser.isSet(kNoConfirm))
                     return QCoreApplication::translate(
                         "zentuflash", "--confirm-timeout sets the check's deadline; --no-confirm skips the check.");
             }
             // Since one of --all and --serial is set by now, a missing --all means --serial was
             // used, which is what the message explains.
             if (parser.isSet(kReinstall) && !parser.isSet(kAll))
                 return QCoreApplication::translate(
                     "zentuflash", "--reinstall goes with --all; --serial takes a device whatever its versions.");
             return QString();
         },
         UpdateCommand},
        {QStringLiteral("identify"),
         QCoreApplication::translate("zentuflash", "flash the LEDs of the device with --serial N"),
         QStringLiteral("identify --serial N [--packages DIR] [--record FILE]"),
         QCoreApplication::translate("zentuflash",
                                     "Flashes the LEDs of the device with serial number N, as the wizard's Flash LEDs\n"
                                     "does, to tell it apart from the others.\n"),
         {OptionFor(kSerial, QCoreApplication::translate("zentuflash", "the device's serial number")), PackagesOption(),
          RecordOption(), helpOption},
         [](const QCommandLineParser& parser) {
             // Both none and several are refused. Counting the values is needed because isSet
             // would be true for two serial numbers as well.
             return parser.values(kSerial).size() == 1
                        ? QString()
                        : QCoreApplication::translate("zentuflash", "identify takes one --serial N.");
         },
         IdentifyCommand},
        {QStringLiteral("history"),
         QCoreApplication::translate("zentuflash", "the updates recorded, newest first"),
         QStringLiteral("history [--serial N] [--json]"),
         QCoreApplication::translate("zentuflash",
                                     "The updates that the wizard and zentuflash update recorded, newest first, one\n"
                                     "line per device and run. It touches no device, so it also works while an update\n"
                                     "runs.\n"),
         {OptionFor(kSerial,
                    QCoreApplication::translate("zentuflash", "only the updates of the device with serial number N")),
          json, helpOption},
         [](const QCommandLineParser& parser) {
             // At most one, as HistoryCommand reads a single value and would silently drop the
             // earlier ones of several.
             return parser.values(kSerial).size() <= 1
                        ? QString()
                        : QCoreApplication::translate("zentuflash", "history takes one --serial N.");
         },
         HistoryCommand,
         false},
        {QStringLiteral("replay-info"),
         QCoreApplication::translate("zentuflash", "a summary of a recording made with --record FILE"),
         QStringLiteral("replay-info FILE"),
         QCoreApplication::translate("zentuflash",
                                     "What a recording made with --record holds, in short: the devices listed, the\n"
                                     "packages matched, each programming call's result and duration, the progress\n"
                                     "text and the gaps longer than a second. It touches no device.\n"),
         {helpOption},
         [](const QCommandLineParser& parser) {
             // The command's own name is the first positional argument, so a line with a file name
             // has two: "replay-info a.rec" passes, "replay-info" alone does not. A third is
             // already refused through takesFile, and at(1) in the run function depends on this
             // check.
             return parser.positionalArguments().size() == 2
                        ? QString()
                        : QCoreApplication::translate("zentuflash", "replay-info takes a recording's file name.");
         },
         [](const TCommandContext& context) { return PrintReplayInfo(context.parser.positionalArguments().at(1)); },
         false,
         true},
    };
}

QString ProgramHelp(const QList<TCommand>& commands)
{
    QList<std::pair<QString, QString>> summaries;
    for (const TCommand& command : commands)
        summaries.append({command.name, command.summary});
    // Calls the overload that takes name and summary pairs, not itself. The pairs keep the table's
    // order, so the help lists commands as Commands() does.
    return ProgramHelp(
        summaries,
        {OptionFor(kHelp, QCoreApplication::translate("zentuflash", "this help; after a command, that command's help")),
         OptionFor(kVersion, QCoreApplication::translate("zentuflash", "the version")), RecordOption()});
}

bool TakesOption(const TCommand& command, const QCommandLineOption& option)
{
    // Compares names alone, because a command's copy of an option differs from the shared constant
    // in its description.
    return std::any_of(command.options.begin(), command.options.end(),
                       [&](const QCommandLineOption& own) { return own.names() == option.names(); });
}

// What is wrong, and where to read how it is done: the command's help when
// the command is known, else the program's.
int UsageError(const TCommand* command, const QString& message)
{
    // For a known command the hint becomes, for example, "Try 'zentuflash update --help'",
    // otherwise it leads to the program's own help.
    const QString help = command != nullptr ? kProgramName + QLatin1Char(' ') + command->name : kProgramName;
    const QString tryHelp =
        QCoreApplication::translate("zentuflash", "Try '%1 --help' for more information.").arg(help);
    std::fprintf(stderr, "zentuflash: %s\n%s\n", message.toLocal8Bit().constData(), tryHelp.toLocal8Bit().constData());
    std::fflush(stderr);
    return kExitUsage;
}

// The command line as the run record names it: each argument as list writes
// a field, in double quotes where it is empty or holds a blank or a quote.
QString CommandLineText(const QStringList& arguments)
{
    QStringList shown{kProgramName};
    for (const QString& argument : arguments.mid(1)) {
        // Escaping comes first and quoting second, so the quotes added here are not taken for part
        // of the argument. An argument my dir is shown as "my dir", and a"b as "a\"b". The
        // program's own path, the first argument, is replaced by its plain name.
        QString field = TextField(argument);
        if (field.isEmpty() || field.contains(QLatin1Char(' ')) || field.contains(QLatin1Char('"')))
            field = QLatin1Char('"') + field.replace(QLatin1Char('"'), QStringLiteral("\\\"")) + QLatin1Char('"');
        shown << field;
    }
    return shown.join(QLatin1Char(' '));
}

// Carries out the line and gives the exit code. The record stays empty unless a command that
// received its address fills it in. Each early return leaves before the next resource is taken, so
// a usage error neither waits for a device nor needs the libraries.
int RunCommand(const QStringList& arguments, QString& record)
{
    const QList<TCommand> commands = Commands();
    QCommandLineParser parser;
    // The options alone, without Qt's own help option and its --help-all:
    // the help is this program's, and Qt Core has no options of its own to show.
    parser.addOptions({kHelp, kHelpQuestionMark, kVersion, kJson, kAll, kSerial, kReinstall, kPackages, kRecord,
                       kNoConfirm, kConfirmTimeout});
    const bool parsed = parser.parse(arguments);
    const QStringList positional = parser.positionalArguments();
    // The command is looked up before the parse result is judged, so that a line such as "update
    // --bogus" can point to the help of update. The pointer taken from this search refers into
    // commands, which must live until the command has run.
    const auto found =
        positional.isEmpty() ? commands.end() : std::find_if(commands.begin(), commands.end(), [&](const TCommand& c) {
            return c.name == positional.first();
        });
    const TCommand* command = found == commands.end() ? nullptr : &*found;
    if (!parsed)
        return UsageError(command, parser.errorText());
    if (!positional.isEmpty() && command == nullptr)
        return UsageError(
            nullptr,
            QCoreApplication::translate("zentuflash", "Unknown command \"%1\".").arg(TextField(positional.first())));
    // Help is answered before the command's rules are checked; otherwise "update --help" would
    // fail for want of --all or --serial. An unknown command has been refused above, so a null
    // command here means that none was named.
    if (parser.isSet(kHelp) || parser.isSet(kHelpQuestionMark)) {
        WriteOut(command != nullptr ? CommandHelp(command->synopsis, command->about, command->options)
                                    : ProgramHelp(commands));
        return kExitDone;
    }
    if (parser.isSet(kVersion)) {
        WriteOut(QStringLiteral("zentuflash %1\n").arg(QCoreApplication::applicationVersion()));
        return kExitDone;
    }

    if (command == nullptr)
        return UsageError(nullptr, QCoreApplication::translate("zentuflash", "No command given."));
    // For list one positional argument is allowed, its name: "list foo" has two, and at(1) names
    // "foo" in the message. With takesFile the limit is two, and the first one too many is at(2).
    if (const qsizetype taken = command->takesFile ? 2 : 1; positional.size() > taken)
        return UsageError(command, QCoreApplication::translate("zentuflash", "Unexpected argument \"%1\".")
                                       .arg(TextField(positional.at(taken))));
    // The parser knows the options of all commands, so it accepts "list --all"; this loop refuses
    // it. Left out are --packages, which every command takes, and --record, which has a test of
    // its own below.
    for (const QCommandLineOption& option : {kJson, kAll, kSerial, kReinstall, kNoConfirm, kConfirmTimeout}) {
        if (parser.isSet(option) && !TakesOption(*command, option))
            return UsageError(command, QCoreApplication::translate("zentuflash", "%1 does not take --%2.")
                                           .arg(command->name, option.names().first()));
    }
    // Runs after the loop above, so a check can assume that the listed options it sees belong to
    // its command.
    if (const QString problem = command->check(parser); !problem.isEmpty())
        return UsageError(command, problem);
    for (const QString& serial : parser.values(kSerial)) {
        if (const std::optional<QString> error = SerialNumberError(serial))
            return UsageError(command, *error);
    }
    if (parser.isSet(kRecord) && !command->touchesDevices)
        return UsageError(command, QCoreApplication::translate(
                                       "zentuflash", "%1 calls no device library: there is nothing to record.")
                                       .arg(command->name));
    // Named from where the program was started, before the package folder is entered.
    const QString recordFile = parser.isSet(kRecord) ? QFileInfo(parser.value(kRecord)).absoluteFilePath() : QString();

    // As the wizard: the package folder becomes the working directory before
    // the lock is taken or any library loaded.
    if (parser.isSet(kPackages)) {
        const QString folder = parser.value(kPackages);
        if (folder.isEmpty() || !QFileInfo(folder).isDir() || !QDir::setCurrent(folder)) {
            WriteError(QCoreApplication::translate("zentuflash", "The folder %1 cannot be opened.")
                           .arg(QDir::toNativeSeparators(folder)));
            return kExitUsage;
        }
    }
    // Leaves before the lock, so history and replay-info cannot end with kExitLocked. The folder
    // given by --packages has been entered by now for these commands too.
    if (!command->touchesDevices)
        return command->run({nullptr, platform::CurrentDirectory(), parser});
    // One wizard or zentuflash at a time: either would unload the CAN library
    // under the other's programming call.
    const platform::TInstanceLock lock;
    // The lock is a local object and is held until this function returns, thus over loading, the
    // whole run and the end of the recording.
    if (!lock.IsHeld()) {
        WriteError(QCoreApplication::translate("zentuflash",
                                               "The firmware update wizard or another zentuflash is already running."));
        return kExitLocked;
    }
    // The libraries are looked for from the program's own folder, not the package folder just
    // entered. The result must outlive the run, as the context merely points to its function
    // table.
    const TLoadResult loaded = LoadDeviceLibraries(QCoreApplication::applicationDirPath());
    if (!loaded.ok) {
        for (const QString& line : loaded.problems)
            WriteError(line);
        WriteError(loaded.advice);
        return kExitNoLibraries;
    }
    // Set before the command runs, so that a run record written by it can name the command line
    // and the library files in use.
    update::SetRunOrigin({CommandLineText(arguments), LoadedLibraryFiles(loaded)});
    if (recordFile.isEmpty())
        return command->run({&loaded.libs, platform::CurrentDirectory(), parser, &record});
    QString error;
    // Gives a second function table for the command to use in place of loaded.libs; a call through
    // the loaded table directly would bypass it. If the recording cannot start, the command does
    // not run at all.
    const std::optional<TDeviceLibs> recorded = StartRecording(recordFile, loaded, error);
    if (!recorded) {
        WriteError(error);
        return kExitUsage;
    }
    const int exitCode = command->run({&*recorded, platform::CurrentDirectory(), parser, &record});
    // Comes after the run, when the command makes no more calls, and before the lock is released.
    StopRecording();
    return exitCode;
}

} // namespace

// Runs the command and gives the code the process ends with. The writer is created before anything
// is written and outlives RunCommand, so messages from every path, usage errors included, come
// before the final drain or are flushed on their own.
int RunCommandLine(const QStringList& arguments)
{
    TConsoleWriter writer;
    QString record;
    int code = RunCommand(arguments, record);
    // Drained before Failure is asked, so that the answer covers everything the command wrote.
    writer.Drain();
    // As the system's own tools: output that did not arrive is not success.
    if (const QString lost = writer.Failure(TConsoleStream::Out); !lost.isEmpty()) {
        WriteError(QCoreApplication::translate("zentuflash", "Standard output could not be written: %1.").arg(lost));
        // Only the two outcomes without an error are replaced. A code such as kExitFailed or
        // kExitLocked stays, since it tells the caller more than the lost output does.
        code = code == kExitDone || code == kExitNothingToDo ? kExitOutputLost : code;
    }
    // The record ends with what the script that ran the command saw.
    QString reason;
    // Comes after the code may have changed above, so record and caller agree on it. Failing to
    // append is reported but does not alter the code: the update itself is over.
    if (!record.isEmpty() && !update::AppendToRecord(record, QStringLiteral("Exit code: %1").arg(code), reason))
        WriteError(QCoreApplication::translate("zentuflash", "The run record %1 could not be completed: %2")
                       .arg(QDir::toNativeSeparators(record), reason));
    // A second drain, for the messages written since the first.
    writer.Drain();
    return code;
}
