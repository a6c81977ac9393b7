/*
 * Builds the help texts as plain strings and leaves printing to the caller. The program's help and
 * a command's help share the same options table and the same closing list of exit codes, so a
 * change to either shows in both. Tables are made in two passes: the first finds the widest left
 * column, the second pads each entry to it.
 */
#include "cli/help_text.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace {

// Every help ends with them; the manual page says more.
QString ExitCodes()
{
    return QCoreApplication::translate("zentuflash",
                                       "Exit codes: 0 done; 1 a device failed or did not take its update, the run was\n"
                                       "stopped or an error ended the command; 2 usage error; 3 nothing to do;\n"
                                       "4 device libraries missing; 5 the wizard or another zentuflash is running;\n"
                                       "6 standard output could not be written; 7 a programmed device did not come\n"
                                       "back after its restart.\n");
}

QString OptionSyntax(const QCommandLineOption& option)
{
    QStringList names;
    for (const QString& name : option.names())
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    QString syntax = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        syntax += QStringLiteral(" <%1>").arg(option.valueName());
    return syntax;
}

} // namespace

QString OptionsHelp(const QList<QCommandLineOption>& options)
{
    // The width is that of the finished syntax, dashes and value name included, since that is what
    // gets padded.
    qsizetype width = 0;
    for (const QCommandLineOption& option : options)
        width = std::max(width, OptionSyntax(option).size());
    QString text = QCoreApplication::translate("zentuflash", "Options:\n");
    for (const QCommandLineOption& option : options) {
        const QStringList lines = option.description().split(QLatin1Char('\n'));
        // A negative field width pads on the right: with a width of 10, "-h" is followed by 8
        // blanks. Splitting gives at least one line even for an empty description, so there is a
        // first one to take.
        text += QStringLiteral("  %1  %2\n").arg(OptionSyntax(option), -int(width)).arg(lines.first());
        // The 4 is the two blanks before the first column plus the two between the columns; it
        // must change along with the format above.
        for (const QString& line : lines.mid(1))
            text += QString(width + 4, QLatin1Char(' ')) + line + QLatin1Char('\n');
    }
    return text;
}

QString ProgramHelp(const QList<std::pair<QString, QString>>& commands, const QList<QCommandLineOption>& options)
{
    QString text = QCoreApplication::translate("zentuflash", "Usage: %1 <command> [options]\n\n").arg(kProgramName);
    text += QCoreApplication::translate(
        "zentuflash", "Lists and updates the firmware of Quorin CAN bus interface devices from a terminal\n"
                      "or a script, as the firmware update wizard does.\n\nCommands:\n");
    // The commands have a width of their own, so a long option does not push their summaries to
    // the right.
    qsizetype width = 0;
    for (const auto& [name, summary] : commands)
        width = std::max(width, name.size());
    for (const auto& [name, summary] : commands)
        text += QStringLiteral("  %1  %2\n").arg(name, -int(width)).arg(summary);
    text += QLatin1Char('\n') + OptionsHelp(options);
    text +=
        QCoreApplication::translate("zentuflash", "\n'%1 <command> --help' describes a command and its options.\n\n")
            .arg(kProgramName);
    return text + ExitCodes();
}

QString CommandHelp(const QString& synopsis, const QString& about, const QList<QCommandLineOption>& options)
{
    return QCoreApplication::translate("zentuflash", "Usage: %1 %2\n\n").arg(kProgramName, synopsis) + about +
           QLatin1Char('\n') + OptionsHelp(options) + QLatin1Char('\n') + ExitCodes();
}
