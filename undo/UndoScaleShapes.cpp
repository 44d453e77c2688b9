#include "undo/UndoScaleShapes.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/ArrayShape.h"
#include "undo/UndoShapeRules.h"

#include <cmath>

namespace {
Point2 centreOf(Shape* shape)
{
    const Rect2 b = shape->GetBounds();
    return Point2(b.x + b.width / 2, b.y + b.height / 2);
}
} // namespace

UndoScaleShapes::UndoScaleShapes(const QList<Shape*>& shapes, const Point2& factors, const Point2& centre)
    : factors(factors)
    , centre(centre)
    , shapes(shapes)
{
    mirrorX = factors.x == -1.0f && std::fabs(factors.y) == 1.0f;
    mirrorY = std::fabs(factors.x) == 1.0f && factors.y == -1.0f;
    isMirror = mirrorX || mirrorY;
    Redo();
}

UndoScaleShapes::UndoScaleShapes(Shape* shape, const Point2& factors)
    : UndoScaleShapes(QList<Shape*> { shape }, factors, centreOf(shape))
{
}

QString UndoScaleShapes::DisplayName() const
{
    return QStringLiteral("Scale Selection");
}

bool UndoScaleShapes::IsUniform() const
{
    return !isMirror && std::fabs(factors.x - factors.y) < 1e-6f;
}

bool UndoScaleShapes::LeftOut(const Shape* shape) const
{
    if (shape->IsLocked()) return true;
    // A uniform scale does take a text along its path.
    return !IsUniform() && UndoShapeRules::IsLeftOut(shape);
}

void UndoScaleShapes::MirrorArrays()
{
    if (!isMirror || !mirroredArrays) return;
    for (auto it = mirroredArrays->cbegin(); it != mirroredArrays->cend(); ++it) {
        ArrayShape* array = it.key();
        if (array->Sources.size() != it.value().size()) continue;
        if (mirrorX) {
            array->Params.ColumnReverseDir = !array->Params.ColumnReverseDir;
            array->Params.RowShift = -array->Params.RowShift;
        } else {
            array->Params.RowReverseDir = !array->Params.RowReverseDir;
            array->Params.ColumnShift = -array->Params.ColumnShift;
        }
    }
}

void UndoScaleShapes::Redo()
{
    mirroredArrays.reset();
    savedTransforms.clear();
    savedSizes.clear();
    savedTabs.clear();
    resized.clear();
    for (Shape* shape : shapes) {
        if (LeftOut(shape)) continue;
        if (isMirror && shape->OwnerArray && shape->OwnerArray->GetType() == ShapeType::VirtualArray) {
            if (!mirroredArrays) mirroredArrays.reset(new QMap<ArrayShape*, QSet<Shape*>>);
            (*mirroredArrays)[static_cast<ArrayShape*>(shape->OwnerArray)].insert(shape);
        }
        Matrix2 t = shape->Transform;
        const Rect2 bounds = shape->GetBounds();
        savedTransforms.append(t);
        savedSizes.append(Point2(bounds.width, bounds.height));
        resized.append(char(0));
        t.Translate(Point2(-centre.x, -centre.y));
        t.Scale(factors);
        t.Translate(centre);
        shape->SetTransform(t);
        savedTabs.append(UndoShapeRules::TabSnapshot(shape));
    }
    MirrorArrays();
    sendLaserEvent(LE_SHAPES_CHANGED);
    sendLaserEvent(LE_SHAPES_EDITED);
}

void UndoScaleShapes::Undo()
{
    int i = 0;
    for (Shape* shape : shapes) {
        if (LeftOut(shape)) continue;
        if (i >= savedTransforms.size()) break;
        UndoShapeRules::RestoreTabs(shape, savedTabs.at(i));
        shape->SetTransform(savedTransforms.at(i));
        ++i;
    }
    MirrorArrays();
    savedTransforms.clear();
    savedSizes.clear();
    savedTabs.clear();
    resized.clear();
    sendLaserEvent(LE_SHAPES_CHANGED);
    sendLaserEvent(LE_SHAPES_EDITED);
}
