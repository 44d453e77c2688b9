/*
 * Sums the time spent between laps under step names and prints the totals in microseconds. Both
 * the instance's flag and the process-wide switch must be on, and the methods check them at every
 * call. The destructor reports whatever laps are left.
 */
#include "cnc/builder/StepTimer.h"

#include <QDebug>

#include <atomic>

namespace {
std::atomic<bool> timingOn { false };
}

void StepTimer::setTimingSwitch(bool on)
{
    timingOn = on;
}

bool StepTimer::timingSwitch()
{
    return timingOn.load();
}

StepTimer::StepTimer(bool enabledIn)
    : enabled(enabledIn)
{
    reserve(8);
    if (active()) clock.start();
}

void StepTimer::reserve(qsizetype n)
{
    if (!active()) return;
    names.reserve(n);
    times.reserve(n);
}

StepTimer::~StepTimer()
{
    report();
}

bool StepTimer::active() const
{
    return enabled && timingOn.load();
}

void StepTimer::lap(const QString& step)
{
    if (!active()) return;
    // The switch may have been turned on after construction.
    const qint64 ns = clock.isValid() ? clock.nsecsElapsed() : 0;
    // A repeated name adds to its earlier entry, so a step inside a loop gives one line.
    const qsizetype at = names.indexOf(step);
    if (at >= 0) {
        times[at] += ns;
    } else {
        names.append(step);
        times.append(ns);
    }
    clock.start();
}

void StepTimer::report()
{
    if (!active()) return;
    for (qsizetype i = 0; i < names.size(); ++i)
        qDebug().noquote() << QStringLiteral("  %1:%2uSec").arg(names[i]).arg(times[i] / 1000);
    // Cleared so that the destructor does not print these laps again.
    names.clear();
    times.clear();
    clock.start();
}
