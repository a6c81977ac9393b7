#pragma once
// How far an update run has come, as its progress bar shows it: the ticked
// devices done out of all ticked, and the text "Device k of n" naming the
// device being handled (k counts it).
//
// - Before a run, and after a run that found no ticked row, the bar is empty
//   and has no text.
// - The total is counted again as each device begins: the devices already
//   handled plus the ticked rows from this one on. Ticks changed during the
//   run count when the run reaches their rows; a row ticked behind it does
//   not, as the run does not go back.
// - A device counts as done when its steps are over and the run has not
//   failed. At the first failure the bar stops: it keeps the devices done
//   before and the text of the device that failed, for the rest of the run
//   and after it.
// - A successful run ends with the bar full.

#include <QString>

namespace update {

struct TProgressBar {
    int value = 0;
    int maximum = 1; // never 0: a bar of range 0 to 0 shows "busy" instead of empty
    QString text;
    int card = -1; // the card number of the device the text names; -1 for none

    bool operator==(const TProgressBar&) const = default;
};

class TRunProgress {
public:
    static TProgressBar Empty() { return {}; }

    // The run reaches a ticked row; tickedFromHere counts it and the ticked
    // rows after it; card is its card number.
    TProgressBar DeviceBegins(int tickedFromHere, int card = -1);
    // The row's steps are over; runSucceeds is the run's overall success after them.
    TProgressBar DeviceEnds(bool runSucceeds);
    TProgressBar RunEnds(bool success);

private:
    TProgressBar Bar() const;

    int m_done = 0;
    int m_current = 0; // 1-based; 0 until the first device begins
    int m_total = 0;
    int m_card = -1;
    bool m_stopped = false;
};

} // namespace update
