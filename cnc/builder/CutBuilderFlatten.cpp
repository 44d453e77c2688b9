#include "cnc/builder/CutBuilder.h"

#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeContext.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/model/ModelShape.h"

#include <QDebug>

namespace {

constexpr float GapTolerance = 0.0001f;
// Vertices of a drawn outline that lie this near the line past them are
// only float rounding off it.
constexpr float OutlineDeviation = 1e-5f;

} // namespace

void CutBuilder::FlattenShape(Shape* shape, QList<Shape*>& workingShapes, Shape* userLink)
{
    if (!shape) return;
    switch (shape->GetType()) {
    case ShapeType::Bitmap: {
        Shape* clone = shape->Clone(nullptr);
        clone->UsedBy = shape->Parent;
        clone->SetTransform(shape->GetWorldTransform());
        AddWorkingShape(clone, shape, workingShapes);
        return;
    }
    case ShapeType::Model: {
        // A model is cut through a bitmap of its depth map; without one there
        // is nothing to cut.
        auto* model = static_cast<ModelShape*>(shape);
        Shape* bitmap = makeDepthMapBitmap ? makeDepthMapBitmap(model, model->GetLayer()) : nullptr;
        if (!bitmap) {
            qDebug() << "Model shape without a depth map skipped";
            return;
        }
        bitmap->UsedBy = shape->Parent;
        bitmap->SetTransform(shape->GetWorldTransform());
        AddWorkingShape(bitmap, shape, workingShapes);
        return;
    }
    case ShapeType::Group:
        // The copies carry the link to the group; the design children stay as they are.
        for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
            FlattenShape(static_cast<Shape*>(n), workingShapes, shape);
        return;
    case ShapeType::VirtualArray:
        return; // its copies come from the array expansion
    default:
        break;
    }

    // Toolpaths keep the tool's radius from the outline to a ten-thousandth
    // of a millimetre: a copy that cut off a corner turning by a fraction of
    // a degree between long edges would bring them nearer than that.
    Shape* copy = shape->ToWorldPathShape(ShapeContext::OutputTolerance(), Matrix2 {}, OutlineDeviation);
    if (!copy) return;
    PathShape* path = copy->GetPath();
    if (path && path->IsCompound()) {
        copy->GetTabs(false);
        copy->SetTabsAutomatic(false);
        QList<PathShape*> runs;
        path->SplitSubPaths(runs);
        for (PathShape* run : std::as_const(runs)) {
            run->CloseGaps(GapTolerance, false);
            run->SetWorldCopy(true); // in world coordinates like the path it came from
            run->UsedBy = userLink;
            AddWorkingShape(run, shape, workingShapes);
        }
        delete copy;
        return;
    }
    if (path) path->CloseGaps(GapTolerance, false);
    copy->UsedBy = userLink;
    AddWorkingShape(copy, shape, workingShapes);
}

void CutBuilder::AddWorkingShape(Shape* path, Shape* source, QList<Shape*>& workingShapes)
{
    if (!path) return;
    const ShapeType type = path->GetType();
    if (type != ShapeType::Path && type != ShapeType::Bitmap) {
        qDebug() << "Can't add this shape type to flattened paths:" << path->TypeName();
        delete path;
        return;
    }
    workingSources.insert(path, source);
    workingShapes.append(path);
}
