#include "shapes/ShapeRefCounts.h"

#include "core/CutRegistry.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/ShapeContext.h"

#include <QDebug>
#include <QVarLengthArray>

namespace {

void ChangeCounts(Shape* shape, int delta, bool operations)
{
    if (!shape) return;
    CutRegistry* registry = operations ? ShapeContext::Registry() : nullptr;
    // Groups are entered with a stack of their own, so that no depth of
    // nesting can exhaust the call stack.
    QVarLengthArray<Shape*, 32> pending { shape };
    while (!pending.isEmpty()) {
        Shape* s = pending.back();
        pending.pop_back();
        if (s->GetType() == ShapeType::Group) {
            for (MinNode* n = static_cast<GroupShape*>(s)->Children.tail; n; n = n->prev)
                pending.append(static_cast<Shape*>(n));
            continue;
        }
        if (operations) {
            // The leaf remembers how often it is counted, so that an
            // operation it is assigned to later, or taken off, gains or
            // loses that much: every operation the leaf is assigned to
            // counts it, not only the first one, which changes with the
            // operations' output switches.
            s->ProjectUses += delta;
            if (registry) registry->ShapeUsesChanged(s, delta);
        }
        if (Layer* layer = s->GetLayer()) {
            layer->useCount += delta;
            if (layer->useCount < 0) qDebug() << "Layer RefCount < 0";
        }
    }
}

} // namespace

void ChangeShapeRefCounts(Shape* shape, int delta)
{
    ChangeCounts(shape, delta, true);
}

void ChangeLayerRefCounts(Shape* shape, int delta)
{
    ChangeCounts(shape, delta, false);
}
