/*
 * Writes a Point2 to a debug stream, restoring the stream's formatting afterwards.
 */
#include "core/Point2.h"

#include <QDebug>

QDebug operator<<(QDebug dbg, const Point2& p)
{
    QDebugStateSaver saver(dbg);
    dbg.nospace() << "Point2(" << p.x << ", " << p.y << ")";
    return dbg;
}
