#include "core/VariableTextSettings.h"

#include <algorithm>
#include <limits>

namespace {

qint32 ClampToInt32(qint64 v)
{
    return qint32(
        std::clamp<qint64>(v, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

} // namespace

void VariableTextSettings::Advance()
{
    // 64-bit so that a step past the largest number wraps instead of overflowing.
    const qint64 next = qint64(current) + increment;
    current = next > end ? start : ClampToInt32(next);
}

void VariableTextSettings::Retreat()
{
    const qint64 next = qint64(current) - increment;
    if (next >= start) {
        current = ClampToInt32(next);
        return;
    }
    if (increment <= 0) {
        // Nothing to wrap by; a zero step would divide by zero below.
        current = start;
        return;
    }
    const qint64 span = qint64(end) - start + 1;
    const qint64 wrapped = span - span % increment - increment + start;
    // A step wider than the range would land below start.
    current = wrapped < start ? start : ClampToInt32(wrapped);
}

void VariableTextSettings::ClearCsv()
{
    fileName.clear();
    rows.clear();
    recordCount = 0;
}

void VariableTextSettings::Reset()
{
    ClearCsv();
    current = 0;
    start = 0;
    end = 999;
    increment = 1;
    autoAdvance = false;
}

const QString& VariableTextSettings::CsvField(int row, int column) const
{
    static const QString empty;
    if (row < 0 || row >= rows.size()) return empty;
    const QStringList& fields = rows.at(row);
    if (column < 0 || column >= fields.size()) return empty;
    return fields.at(column);
}
