#include "nesting/Packwise.h"

#include "nesting/LiveNestHandler.h"
#include "shapes/Shape.h"

void PackwiseSelection(const QList<Shape*>&, const Preferences&, Project&, UndoManager&, LiveNestHandler&) {}

void ApplyTransforms(const QList<Shape*>& shapes, const QList<Matrix2>& transforms)
{
    for (qsizetype i = 0; i < shapes.size() && i < transforms.size(); ++i) {
        shapes[i]->SetTransform(transforms[i]);
        shapes[i]->InvalidateAll();
    }
}
