#pragma once

// Processor clocks the stream benchmarks read: the whole process's, and the
// Grbl stream thread's own once it runs.
#include "CoreGui/laser/Protocol_GCode_Thread_Grbl.h"

#include <QDir>
#include <QFile>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <map>
#include <string>

inline double Seconds(const timespec& ts)
{
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

inline double ProcessCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return Seconds(ts);
}

// The Grbl stream thread, remembering its own CPU clock once it runs.
class TimedGrblThread : public Protocol_GCode_Thread_Grbl
{
public:
    using Protocol_GCode_Thread_Grbl::Protocol_GCode_Thread_Grbl;

    double CpuSeconds() const
    {
        if (!clockReady) return 0;
        timespec ts {};
        clock_gettime(clock, &ts);
        return Seconds(ts);
    }

protected:
    void run() override
    {
        if (pthread_getcpuclockid(pthread_self(), &clock) == 0) clockReady = true;
        Protocol_GCode_Thread_Grbl::run();
    }

private:
    clockid_t clock {};
    std::atomic<bool> clockReady { false };
};

// What each thread of the process costs, by its name (threads of one name
// add up): processor time and context switches, each a sleep the thread woke
// from or a preemption. The kernel's own run-time figure is read, so a thread
// that ended since the last look is missing from the next.
struct ThreadUse
{
    double cpuSeconds = 0;
    long long switches = 0;
    long long preemptions = 0; // of the switches, those the thread did not ask for
};
using ThreadUseMap = std::map<std::string, ThreadUse>;

inline ThreadUseMap ThreadUseBut(std::initializer_list<int> excludedTids)
{
    ThreadUseMap use;
    const QStringList tasks
        = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& tid : tasks) {
        if (std::find(excludedTids.begin(), excludedTids.end(), tid.toInt()) != excludedTids.end()) continue;
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
        QFile schedstat(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
        QFile status(QStringLiteral("/proc/self/task/%1/status").arg(tid));
        if (!comm.open(QIODevice::ReadOnly) || !schedstat.open(QIODevice::ReadOnly)
            || !status.open(QIODevice::ReadOnly))
            continue;
        ThreadUse& entry = use[comm.readAll().trimmed().toStdString()];
        // The first field is the time run, in nanoseconds.
        entry.cpuSeconds += schedstat.readAll().split(' ').value(0).toDouble() * 1e-9;
        for (const QByteArray& line : status.readAll().split('\n')) {
            const bool preempted = line.startsWith("nonvoluntary_ctxt_switches:");
            if (preempted || line.startsWith("voluntary_ctxt_switches:")) {
                const long long n = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
                entry.switches += n;
                if (preempted) entry.preemptions += n;
            }
        }
    }
    return use;
}

inline ThreadUseMap ThreadUseSince(const ThreadUseMap& before, const ThreadUseMap& after)
{
    ThreadUseMap since;
    for (const auto& [name, now] : after) {
        const auto was = before.find(name);
        ThreadUse d = now;
        if (was != before.end()) {
            d.cpuSeconds -= was->second.cpuSeconds;
            d.switches -= was->second.switches;
            d.preemptions -= was->second.preemptions;
        }
        if (d.switches > 0 || d.cpuSeconds > 0) since[name] = d;
    }
    return since;
}

inline long long TotalSwitches(const ThreadUseMap& use)
{
    long long total = 0;
    for (const auto& entry : use)
        total += entry.second.switches;
    return total;
}

inline void PrintThreadUse(const char* program, const ThreadUseMap& use, int lines)
{
    std::fprintf(stderr, "%s: threads, µs, wake-ups and of them preemptions per line:\n", program);
    for (const auto& [name, u] : use)
        std::fprintf(stderr, "  %8.2f  %6.3f  %6.3f  %s\n", u.cpuSeconds * 1e6 / lines,
            double(u.switches) / lines, double(u.preemptions) / lines, name.c_str());
}
