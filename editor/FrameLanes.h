#pragma once

// What the frame's band drawing and its display list share: the threads that
// help the frame's thread, and fetching memory ahead of its use.

#include <QSemaphore>
#include <QThreadPool>

#include <cstddef>

// The threads that help the frame's thread; they sit idle between frames.
inline QThreadPool& FrameLanePool()
{
    static QThreadPool pool;
    return pool;
}

// Runs work(k) for lanes 1.. on the pool's threads and work(0) on this one,
// and waits for them; a lane that cannot start leaves its part to the others.
template<typename Work> void OnFrameLanes(int lanes, Work& work)
{
    QSemaphore finished;
    int helpers = 0;
    QThreadPool& pool = FrameLanePool();
    if (lanes > 1 && pool.maxThreadCount() < lanes - 1) pool.setMaxThreadCount(lanes - 1);
    for (int k = 1; k < lanes; ++k) {
        if (pool.tryStart([&work, &finished, k] {
                work(k);
                finished.release();
            }))
            ++helpers;
    }
    work(0);
    finished.acquire(helpers);
}

// Asks for the cache lines of [at, at + bytes).
inline void PrefetchBytes(const void* at, std::size_t bytes)
{
    constexpr quintptr Line = 64;
    const quintptr end = quintptr(at) + bytes;
    for (quintptr line = quintptr(at) & ~(Line - 1); line < end; line += Line)
        __builtin_prefetch(reinterpret_cast<const void*>(line));
}
