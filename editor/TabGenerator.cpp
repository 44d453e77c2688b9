/*
 * Turns shapes into outlines in world coordinates, then walks the outlines and writes evenly
 * spaced tab points into the tab list of the shape each came from. Configure stores the shapes and
 * options that Generate reads, so it has to run first. The outlines and the pointer map back to
 * their shapes are filled side by side. Generate reduces counts, minimums and limits to one
 * spacing and one offset, which is all PlaceTabsAlongPath knows about.
 */
#include "editor/TabGenerator.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "geometry/PathTree.h"
#include "geometry/PathWalker.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <cmath>

namespace {

float OutlineTolerance()
{
    return theApp.preferences ? theApp.preferences->OutputTolerance : 0.01f;
}

QList<Point2>& CurrentTabList(Shape* shape)
{
    return shape->HasFlag(Shape::ManualTabMode) ? shape->ManualTabs : shape->AutoTabs;
}

} // namespace

QList<Point2> PlaceTabsAlongPath(
    const PathShape& outline, float spacing, float offset, const Matrix2& toShape)
{
    QList<Point2> tabs;
    QList<float> at;
    if (spacing <= 0.0f || outline.prims().isEmpty()) return tabs;
    PathWalker walker;
    walker.SetPath(&outline);
    const auto place = [&]() {
        Point2 p;
        walker.GetPoint(p);
        tabs.append(toShape.Map(p));
        at.append(walker.distance);
    };
    // With an offset the first step is shorter or longer than the rest: offset 12.5 and spacing 25
    // on a length of 100 give 12.5, 37.5, 62.5 and 87.5.
    if (offset == 0.0f) place();
    float step = offset > 0.0f ? offset : spacing;
    while (walker.Advance(step, false)) {
        place();
        step = spacing;
    }
    const float length = float(outline.GetLength(nullptr));
    // Length 100, spacing 30 and offset 0 give 0, 30, 60 and 90; the gap round the start is 10, so
    // 90 goes. The 0.001 keeps rounding from dropping a tab that fits exactly.
    if (tabs.size() > 1 && (length - at.last()) + offset < spacing - 0.001f) tabs.removeLast();
    return tabs;
}

void TabGenerator::Configure(const QList<Shape*>& shapes, bool bySpacing, float spacing, int count,
    int maximum, bool limitToMaximum, bool skipInner)
{
    Clear();
    settings.Set(shapes, bySpacing, spacing, count, maximum, limitToMaximum ? 1 : 0, skipInner);
}

void TabGenerator::Clear()
{
    settings.Clear();
    origin.clear();
}

void TabGenerator::Generate()
{
    // Runs before the checks below, so a count or spacing of 0 still removes the old tabs. The
    // list of the other tab mode stays as it is.
    for (Shape* shape : std::as_const(settings.Shapes))
        CurrentTabList(shape).clear();
    const bool bySpacing = settings.UseSpacing != 0;
    const int count = settings.TabCount;
    if ((!bySpacing && count <= 0) || (bySpacing && settings.Spacing <= 0.0f)) return;
    Clear();
    const float tolerance = OutlineTolerance();
    for (Shape* shape : std::as_const(settings.Shapes)) {
        QList<PathShape*> outlines;
        if (shape->GetType() == ShapeType::Group) {
            shape->CollectWorldSubPaths(outlines, tolerance);
        } else if (shape->GetType() == ShapeType::Bitmap || !shape->GetPath()) {
            continue;
        } else if (PathShape* world = shape->ToWorldPathShape(tolerance, Matrix2())) {
            if (world->IsCompound()) {
                world->SplitSubPaths(outlines);
                delete world;
            } else {
                outlines.append(world);
            }
        }
        for (PathShape* outline : std::as_const(outlines)) {
            settings.Results.append(outline);
            origin.insert(outline, shape);
        }
    }
    PathTree tree;
    if (settings.SkipInner) tree.Build(settings.Results, false, nullptr, 0, 0);
    const bool limited = settings.LimitMax != 0;
    for (Shape* item : std::as_const(settings.Results)) {
        auto* outline = static_cast<PathShape*>(item);
        Shape* shape = origin.value(outline);
        // Outlines collected from a group stay in the results and the nesting tree, but get no
        // tabs.
        if (!shape || shape->GetType() == ShapeType::Group) continue;
        if (outline->prims().isEmpty()) break;
        if (settings.SkipInner) {
            const PathTree::Node* node = tree.byShape.value(outline, nullptr);
            if (node && node->parent) continue;
        }
        const float length = float(outline->GetLength(nullptr));
        float spacing = settings.Spacing;
        float offset = 0.0f;
        if (!bySpacing) {
            spacing = length / float(count);
            offset = spacing / 2;
        } else if (count > 1 || limited) {
            // By distance, count is a minimum. Length 100 and spacing 30 give whole 3 and needed
            // 4: a count of 5 changes the spacing to 20, a maximum of 3 to 33.3.
            const int whole = int(std::floor(length / spacing));
            const int needed = int(std::ceil(length / spacing));
            if (whole < count) {
                spacing = length / float(count);
                offset = spacing / 2;
            } else if (limited && needed > settings.MaxTabCount) {
                spacing = settings.MaxTabCount > 0 ? length / float(settings.MaxTabCount) : 0.0f;
                offset = spacing / 2;
            }
        }
        if (spacing <= 0.0f) continue;
        // The walk runs in world units; the inverse transform takes the points back to the shape's
        // own coordinates.
        const QList<Point2> tabs
            = PlaceTabsAlongPath(*outline, spacing, offset, shape->GetWorldTransform().Inverted());
        CurrentTabList(shape).append(tabs);
    }
    settings.Computed = 1;
}
