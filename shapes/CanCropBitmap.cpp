#include "shapes/CanCropBitmap.h"

#include "core/CutSettingServices.h"
#include "core/ShapeSelection.h"
#include "shapes/GroupShape.h"

namespace {

constexpr int ProfileOperation = 0;

bool IsNonProfile(const CutSetting* cut)
{
    return cut && CutSettingServices::Type(cut) != ProfileOperation;
}

} // namespace

bool CanCropBitmap(const ShapeSelection& selection)
{
    if (selection.shapes.size() != 2 || !selection.shapes[0] || !selection.shapes[1]) return false;
    Shape* a = selection.shapes[0];
    Shape* b = selection.shapes[1];
    const bool aBitmap = a->GetType() == ShapeType::Bitmap;
    const bool bBitmap = b->GetType() == ShapeType::Bitmap;
    if (aBitmap == bBitmap) return false;
    Shape* bitmap = aBitmap ? a : b;
    Shape* other = aBitmap ? b : a;
    if (bitmap->HasFlag(Shape::UsesShape) || other->HasFlag(Shape::IsUsedBy)) return false;
    if (other->GetType() == ShapeType::Group) {
        auto* group = static_cast<GroupShape*>(other);
        QSet<CutSetting*> operations;
        group->CollectOperations(operations);
        if (operations.size() != 1 || IsNonProfile(*operations.begin())) return false;
        return group->AnyClosed();
    }
    if (IsNonProfile(other->GetFirstOperation())) return false;
    return other->IsClosed();
}
