/*
 * Keeps the device counts behind a run's progress bar: each call updates them where needed and
 * returns the bar to show, and after a failure they stay as they were.
 */
#include "update/run_progress.h"

#include <QCoreApplication>

#include <algorithm>

namespace update {

TProgressBar TRunProgress::DeviceBegins(int tickedFromHere, int card)
{
    if (!m_stopped) {
        m_current = m_done + 1;
        // With 2 done and 3 ticked from here on, this is device 3 of 5.
        m_total = m_done + std::max(tickedFromHere, 1);
        m_card = card;
    }
    return Bar();
}

TProgressBar TRunProgress::DeviceEnds(bool runSucceeds)
{
    if (!m_stopped && m_current > m_done) {
        if (runSucceeds)
            m_done = m_current;
        else
            m_stopped = true;
    }
    return Bar();
}

TProgressBar TRunProgress::RunEnds(bool success)
{
    // Rows unticked ahead of the run after their count are not waited for.
    if (success && !m_stopped)
        m_total = m_done;
    return Bar();
}

TProgressBar TRunProgress::Bar() const
{
    if (m_total == 0)
        return Empty();
    return {m_done, m_total, QCoreApplication::translate("Run", "Device %1 of %2").arg(m_current).arg(m_total), m_card};
}

} // namespace update
