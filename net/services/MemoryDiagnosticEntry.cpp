/*
 * Fills a heap block with a fixed pattern and finds and describes the words that no longer hold
 * it. The comparisons read the block anew on each call, while failed reflects only failedAt, which
 * the checking code sets from outside. There is no locking here.
 */
#include "net/services/MemoryDiagnosticEntry.h"

#include <QDebug>

#include <cstring>

MemoryDiagnosticEntry::MemoryDiagnosticEntry(QByteArray entryName)
    : block(new quint32[Words])
    , name(std::move(entryName))
{
    for (int i = 0; i < Words; ++i)
        block[i] = Pattern;
}

int MemoryDiagnosticEntry::firstDifference() const
{
    if (!block) return -1;
    // Stops at the first damaged word; an intact block is read to its end.
    for (int i = 0; i < Words; ++i) {
        if (block[i] != Pattern) return i;
    }
    return -1;
}

int MemoryDiagnosticEntry::differenceCount() const
{
    if (!block) return 0;
    int count = 0;
    for (int i = 0; i < Words; ++i)
        count += block[i] != Pattern;
    return count;
}

void MemoryDiagnosticEntry::Verify() const
{
    if (!block) return;
    QString line = QStringLiteral("memory block failed integrity check:") + QString::fromLatin1(name);
    if (const int count = differenceCount()) line += QStringLiteral(" %1 bytes different").arg(count);
    qDebug().noquote() << line;
}

QString MemoryDiagnosticEntry::DescribeDifferences(int columns) const
{
    if (!block || columns <= 0) return QString();
    // 32 columns give 32 words to a character. When the division leaves a rest, the map gets
    // longer: 3 columns give groups of 341 words and a fourth character for word 1023. Above 1024
    // columns a group is one word.
    const int group = qMax(1, Words / columns);
    QString map;
    for (int start = 0; start < Words; start += group) {
        bool differs = false;
        for (int i = start; i < qMin(start + group, Words) && !differs; ++i)
            differs = block[i] != Pattern;
        map += QLatin1Char(differs ? '*' : '.');
    }
    QString runs;
    bool inRun = false;
    for (int i = 0; i < Words; ++i) {
        if (block[i] == Pattern) {
            if (inRun) runs += QStringLiteral("\" ");
            inRun = false;
            continue;
        }
        // Neighbouring damaged words share one quoted run. If only word 5 differs and holds 0x41,
        // a little-endian machine shows 5:"A\x00\x00\x00" after the count.
        if (!inRun) runs += QString::number(i) + QStringLiteral(":\"");
        inRun = true;
        unsigned char bytes[4];
        std::memcpy(bytes, &block[i], 4);
        for (const unsigned char byte : bytes) {
            if (byte >= 0x20 && byte <= 0x7E)
                runs += QLatin1Char(char(byte));
            else
                runs += QStringLiteral("\\x")
                    + QString::number(byte, 16).rightJustified(2, QLatin1Char('0')).toUpper();
        }
    }
    // Closes a run that reaches the last word, where no intact word follows to do it.
    if (inRun) runs += QStringLiteral("\" ");
    return map + QStringLiteral(" (diff ") + QString::number(differenceCount()) + QStringLiteral(") ") + runs;
}

QString MemoryDiagnosticEntry::Line() const
{
    // The arg call with several strings replaces all places in one pass, so a percent sign in the
    // name is not taken for a place marker.
    return QStringLiteral("[%1%2 %3]")
        .arg(failed() ? QStringLiteral("FAIL:") : QStringLiteral("  ok:"),
            QString::number(quintptr(this), 16), QString::fromLatin1(name));
}

QString MemoryDiagnosticEntry::FullLine() const
{
    if (!failed()) return Line();
    return Line() + QStringLiteral("  ") + DescribeDifferences(32);
}
