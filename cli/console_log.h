#pragma once
// The command-line program's log: the flashing libraries' progress as the
// relay joins it into lines, written to a stream. Through a pipe or into a
// file each line is written whole once its line feed has come; on a terminal
// the text shows as it arrives, and below the last finished line a bar shows
// how far the run has come, redrawn in place. Everything goes through the
// program's writer (cli/console_writer.h): the progress hand-over never
// waits for the terminal or the pipe.

#include "cli/console_writer.h"
#include "update/log_relay.h"
#include "update/run_progress.h"

#include <QString>

class TConsoleLog : public update::TLogSink {
public:
    // stream: where the progress goes; terminal: it is a terminal.
    // noticesOnTheSameTerminal: standard error shows on that terminal too.
    TConsoleLog(TConsoleWriter& writer, TConsoleStream stream, bool terminal, bool noticesOnTheSameTerminal = false);

    int LineCount() const override { return m_lines; }
    void ContinueLastLine(const QString& text) override;
    void AppendLine(const QString& line) override;
    void LineEnded() override;

    // A whole line of the program's own (a device's result).
    void WriteLine(const QString& line);
    // A line for standard error ("zentuflash: Stopping ..."), on a line of its
    // own: where it shows on the same terminal as a line the libraries left
    // open, that line is ended first and shown again after it, so that the
    // libraries' next text continues it.
    void WriteNotice(const QString& line);
    // The run's bar and status; drawn on a terminal only.
    void ShowBar(const update::TProgressBar& bar);
    void ShowStatus(const QString& status);
    // Takes the bar off the screen before something else writes to the
    // terminal; it comes back with the next line or change.
    void HideBar();
    // Ends a line the libraries left open, and takes the bar away for good.
    void Finish();

    // The text of a line as the log shows it: a carriage return, which has no
    // visible form in the wizard's log either, is left out.
    static QString LineText(const QString& text);

private:
    void Write(const QString& text);
    void DrawBar();

    TConsoleWriter& m_writer;
    TConsoleStream m_stream;
    bool m_terminal;
    bool m_noticesOnTheSameTerminal;
    int m_lines = 0;
    bool m_open = false; // the last line has not ended yet
    QString m_pending;   // the open line: when it is written whole, and as the terminal shows it so far
    update::TProgressBar m_bar;
    QString m_status;
    bool m_barShown = false;
    bool m_finished = false;
};
