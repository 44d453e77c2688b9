#pragma once

#include <QMutex>
#include <QSemaphore>

#include <utility>
#include <vector>

// A fixed ring of T between any number of producer threads and one consumer.
// A push waits while the ring is full; nothing is ever dropped. The cells are
// allocated once; popping leaves a default value behind.
template<typename T> class BoundedRing
{
public:
    explicit BoundedRing(int capacity)
        : freeSlots(capacity)
        , cells(size_t(capacity))
        , capacity(capacity)
    {
    }

    void push(T value)
    {
        QMutexLocker lock(&producers);
        freeSlots.acquire();
        store(std::move(value));
    }

    // False, leaving the ring as it is, when it is full.
    bool tryPush(T value)
    {
        QMutexLocker lock(&producers);
        if (!freeSlots.tryAcquire()) return false;
        store(std::move(value));
        return true;
    }

    // Consumer thread only.
    T pop()
    {
        usedSlots.acquire();
        return take();
    }

    // Consumer thread only; false when the ring is empty.
    bool tryPop(T& value)
    {
        if (!usedSlots.tryAcquire()) return false;
        value = take();
        return true;
    }

    int count() const { return usedSlots.available(); }
    int size() const { return capacity; }

private:
    void store(T value)
    {
        cells[size_t(writeIndex)] = std::move(value);
        writeIndex = (writeIndex + 1) % capacity;
        usedSlots.release();
    }

    T take()
    {
        T value = std::exchange(cells[size_t(readIndex)], T());
        readIndex = (readIndex + 1) % capacity;
        freeSlots.release();
        return value;
    }

    QMutex producers;
    QSemaphore freeSlots;
    QSemaphore usedSlots;
    std::vector<T> cells;
    const int capacity;
    int writeIndex = 0;
    int readIndex = 0;
};
