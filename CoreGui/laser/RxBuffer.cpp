/*
 * A fixed-size ring buffer of bytes, filled by Write and emptied by Read or ReadLine. The mutex
 * guards the storage and both indexes, while Count reads the fill level without it. Neither side
 * waits: each call moves what fits or is there and returns that number.
 */
#include "CoreGui/laser/RxBuffer.h"

#include <QMutexLocker>

#include <algorithm>
#include <cstring>

RxBuffer::RxBuffer(int cap)
    : capacity(cap > 0 ? cap : 1)
{
    QMutexLocker lock(&mutex);
    storage = new char[capacity];
}

RxBuffer::~RxBuffer()
{
    QMutexLocker lock(&mutex);
    delete[] storage;
    storage = nullptr;
    writeIndex = readIndex = count = 0;
}

int RxBuffer::Count() const
{
    return count.load();
}

int RxBuffer::Write(const char* src, int n)
{
    if (n <= 0) return 0;
    QMutexLocker lock(&mutex);
    n = std::min(n, capacity - count.load());
    int left = n;
    while (left > 0) {
        // A copy stops at the end of storage and goes on from 0: with capacity 8 and writeIndex 6,
        // five bytes go in as 2 and then 3.
        const int piece = std::min(left, capacity - writeIndex);
        std::memcpy(storage + writeIndex, src, size_t(piece));
        src += piece;
        left -= piece;
        writeIndex += piece;
        if (writeIndex >= capacity) writeIndex = 0;
        count += piece;
    }
    return n;
}

int RxBuffer::Read(char* dst, int n)
{
    if (n <= 0) return 0;
    QMutexLocker lock(&mutex);
    n = std::min(n, count.load());
    int left = n;
    while (left > 0) {
        const int piece = std::min(left, capacity - readIndex);
        std::memcpy(dst, storage + readIndex, size_t(piece));
        dst += piece;
        left -= piece;
        readIndex += piece;
        if (readIndex >= capacity) readIndex = 0;
        count -= piece;
    }
    return n;
}

// Returns 0 and consumes nothing until a line end lies within the first n bytes. Adjacent line
// ends go with the line, so "ok\r\n\r\nabc" yields 6 bytes. No terminating zero is added.
int RxBuffer::ReadLine(char* dst, int n)
{
    int take = 0;
    {
        QMutexLocker lock(&mutex);
        const int limit = std::min(n, count.load());
        int i = 0;
        auto at = [&](int k) { return storage[(readIndex + k) % capacity]; };
        while (i < limit && at(i) != '\r' && at(i) != '\n')
            ++i;
        if (i >= limit) return 0;
        while (i < limit && (at(i) == '\r' || at(i) == '\n'))
            ++i;
        take = i;
    }
    // Read takes the mutex itself, so the scope above has to release it first.
    return Read(dst, take);
}

void RxBuffer::Clear()
{
    QMutexLocker lock(&mutex);
    writeIndex = readIndex = count = 0;
}
