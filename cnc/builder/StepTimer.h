#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QStringList>

// Sums the time spent in named steps of a long computation and writes the
// totals to the debug log. Records nothing unless the process-wide switch is
// on and the timer itself is enabled.
class StepTimer
{
public:
    explicit StepTimer(bool enabled);
    ~StepTimer();
    StepTimer(const StepTimer&) = delete;
    StepTimer& operator=(const StepTimer&) = delete;

    void lap(const QString& step);
    // Room for n steps in both lists; only while the timer records.
    void reserve(qsizetype n);
    void report();

    const QStringList& stepNames() const { return names; }
    const QList<qint64>& stepTimes() const { return times; }

    static void setTimingSwitch(bool on);
    static bool timingSwitch();

private:
    bool active() const;

    QElapsedTimer clock;
    bool enabled = false;
    QList<qint64> times;
    QStringList names;
};
