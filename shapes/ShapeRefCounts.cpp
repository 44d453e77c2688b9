#include "shapes/ShapeRefCounts.h"

#include "core/CutSettingServices.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"

#include <QDebug>
#include <QVarLengthArray>

void ChangeShapeRefCounts(Shape* shape, int delta)
{
    if (!shape) return;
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
        if (CutSetting* cut = s->GetFirstOperation()) {
            if (CutSettingServices::ChangeUseCount(cut, delta) < 0) qDebug() << "Cut RefCount < 0";
        }
        if (Layer* layer = s->GetLayer()) {
            layer->useCount += delta;
            if (layer->useCount < 0) qDebug() << "Layer RefCount < 0";
        }
    }
}
