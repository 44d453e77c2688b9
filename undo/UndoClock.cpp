#include "undo/UndoClock.h"

#include <QTime>

namespace UndoClock {

qint32 Stamp()
{
    return QTime::currentTime().msecsSinceStartOfDay();
}

bool FollowsClosely(qint32 earlier, qint32 later)
{
    const qint32 dt = ((later - earlier) % DayMs + DayMs) % DayMs;
    return dt <= MergeWindowMs;
}

} // namespace UndoClock
