#include "shapes/ShapeRefCounts.h"

#include "core/CutSettingServices.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"

#include <QDebug>

void ChangeShapeRefCounts(Shape* shape, int delta)
{
    if (!shape) return;
    if (shape->GetType() == ShapeType::Group) {
        for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
            ChangeShapeRefCounts(static_cast<Shape*>(n), delta);
        return;
    }
    if (CutSetting* cut = shape->GetFirstOperation()) {
        if (CutSettingServices::ChangeUseCount(cut, delta) < 0) qDebug() << "Cut RefCount < 0";
    }
    if (Layer* layer = shape->GetLayer()) {
        layer->useCount += delta;
        if (layer->useCount < 0) qDebug() << "Layer RefCount < 0";
    }
}
