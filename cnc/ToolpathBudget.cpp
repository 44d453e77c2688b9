/*
 * Counts points against the limit and latches a stop once they do not fit or the cancel check says
 * so; only Reset lifts it.
 */
#include "cnc/ToolpathBudget.h"

#include <algorithm>

bool ToolpathBudget::Take(qsizetype n)
{
    if (Stopped()) return false;
    if (!Fits(n)) {
        exceeded = true;
        return false;
    }
    // Capping n keeps the int small: at most 4095 + 4096 = 8191, even for a request of millions.
    sincePoll += int(std::min<qsizetype>(n, PollEvery));
    if (sincePoll >= PollEvery) {
        Poll();
        if (cancelled) return false;
    }
    used += n;
    return true;
}

bool ToolpathBudget::StopRequested()
{
    if (!Stopped()) Poll();
    return Stopped();
}

void ToolpathBudget::Poll()
{
    sincePoll = 0;
    if (!cancelCheck) return;
    // An invalid timer lets the first poll ask at once.
    if (sinceCheck.isValid() && sinceCheck.elapsed() < PollMilliseconds) return;
    sinceCheck.start();
    if (cancelCheck()) cancelled = true;
}

void ToolpathBudget::SetCancelCheck(std::function<bool()> check)
{
    cancelCheck = std::move(check);
    sinceCheck.invalidate();
    sincePoll = 0;
}

void ToolpathBudget::Reset()
{
    used = 0;
    sincePoll = 0;
    exceeded = false;
    cancelled = false;
    cancelCheck = nullptr;
    sinceCheck.invalidate();
}
