/*
 * Holds what a toolpath build shares between operations: temporary copies of array shapes, results
 * and generated objects. ExpandArray turns an array into real copies, and a callback notes for
 * each leaf copy the operations of its source. OperationShapes then joins those copies, and the
 * shapes of an automatically used layer, to the registry's own list, so arrays have to be expanded
 * before it is asked. The builder owns the copies and clears pointers to them from results and job
 * lists before deleting them. Separate helpers count depth steps and measure the extent of the
 * paths.
 */
#include "cnc/builder/CutBuilder.h"

#include "app/Preferences.h"
#include "cnc/Cut_Cnc.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/ShapeServices.h"
#include "project/Project.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"

#include <cmath>
#include <limits>

namespace {

// Gives each leaf copy of an array the operations its source has in the
// build's registry. The registry itself is left alone: the copies live only
// as long as the builder.
class ArrayCopyOperations : public ShapeCopyCallback
{
public:
    ArrayCopyOperations(const CutRegistry* registry, QHash<CutSetting*, QList<Shape*>>& out)
        : registry(registry)
        , out(out)
    {
    }

    void ShapeCopied(Shape* copy, Shape* source) override
    {
        if (!registry || !copy || !source || copy->GetType() == ShapeType::Group) return;
        for (CutSetting* op : registry->CutsOf(source, false))
            out[op].append(copy);
    }

private:
    const CutRegistry* registry;
    QHash<CutSetting*, QList<Shape*>>& out;
};

// Recognises a path that is a single line whose first point has no x, such as a bare change of
// height.
bool IsRetractPath(const Toolpath& path)
{
    return path.verts.size() == 2 && path.lines.size() == 1 && path.verts[0].x == Toolpath::NotGiven;
}

} // namespace

CutBuilder::CutBuilder() = default;

CutBuilder::~CutBuilder()
{
    Reset();
}

void CutBuilder::Reset()
{
    // This goes first because it walks results and workingSources to unlink the copies. The
    // unlinking matters even though both are cleared next, since a result is a shared pointer that
    // others may still hold.
    DeleteArrayCopies();
    results.clear();
    workingSources.clear();
    DeleteGenerated();
}

void CutBuilder::DeleteGenerated()
{
    qDeleteAll(ownedObjects);
    ownedObjects.clear();
}

void CutBuilder::DeleteArrayCopies()
{
    if (!ownedArrayCopies.isEmpty()) {
        // Results and job lists must not keep pointers to the copies.
        QSet<Shape*> gone;
        for (Shape* copy : std::as_const(ownedArrayCopies)) {
            gone.insert(copy);
            // The groups between a leaf and its copy go with it.
            for (Shape* leaf : CollectLeafShapes(copy))
                for (Shape* s = leaf; s && s != copy; s = s->Parent)
                    gone.insert(s);
        }
        const auto isGone = [&gone](Shape* s) { return gone.contains(s); };
        // Working paths made from copies point at the copied groups; the
        // committed records outlive the copies in their operations.
        const auto unlink = [&gone](const QList<Shape*>& list) {
            // The listed shapes stay and only their links to vanished groups are cleared. The
            // links are compared as addresses, never followed.
            for (Shape* s : list) {
                if (!s) continue;
                if (gone.contains(s->OriginGroup)) s->OriginGroup = nullptr;
                if (gone.contains(s->UsedBy)) s->UsedBy = nullptr;
            }
        };
        for (const auto& info : std::as_const(results)) {
            if (!info) continue;
            info->shapes.removeIf(isGone);
            unlink(info->workingShapes);
            unlink(info->tempShapes);
        }
        jobShapes.removeIf(isGone);
        // erase returns the next entry, so the loop advances by hand only when it keeps one.
        for (auto it = workingSources.begin(); it != workingSources.end();)
            it = gone.contains(it.value()) ? workingSources.erase(it) : std::next(it);
        for (Shape* s : std::as_const(gone))
            arrayLeafShapes.remove(s);
    }
    qDeleteAll(ownedArrayCopies);
    ownedArrayCopies.clear();
    arrayCopyShapes.clear();
}

