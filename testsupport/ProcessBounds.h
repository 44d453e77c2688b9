#pragma once

// The bounds a test's child process puts on itself, as a user's limits
// would, and what it measures against them: a plain build limits its address
// space, so that an allocation past the bound fails where it is made; a
// build with AddressSanitizer, which reserves terabytes of address space for
// itself and ends the process on a failed allocation, counts the heap at its
// peak instead (malloc hooks, without the sanitizer's own red zones and
// shadow). The CPU time is limited in both, so that a child running away
// shows as the signal it gets.

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <ctime>

#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QM_BOUNDS_ASAN 1
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void*, size_t), void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace ProcessBounds {

#ifdef QM_BOUNDS_ASAN
inline constexpr bool Sanitized = true;
#else
inline constexpr bool Sanitized = false;
#endif
// The CPU time a reading may take: 2 s, eight times that in a sanitizer
// build, which runs the code some four to eight times slower.
inline constexpr double ReadingMs = 2000.0 * (Sanitized ? 8 : 1);

// The sanitizer options a timed child runs with: the ones given, without
// the fake stacks that catch a use of a frame after its return. Those give
// every call that takes a local's address a frame on the heap, which costs
// a reading a third of its time again, past what the factor above allows;
// the untimed tests keep them.
inline QString TimedChildSanitizerOptions(const QString& given)
{
    QString options = given;
    if (!options.isEmpty()) options += QLatin1Char(':');
    return options + QStringLiteral("detect_stack_use_after_return=0");
}

inline std::atomic<qint64> heapNow { 0 };
inline std::atomic<qint64> heapPeak { 0 };

#ifdef QM_BOUNDS_ASAN
inline void MallocHook(const volatile void*, size_t size)
{
    const qint64 now = heapNow.fetch_add(qint64(size), std::memory_order_relaxed) + qint64(size);
    qint64 peak = heapPeak.load(std::memory_order_relaxed);
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) { }
}

inline void FreeHook(const volatile void* p)
{
    heapNow.fetch_sub(qint64(__sanitizer_get_allocated_size(p)), std::memory_order_relaxed);
}
#endif

// Bounds the process: memoryBytes of address space (or of counted heap),
// cpuSeconds of CPU time.
inline void Bound(qint64 memoryBytes, int cpuSeconds)
{
#ifdef QM_BOUNDS_ASAN
    (void)memoryBytes;
    __sanitizer_install_malloc_and_free_hooks(&MallocHook, &FreeHook);
#else
    const rlimit space { rlim_t(memoryBytes), rlim_t(memoryBytes) };
    setrlimit(RLIMIT_AS, &space);
#endif
    const rlimit cpu { rlim_t(cpuSeconds), rlim_t(cpuSeconds) };
    setrlimit(RLIMIT_CPU, &cpu);
}

// The process's CPU time, in milliseconds.
inline double CpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The process's address space and resident memory now, in bytes.
inline void Memory(qint64& size, qint64& resident)
{
    long pages = 0;
    long inMemory = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &inMemory) != 2) pages = inMemory = 0;
        std::fclose(f);
    }
    size = qint64(pages) * sysconf(_SC_PAGESIZE);
    resident = qint64(inMemory) * sysconf(_SC_PAGESIZE);
}

// What the process holds now: its counted heap, or its resident memory.
inline qint64 HeldNow()
{
#ifdef QM_BOUNDS_ASAN
    return heapNow.load();
#else
    qint64 size = 0;
    qint64 resident = 0;
    Memory(size, resident);
    return resident;
#endif
}

// The bound that lets the process take so many bytes more than it has: of
// address space, or of counted heap.
inline qint64 MoreThanNow(qint64 bytes)
{
#ifdef QM_BOUNDS_ASAN
    return bytes;
#else
    qint64 size = 0;
    qint64 resident = 0;
    Memory(size, resident);
    return size + bytes;
#endif
}

// Starts the count of the peak from what is held now.
inline void ResetPeak()
{
    heapPeak = heapNow.load();
}

// The most the process held: its counted heap since the last reset, or its
// resident memory over its life.
inline qint64 Peak()
{
#ifdef QM_BOUNDS_ASAN
    return heapPeak.load();
#else
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) << 10;
#endif
}

} // namespace ProcessBounds
