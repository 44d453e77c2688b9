#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

#include <functional>

// How many points one operation's toolpaths may hold. Every point a
// generator makes in its loops goes through a ToolpathWriter, which takes it
// from here (links and retracts added around them do not): a setting that would
// make more (a tiny trochoidal step, a thin pass, a fine stepover) stops the
// operation with a message instead of filling memory until the program
// dies. The writers also ask here, a few times a second, whether the build
// was cancelled, so that a cancel reaches the innermost loops of every
// generator and not only the places that poll it between passes; the
// loops that only rework what was written ask the same way.
class ToolpathBudget
{
public:
    // About 0.4 GB of toolpath in the builder and a little over 1 GB more
    // once previewed: far beyond any job a machine finishes in a shift.
    static constexpr qsizetype DefaultLimit = 10'000'000;
    // What a whole job may hold: the preview, the simulation and the G-code
    // of a job take its operations together, so six operations each within
    // their own budget would still need six times the memory. The same
    // bound keeps a job's preview near the 1.5 GB of one full operation.
    static constexpr qsizetype JobLimit = DefaultLimit;

    // Takes room for n points; false, and spent from then on, when they
    // would not fit or the build was cancelled.
    bool Take(qsizetype n = 1);
    // Whether n more points would still fit.
    bool Fits(qsizetype n) const { return n >= 0 && n <= limit - used; }
    // A generator that can tell its output will not fit stops here, before
    // it writes the rest.
    void Refuse() { exceeded = true; }
    bool Exceeded() const { return exceeded; }
    bool Cancelled() const { return cancelled; }
    // Writers add nothing once the budget is spent or the build cancelled.
    bool Stopped() const { return exceeded || cancelled; }
    // For the long loops that write no points, and so take nothing from
    // here: the cancel check asked as the writers ask it, and whether to
    // stop. The loops ask on one turn in PollTurns, which keeps even the
    // clock off their cheapest turns.
    bool StopRequested();
    bool StopRequested(qsizetype turn) { return turn % PollTurns == 0 && StopRequested(); }
    static constexpr qsizetype PollTurns = 256;
    // Points taken so far: more than the toolpaths hold when some were
    // dropped again, never more than the limit.
    qsizetype Used() const { return used; }
    qsizetype Limit() const { return limit; }

    void SetLimit(qsizetype points) { limit = points; }
    // Asked while points are written; true cancels. Empty: never cancelled.
    void SetCancelCheck(std::function<bool()> check);
    // Forgets what was taken, the verdicts and the cancel check.
    void Reset();

private:
    // Points written between two looks at the clock; the clock itself is
    // cheap, the cancel check lets the user interface process its events.
    static constexpr int PollEvery = 4096;
    static constexpr qint64 PollMilliseconds = 50;

    void Poll();

    qsizetype limit = DefaultLimit;
    qsizetype used = 0;
    int sincePoll = 0;
    bool exceeded = false;
    bool cancelled = false;
    std::function<bool()> cancelCheck;
    QElapsedTimer sinceCheck;
};