int CutBuilder::StepCount(float depth, float step)
{
    const float q = depth / step;
    // A zero step divides to infinity, or to NaN when the depth is zero too, and both count as no
    // steps.
    if (!std::isfinite(q) || q <= 0.0f) return 0;
    // A step a file made a hair thin counts more steps than an int holds.
    if (q >= float(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    // A part step counts as a whole one: 4 mm at 2 mm gives 2 steps, 5 mm at 2 mm gives 3.
    return int(std::ceil(q));
}

QRectF CutBuilder::GetPathBounds() const
{
    // The limits start inside out, so the first real point sets all four. Without such a point the
    // flag stays false and an empty rectangle is returned instead of these extremes.
    float minX = std::numeric_limits<float>::max(), minY = minX;
    float maxX = -minX, maxY = -minX;
    bool any = false;
    for (const auto& info : results) {
        if (!info) continue;
        for (int i = 0; i < info->toolpaths.size(); ++i) {
            const Toolpath& path = info->toolpaths[i];
            if (i == 0 && IsRetractPath(path)) continue;
            for (const ToolpathVert& v : path.verts) {
                // Marker points that only carry a travel height have no position.
                if (v.x == Toolpath::NotGiven || v.y == Toolpath::NotGiven) continue;
                any = true;
                minX = std::min(minX, v.x);
                minY = std::min(minY, v.y);
                maxX = std::max(maxX, v.x);
                maxY = std::max(maxY, v.y);
            }
        }
    }
    if (!any) return QRectF(0, 0, 0, 0);
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

// A shape passes if it is listed itself, is a leaf of an expanded array, or if it or a group above
// it belongs to a listed array. Lying inside a listed group is not enough.
bool CutBuilder::IsShapeAllowed(Shape* shape) const
{
    if (!shape) return false;
    if (allowedShapes.contains(shape) || arrayLeafShapes.contains(shape)) return true;
    for (Shape* s = shape; s; s = s->Parent)
        if (s->OwnerArray && allowedShapes.contains(s->OwnerArray)) return true;
    return false;
}

void CutBuilder::AddAutoLayerShapes(CutSetting* op, QList<Shape*>& list) const
{
    const auto* cnc = dynamic_cast<const Cut_Cnc*>(op);
    if (!cnc || !cnc->doAutoUseLayer || int(cnc->autoUseLayer) >= theApp.layers.size()) return;
    const Project* project = theApp.project;
    if (!project) return;
    // Stands in when the application has no preferences loaded, and is built once for the whole
    // run.
    static const bool discardByDefault = Preferences().DiscardOutOfBoundsShapes;
    const bool discard = theApp.preferences ? theApp.preferences->DiscardOutOfBoundsShapes : discardByDefault;
    Rect2 stock;
    stock.width = theApp.workArea.stockSize.width;
    stock.height = theApp.workArea.stockSize.height;

    QList<Shape*> pageShapes;
    project->ListCurrentPageShapes(pageShapes, false);
    for (Shape* s : std::as_const(pageShapes)) {
        const Layer* layer = s->GetLayer();
        if (!layer || layer->index != int(cnc->autoUseLayer)) continue;
        if (discard && !stock.ContainsRect(s->GetBounds())) continue;
        // A shape may be both assigned to the operation and on its layer, and must be listed once.
        if (!list.contains(s)) list.append(s);
    }
}

// Adds each array once. The way up covers arrays that own the shape or a group around it; the
// recursion into children switches it off, because those ancestors have been visited already.
void CutBuilder::CollectArrays(Shape* shape, QList<ArrayShape*>& arrays, bool walkUp) const
{
    if (!shape) return;
    const auto add = [&arrays](ArrayShape* array) {
        if (!arrays.contains(array)) arrays.append(array);
    };
    if (walkUp) {
        for (Shape* s = shape; s; s = s->Parent)
            if (s->OwnerArray && s->OwnerArray->GetType() == ShapeType::VirtualArray)
                add(static_cast<ArrayShape*>(s->OwnerArray));
    }
    if (shape->GetType() == ShapeType::Group) {
        for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
            CollectArrays(static_cast<Shape*>(n), arrays, false);
    } else if (shape->GetType() == ShapeType::VirtualArray) {
        add(static_cast<ArrayShape*>(shape));
    }
}

void CutBuilder::ExpandArray(ArrayShape* array)
{
    if (!array) return;
    ArrayCopyOperations linker(arrayRegistry, arrayCopyShapes);
    ShapeCopyCallback* const keptCallback = array->Params.CopyCallback;
    const bool keptUse = array->Params.UseCopyCallback;
    // The linker lives on this function's stack, so the array's own callback has to be back in
    // place before the return. The swap comes before the rebuild so that copies made from there on
    // are reported to it.
    array->Params.CopyCallback = &linker;
    array->Params.UseCopyCallback = true;
    array->Rebuild(true);
    array->Params.Materialize();
    const QList<Shape*> copies = array->Params.MaterializedCopies;
    // Emptying the array's list hands the copies over: from here the builder alone deletes them.
    array->Params.MaterializedCopies.clear();
    array->Params.CopyCallback = keptCallback;
    array->Params.UseCopyCallback = keptUse;

    for (Shape* copy : copies) {
        copy->InvalidateAll();
        copy->RefreshBounds();
        copy->Flags2 |= Shape::Changed;
        ownedArrayCopies.append(copy);
        // Registering the leaves is what lets IsShapeAllowed accept the copies.
        for (Shape* leaf : CollectLeafShapes(copy))
            arrayLeafShapes.insert(leaf);
    }
}

QList<Shape*> CutBuilder::OperationShapes(CutRegistry* registry, CutSetting* op) const
{
    // Without a registry the list starts empty, but copies and layer shapes are still added.
    QList<Shape*> shapes = registry ? registry->ShapesOf(op) : QList<Shape*> {};
    for (Shape* copy : arrayCopyShapes.value(op))
        if (!shapes.contains(copy)) shapes.append(copy);
    AddAutoLayerShapes(op, shapes);
    return shapes;
}
