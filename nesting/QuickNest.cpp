#include "nesting/QuickNest.h"

#include "app/Preferences.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "nesting/NestData.h"
#include "nesting/StripOptimizer.h"
#include "project/undo/ShapesToPage.h"
#include "project/undo/UndoNestToPages.h"
#include "shapes/Shape.h"
#include "shapes/ShapeContext.h"
#include "undo/UndoGroup.h"
#include "undo/UndoManager.h"
#include "undo/UndoSetShapeTransforms.h"

#include <QCoreApplication>
#include <QObject>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

DPoint2 Centre(const DRect2& b)
{
    return DPoint2(b.x + b.width / 2, b.y + b.height / 2);
}

// The turn by the angle (radians, clockwise, as Matrix2::Rotate turns) about
// the centre, in double: a float turn's cosine and sine hold a 48 in panel
// turned back upright only to a ten-thousandth or so, and even in double a
// right angle's cosine is not 0, so whole quarter turns are made exact.
DMatrix2 TurnAbout(const DPoint2& centre, double angle)
{
    constexpr double quarter = std::numbers::pi / 2.0;
    const double turns = std::round(angle / quarter);
    double c = std::cos(angle), s = std::sin(angle);
    if (std::fabs(angle - turns * quarter) <= 1e-6) {
        const int q = ((int(turns) % 4) + 4) % 4;
        c = q == 0 ? 1.0 : (q == 2 ? -1.0 : 0.0);
        s = q == 1 ? 1.0 : (q == 3 ? -1.0 : 0.0);
    }
    const DMatrix2 turn(c, -s, s, c, 0.0, 0.0);
    return DMatrix2::Multiply(DMatrix2::Multiply(DMatrix2(1, 0, 0, 1, -centre.x, -centre.y), turn),
        DMatrix2(1, 0, 0, 1, centre.x, centre.y));
}

// A box side the part's tolerance or less longer than the sheet's side is
// packed as that side: the part stands centred on it, out of the sheet by at
// most half of that on either edge.
float WithinSheet(float side, float sheetSide, double tolerance)
{
    return side > sheetSide && double(side) <= double(sheetSide) + tolerance ? sheetSide : side;
}

} // namespace

