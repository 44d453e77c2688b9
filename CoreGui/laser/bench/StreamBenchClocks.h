#pragma once

// Processor clocks the stream benchmarks read: the whole process's, and the
// Grbl stream thread's own once it runs.
#include "CoreGui/laser/Protocol_GCode_Thread_Grbl.h"

#include <pthread.h>

#include <atomic>
#include <ctime>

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
