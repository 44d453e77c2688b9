/*
 * Clones each source, closes gaps on the clone and keeps it only if something changed. The results
 * list stays in step with the sources through null entries, while two shorter lists pair changed
 * sources with their replacements for a single undo step.
 */
#include "geometry/ShapeCloser.h"

#include "shapes/PathShape.h"
#include "shapes/ShapeCommandUndo.h"

#include <QCoreApplication>

bool ShapeCloser::Apply(float tolerance, int mode, ShapeCommandUndo& undo)
{
    processed = 0;
    closedCount = 0;
    results.clear();
    if (sources.isEmpty()) return false;
    QList<Shape*> oldShapes, newShapes;
    for (Shape* src : sources) {
        ++processed;
        Shape* copy = src->Clone(nullptr);
        copy->OwnerArray = src->OwnerArray;
        auto* path = copy->GetType() == ShapeType::Path ? static_cast<PathShape*>(copy) : nullptr;
        bool changed = false;
        if (path) {
            // Baking first makes the tolerance apply to the gap as placed: under a scale of 2, a
            // stored gap of 0.1 counts as 0.2.
            path->BakeTransform(0);
            changed = path->CloseGaps(tolerance, mode != 0);
        }
        if (!changed) {
            delete copy;
            results.append(nullptr);
            continue;
        }
        results.append(copy);
        ++closedCount;
        oldShapes.append(src);
        newShapes.append(copy);
    }
    // With nothing closed, no empty step reaches the undo history.
    if (newShapes.isEmpty()) return false;
    undo.ReplaceShapes(oldShapes, newShapes, QCoreApplication::translate("ShapeCloser", "Close Shapes"));
    return true;
}
