/*
 * Prints a Point3 for debugging and leaves the caller's stream settings unchanged.
 */
#include "core/Point3.h"

#include <QDebug>

QDebug operator<<(QDebug dbg, const Point3& p)
{
    QDebugStateSaver saver(dbg);
    dbg.nospace() << "Point3(" << p.x << ", " << p.y << ", " << p.z << ")";
    return dbg;
}
