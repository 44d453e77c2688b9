#pragma once

#include <QMutex>

#include <atomic>

// Fixed-size byte ring shared between a transport's I/O thread and its caller.
// Each ring has one producer and one consumer; every copy holds the mutex,
// while the fill level is read without it (a poll of the I/O thread must not
// make the other side wait).
class RxBuffer
{
public:
    explicit RxBuffer(int capacity);
    ~RxBuffer();
    RxBuffer(const RxBuffer&) = delete;
    RxBuffer& operator=(const RxBuffer&) = delete;

    // Returns the bytes stored: min(n, free space).
    int Write(const char* src, int n);
    // Returns the bytes taken: min(n, count).
    int Read(char* dst, int n);
    // Takes one line with the run of CR/LF bytes that follows it; 0 when no
    // terminator lies within the first min(n, count) bytes.
    int ReadLine(char* dst, int n);
    void Clear();

    int Count() const;
    int Free() const { return capacity - Count(); }
    int Capacity() const { return capacity; }

private:
    mutable QMutex mutex;
    char* storage = nullptr;
    const int capacity;
    int writeIndex = 0;
    int readIndex = 0;
    std::atomic<int> count { 0 };
};
