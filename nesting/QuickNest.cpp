#include "nesting/QuickNest.h"

#include "app/Preferences.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "nesting/NestData.h"
#include "project/undo/ShapesToPage.h"
#include "project/undo/UndoNestToPages.h"
#include "shapes/Shape.h"
#include "shapes/ShapeContext.h"
#include "undo/UndoGroup.h"
#include "undo/UndoManager.h"
#include "undo/UndoSetShapeTransforms.h"

#include <QCoreApplication>
#include <QObject>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

Point2 BoundsCentre(Shape* shape)
{
    const Rect2 b = shape->GetBounds();
    return Point2(b.x + b.width * 0.5f, b.y + b.height * 0.5f);
}

// The rotation by the angle that Matrix2::Rotate applies, exact for whole
// quarter turns: a float right angle's cosine is about -4e-8, not 0, and
// scaled by a shape's distance from the origin that leaves its box a few
// ten-thousandths larger than the gap the box exactly fills.
Matrix2 TurnBy(float angle)
{
    constexpr double quarter = std::numbers::pi / 2.0;
    const double turns = std::round(double(angle) / quarter);
    if (std::fabs(double(angle) - turns * quarter) <= 1e-6) {
        const int q = ((int(turns) % 4) + 4) % 4;
        const float c = q == 0 ? 1.0f : (q == 2 ? -1.0f : 0.0f);
        const float s = q == 1 ? 1.0f : (q == 3 ? -1.0f : 0.0f);
        return Matrix2(c, -s, s, c, 0.0f, 0.0f);
    }
    Matrix2 m;
    m.Rotate(angle);
    return m;
}

// The shape's transform turned by the angle (radians, clockwise) about the
// centre of its bounds.
void TurnAboutCentre(Shape* shape, float angle)
{
    const Point2 centre = BoundsCentre(shape);
    Matrix2 m = shape->Transform;
    m.Translate(Point2(-centre.x, -centre.y));
    m = Matrix2::Multiply(m, TurnBy(angle));
    m.Translate(centre);
    shape->SetTransform(m);
}

} // namespace

QuickNestSheetResult QuickNestRunSheet(const QList<Shape*>& remaining, NestOptimizer::Size sheet,
    const DPoint2& origin, const Preferences& prefs, const NestData& data)
{
    QuickNestSheetResult result;
    QList<NestItem> items;
    items.reserve(remaining.size());
    for (Shape* copy : remaining) {
        // Sized as drawn; placed by the corner the copy's floats give it.
        const DRect2 own = data.OwnBounds(copy);
        Rect2 box = copy->GetBounds();
        box.width = float(own.width);
        box.height = float(own.height);
        items.append(NestItem(copy, box, prefs.DockPadding));
    }
    const NestOptimizer::Size used = NestOptimizer::Execute(items, sheet, !prefs.DockQuickNestLockRotation);
    if (used.width * used.height == 0.0f || used.width > sheet.width || used.height > sheet.height) {
        result.failed = true;
        return result;
    }
    const float quarter = (prefs.mirrorX == prefs.mirrorY ? 90.0f : -90.0f) * 0.017453292f;
    for (const NestItem& item : std::as_const(items)) {
        if (!item.isPlaced) {
            result.unplaced.append(item.shape);
            continue;
        }
        if (item.placed.rotated) TurnAboutCentre(item.shape, quarter);
        // In double: a copy moves by as far as it was drawn from the sheet,
        // and floats hold such a move only to their step there.
        const DRect2 b = data.OwnBounds(item.shape);
        const double dx = origin.x + item.placed.x + double(item.placed.width) / 2 - (b.x + b.width / 2);
        const double dy = origin.y + item.placed.y + double(item.placed.height) / 2 - (b.y + b.height / 2);
        DMatrix2 move = DMatrix2::Of(item.shape->GetWorldTransform());
        move.dx += dx;
        move.dy += dy;
        item.shape->Translate(Point2(float(dx), float(dy)));
        if (const PathTree::Node* node = data.NodeOf(item.shape))
            ApplyNestMove(node, move, data.sources, result.shapes, result.transforms, prefs.DockLockInner);
    }
    return result;
}

void QuickNestSelection(const QList<Shape*>& selection, const Preferences& prefs, UndoManager& undo)
{
    for (Shape* shape : selection)
        if (shape) shape->InvalidateAll();
    const QString& title = QuickNestFailureTitle();
    Shape* target = FindNestTarget(selection, title);
    if (!target) return;

    // The sheet and the parts measured as drawn: the placer's exact fit then
    // holds a panel as high as the sheet wherever either lies in the design.
    const SheetBounds drawn = MeasureSheet(target);
    Rect2 area = drawn.own;
    area.Inflate(prefs.DockPadding / 2.0f - prefs.DockEdgeBuffer);
    const NestOptimizer::Size sheet { area.width, area.height };
    const DPoint2 origin(drawn.place.x + area.x, drawn.place.y + area.y);

    const std::unique_ptr<NestData> data = PrepareNestData(selection, prefs, target, true);
    if (!prefs.DockQuickNestLockRotation) {
        // Sides of the smallest enclosing rectangle along the axes give the
        // smallest box the placer can be handed.
        for (Shape* part : std::as_const(data->parts))
            TurnAboutCentre(part, float(OrientedBoundingRect(part, prefs).phi));
    }

    QList<Shape*> remaining = data->parts;
    QList<Shape*> shapes;
    QList<Matrix2> transforms;
    std::vector<NestPageEntry> pages;
    bool objectsRemain = false;
    for (int sheetIndex = 0; !remaining.isEmpty(); ++sheetIndex) {
        QuickNestSheetResult run = QuickNestRunSheet(remaining, sheet, origin, prefs, *data);
        if (run.failed) {
            if (sheetIndex == 0) {
                ShapeContext::ShowCritical(title, QObject::tr("Optimization yielded zero bounding box"));
                return;
            }
            pages.pop_back();
            objectsRemain = true;
            break;
        }
        if (sheetIndex > 0) pages.back().shapes = CollectUniqueShapes(run.shapes);
        remaining = run.unplaced;
        shapes.append(run.shapes);
        transforms.append(run.transforms);
        if (remaining.isEmpty()) break;
        if (!prefs.NestMultisheet) {
            objectsRemain = true;
            break;
        }
        NestPageEntry page;
        Shape* sheetCopy = target->Clone(nullptr);
        sheetCopy->SetLayer(target->GetLayer());
        AttachShapeToOperation(sheetCopy, target->GetFirstOperation());
        page.sheet.reset(sheetCopy);
        pages.push_back(std::move(page));
    }

    if (!shapes.isEmpty()) {
        const bool withPages = !pages.empty();
        // Made here rather than by the manager's grouping, which would hand
        // a group of one step to the history as that step: the entry is
        // "Quick Nest" with or without pages. Children go newest first.
        auto* group = new UndoGroup(QCoreApplication::translate("QuickNest", "Quick Nest"));
        if (withPages) group->children.InsertAfter(nullptr, new UndoNestToPages(std::move(pages)));
        group->children.InsertAfter(nullptr,
            new UndoSetShapeTransforms(
                shapes, transforms, QCoreApplication::translate("QuickNest", "Quick Nest Tranforms")));
        undo.Push(group);
        if (!withPages) sendLaserEvent(LE_PROJECT_REPLACED);
    }
    if (objectsRemain) ShapeContext::ShowCritical(title, QObject::tr("Some objects remain un-nested"));
}
