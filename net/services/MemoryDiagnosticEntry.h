#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

// One sentinel block of the memory diagnostic: 1024 words of a known pattern
// on the heap, among the program's own allocations.
class MemoryDiagnosticEntry
{
public:
    static constexpr int Words = 1024;
    static constexpr quint32 Pattern = 42000042; // 0x0280DEAA

    explicit MemoryDiagnosticEntry(QByteArray name);

    // The first word that lost the pattern, -1 while intact (or without a block).
    int firstDifference() const;
    int differenceCount() const;
    bool failed() const { return failedAt != 0; }

    // Logs "memory block failed integrity check:<name>" with the count of
    // differing words.
    void Verify() const;
    // A map of the block (one character per 1024/columns words, "*" where a
    // word differs), " (diff N) " and each run of differing words as its
    // first index and its bytes in memory order.
    QString DescribeDifferences(int columns) const;
    // "[FAIL:<address> <name>]" or "[  ok:<address> <name>]".
    QString Line() const;
    // The line, and for a failed entry its differences.
    QString FullLine() const;

    std::shared_ptr<quint32[]> block;
    QByteArray name;
    // Milliseconds since the epoch when the corruption was first seen; 0 while intact.
    qint64 failedAt = 0;
};