QuickNestSheetResult QuickNestRunSheet(const QList<Shape*>& remaining, const QuickNestSheet& sheet,
    const Preferences& prefs, const NestData& data, const QuickNestTurns& turns)
{
    QuickNestSheetResult result;
    QList<NestItem> items;
    items.reserve(remaining.size());
    // A quarter turn about a box's centre keeps it there.
    QHash<Shape*, DPoint2> centres;
    QHash<Shape*, double> reaches;
    float toleranceX = 0.0f, toleranceY = 0.0f;
    for (Shape* copy : remaining) {
        // Sized as drawn, turned in double.
        double reach = 0;
        const DRect2 own = data.MovedBounds(copy, turns.value(copy), &reach);
        centres.insert(copy, Centre(own));
        reaches.insert(copy, reach);
        Rect2 box;
        box.x = float(own.x);
        box.y = float(own.y);
        box.width = float(own.width);
        box.height = float(own.height);
        NestItem item(copy, box, prefs.DockPadding);
        // Either side may go along either side of the sheet, turned.
        for (const auto& [side, sideReach] : { std::pair { sheet.size.width, sheet.widthReach },
                 std::pair { sheet.size.height, sheet.heightReach } }) {
            const double tolerance = StripOpt::HeightToleranceAt(std::max(reach, sideReach));
            item.input.width = WithinSheet(item.input.width, side, tolerance);
            item.input.height = WithinSheet(item.input.height, side, tolerance);
        }
        // A stack of boxes whose sides add up to the sheet's may stand out of
        // it by as much at its far end.
        item.toleranceX = float(StripOpt::HeightToleranceAt(std::max(reach, sheet.widthReach)));
        item.toleranceY = float(StripOpt::HeightToleranceAt(std::max(reach, sheet.heightReach)));
        toleranceX = std::max(toleranceX, item.toleranceX);
        toleranceY = std::max(toleranceY, item.toleranceY);
        item.placed = item.input;
        items.append(item);
    }
    const NestOptimizer::Size used
        = NestOptimizer::Execute(items, sheet.size, !prefs.DockQuickNestLockRotation);
    if (used.width * used.height == 0.0f || double(used.width) > double(sheet.size.width) + toleranceX
        || double(used.height) > double(sheet.size.height) + toleranceY) {
        result.failed = true;
        return result;
    }
    const double quarter = (prefs.mirrorX == prefs.mirrorY ? 90.0 : -90.0) * std::numbers::pi / 180.0;
    // Each placed copy's move, checked as a whole before anything moves.
    std::vector<const NestItem*> placed;
    std::vector<NestPlacement> placements;
    for (const NestItem& item : std::as_const(items)) {
        if (!item.isPlaced) {
            result.unplaced.append(item.shape);
            continue;
        }
        DMatrix2 move = turns.value(item.shape);
        const DPoint2 centre = centres.value(item.shape);
        if (item.placed.rotated) move = DMatrix2::Multiply(move, TurnAbout(centre, quarter));
        // In double: a copy moves by as far as it was drawn from the sheet,
        // and floats hold such a move only to their step there.
        move.dx += sheet.origin.x + item.placed.x + double(item.placed.width) / 2 - centre.x;
        move.dy += sheet.origin.y + item.placed.y + double(item.placed.height) / 2 - centre.y;
        const double reach = reaches.value(item.shape);
        placements.push_back(
            { item.shape, move, StripOpt::HeightToleranceAt(std::max(reach, sheet.widthReach)),
                StripOpt::HeightToleranceAt(std::max(reach, sheet.heightReach)) });
        placed.push_back(&item);
    }
    // The boxes carry half the spacing: the parts stand that far inside.
    const double inset = double(prefs.DockPadding) / 2;
    DRect2 area;
    area.x = sheet.origin.x + inset;
    area.y = sheet.origin.y + inset;
    area.width = double(sheet.size.width) - 2 * inset;
    area.height = double(sheet.size.height) - 2 * inset;
    const std::vector<char> applicable = ApplicablePlacements(data, placements, area, prefs.DockLockInner);
    for (std::size_t k = 0; k < placed.size(); ++k) {
        Shape* copy = placed[k]->shape;
        if (!applicable[k]) {
            result.unplaced.append(copy);
            continue;
        }
        const DMatrix2& move = placements[k].move;
        copy->SetTransform(DMatrix2::Multiply(DMatrix2::Of(copy->GetWorldTransform()), move).ToFloats());
        if (const PathTree::Node* node = data.NodeOf(copy))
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
    // The floats of the sheet's edges lie where its own frame has them, and
    // along its length a layout's far end as far from its corner as the
    // sheet is long.
    const QuickNestSheet sheet { { area.width, area.height },
        DPoint2(drawn.place.x + area.x, drawn.place.y + area.y),
        std::max(EdgeReach(area, false), double(area.width)), EdgeReach(area, true) };

    const std::unique_ptr<NestData> data = PrepareNestData(selection, prefs, target, true);
    QuickNestTurns turns;
    if (!prefs.DockQuickNestLockRotation) {
        // Sides of the smallest enclosing rectangle along the axes give the
        // smallest box the placer can be handed. Its direction is measured
        // on the copy in its own frame: where the copy lies the floats hold
        // its edges' directions only to their step there.
        for (Shape* part : std::as_const(data->parts)) {
            std::unique_ptr<Shape> own;
            if (Shape* frame = data->frames.value(part)) {
                own.reset(frame->Clone(nullptr));
                own->SetTransform(Matrix2 {});
                own->InvalidateAll();
            }
            const double phi = OrientedBoundingRect(own ? own.get() : part, prefs).phi;
            turns.insert(part, TurnAbout(Centre(data->OwnBounds(part)), phi));
        }
    }

    QList<Shape*> remaining = data->parts;
    QList<Shape*> shapes;
    QList<Matrix2> transforms;
    std::vector<NestPageEntry> pages;
    bool objectsRemain = false;
    for (int sheetIndex = 0; !remaining.isEmpty(); ++sheetIndex) {
        QuickNestSheetResult run = QuickNestRunSheet(remaining, sheet, prefs, *data, turns);
        if (run.failed) {
            if (sheetIndex == 0) {
                ShapeContext::ShowCritical(title, QObject::tr("Optimization yielded zero bounding box"));
                return;
            }
            pages.pop_back();
            objectsRemain = true;
            break;
        }
        // A sheet whose layout the check refused whole places nothing, and
        // the next would place the same.
        if (run.shapes.isEmpty()) {
            if (sheetIndex > 0) pages.pop_back();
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
