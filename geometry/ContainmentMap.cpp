/*
 * Fetches each shape's path once, then tests every ordered pair of shapes against those paths.
 */
#include "geometry/ContainmentMap.h"

#include "shapes/PathShape.h"

QHash<Shape*, QList<Shape*>> BuildContainmentMap(const QList<Shape*>& shapes)
{
    QHash<Shape*, PathShape*> paths;
    for (Shape* s : shapes)
        paths.insert(s, s->GetPath());
    QHash<Shape*, QList<Shape*>> map;
    for (Shape* q : shapes) {
        // Creating the entry before the checks gives groups and shapes without a path their empty
        // list.
        QList<Shape*>& inside = map[q];
        if (q->GetType() == ShapeType::Group) continue;
        PathShape* qp = paths.value(q);
        if (!qp) continue;
        for (Shape* s : shapes) {
            if (s == q || s->GetType() == ShapeType::Group) continue;
            PathShape* sp = paths.value(s);
            if (sp && qp->ContainsShape(*sp)) inside.append(s);
        }
    }
    return map;
}
