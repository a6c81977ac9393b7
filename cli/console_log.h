#pragma once
// The command-line program's log: the flashing libraries' progress as the
// relay joins it into lines, written to a stream. Through a pipe or into a
// file each line is written whole once its line feed has come; on a terminal
// the text shows as it arrives, and a bar on the line below the text shows
// how far the run has come, redrawn in place: below a line the libraries keep
// open too (the cursor goes back to that line's end, where their next text
// continues it), fitted to the terminal's width, never wrapping. Everything
// goes through the program's writer (cli/console_writer.h): the progress
// hand-over never waits for the terminal or the pipe.

#include "cli/console_writer.h"
#include "update/log_relay.h"
#include "update/run_progress.h"

#include <QString>

#include <functional>

class TConsoleLog : public update::TLogSink {
public:
    // stream: where the progress goes; terminal: it is a terminal.
    // noticesOnTheSameTerminal: standard error shows on that terminal too.
    // columns: the terminal's width, asked at each redraw (0 or none: 80).
    TConsoleLog(TConsoleWriter& writer, TConsoleStream stream, bool terminal, bool noticesOnTheSameTerminal = false,
                std::function<int()> columns = {});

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
    // The run's bar; drawn on a terminal only.
    void ShowBar(const update::TProgressBar& bar);
    // Draws the bar again at the terminal's width, which may have changed.
    void Redraw();
    // Ends a line the libraries left open, and takes the bar away for good.
    void Finish();

    // The text of a line as the log shows it: a carriage return, which has no
    // visible form in the wizard's log either, is left out.
    static QString LineText(const QString& text);
    // The bar as a terminal of that many columns shows it: "[###...] Device 1
    // of 2 (card 2)", shrunk to fit short of the last column (a line that
    // reaches it wraps on some terminals); empty where no bar fits.
    static QString BarLine(const update::TProgressBar& bar, int columns);

private:
    void Put(const QString& text); // into the chunk the next Send writes
    void Send();
    int Columns() const;
    // Where the cursor stands on the open line; -1 where only the terminal
    // knows (text other than plain ASCII).
    int OpenLineColumns() const;
    void DrawBar();
    void HideBar();

    TConsoleWriter& m_writer;
    TConsoleStream m_stream;
    bool m_terminal;
    bool m_noticesOnTheSameTerminal;
    std::function<int()> m_columns;
    int m_lines = 0;
    bool m_open = false; // the last line has not ended yet
    QString m_pending;   // the open line: when it is written whole, and as the terminal shows it so far
    QString m_chunk;     // what one call writes, in one piece: no half-drawn bar in between
    update::TProgressBar m_bar;
    bool m_barShown = false;
    bool m_barBelow = false; // on the line below the open line, the cursor at that line's end
    int m_barColumn = 0;     // the open line's end when the bar was drawn below it
    bool m_finished = false;
};
