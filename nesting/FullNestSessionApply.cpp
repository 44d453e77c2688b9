// The apply half of the session: a result moved into the project as one undo group.

#include "nesting/FullNestSession.h"

#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "nesting/FullNestEngine.h"
#include "nesting/KeyLabels.h"
#include "nesting/LayoutPicture.h"
#include "nesting/PlacedTransform.h"
#include "project/undo/UndoNestToPages.h"
#include "shapes/Shape.h"
#include "shapes/text/TextShape.h"
#include "undo/UndoAddNewShapes.h"
#include "undo/UndoManager.h"
#include "undo/UndoSetShapeTransforms.h"

#include <QCoreApplication>

#include <cmath>
#include <map>
#include <numbers>

using namespace FullNest;

namespace {

// A copy standing on its own: no group, the world transform of what it copies.
Shape* LooseClone(const Shape& shape)
{
    // The parent is cleared before the world transform is set, so that transform stands as the
    // clone's own and not as one relative to a group.
    Shape* clone = shape.Clone(nullptr);
    clone->Parent = nullptr;
    clone->SetTransform(shape.GetWorldTransform());
    return clone;
}

// Mirror (x to -x) first, then the turn counter-clockwise, then the move; mm.
Matrix2 PlacementTransform(const ResultPlacement& p)
{
    // Traced for a mirrored copy at 90 degrees: the point (10, 0) goes to (-10, 0), the turn takes
    // it to (0, -10), and x and y are added last.
    const double a = p.angle * std::numbers::pi / 180.0;
    const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    Matrix2 m = p.mirrored ? Matrix2(-1, 0, 0, 1, 0, 0) : Matrix2 {};
    m = Matrix2::Multiply(m, Matrix2(c, s, -s, c, 0, 0));
    return Matrix2::Multiply(m, Matrix2(Point2(static_cast<float>(p.x), static_cast<float>(p.y))));
}

} // namespace

// First collects new shapes, moves and pages in local lists, then hands them to the undo history
// in one group at the end. Both failure returns come before a shape is created or moved, though
// the second leaves the engine stopped.
bool FullNestSession::ApplyResult(QString* error, QString* warning, int output)
{
    if (!engine) {
        if (error) *error = QCoreApplication::translate("FullNest", "There is no nesting result to apply.");
        return false;
    }
    engine->Stop();
    const std::vector<ResultPlacement> placements = engine->collectPlacements();
    if (placements.empty()) {
        if (error) *error = QCoreApplication::translate("FullNest", "No parts were placed.");
        return false;
    }

    if (warning) {
        // Sheets used per container, at least 1: placements on sheets 0 and 2 give 3.
        std::vector<int> pages(containers.size(), 1);
        for (const ResultPlacement& p : placements)
            if (p.container >= 0 && p.container < static_cast<int>(pages.size()))
                pages[static_cast<std::size_t>(p.container)]
                    = std::max(pages[static_cast<std::size_t>(p.container)], p.sheet + 1);
        // Counts locked shapes, not missing copies: a count of 5 on a container with 3 sheets adds
        // one.
        int short_ = 0;
        for (std::size_t c = 0; c < containers.size(); ++c)
            for (const LockedPart& l : containers[c].lockedParts)
                if (l.count > pages[c]) ++short_;
        warning->clear();
        if (short_ > 0)
            *warning = QCoreApplication::translate("FullNest",
                "%n locked shape(s) are set to appear on more pages than the nest produced, so they are "
                "output fewer times than their count.",
                nullptr, short_);
    }

    // Takes the new shapes for the undo step that adds them. Container copies that get a page of
    // their own stay out of it, as their page entry holds them.
    QList<Shape*> created;
    // Entry i of this list belongs to entry i of the transforms; only the move lambda appends, and
    // it fills both.
    QList<Shape*> moved;
    QList<Matrix2> transforms;
    QList<Shape*> keyList;
    // Shapes by container and sheet, for sheets after the first; it decides which further sheets
    // get a container copy.
    std::map<std::pair<int, int>, QList<Shape*>> bySheet;
    const auto move = [&](Shape* s, const Matrix2& t) {
        moved.append(s);
        transforms.append(PlacedTransform(*s, t));
    };

    // Labels: what the label maker made, by nest part; the created list owns them.
    std::vector<TextShape*> labels(parts.size(), nullptr);
    if (partKey) {
        std::vector<std::unique_ptr<TextShape>> made = MakeKeyLabels(*this);
        for (std::size_t i = 0; i < made.size() && i < labels.size(); ++i) {
            if (!made[i]) continue;
            labels[i] = made[i].release();
            created.append(labels[i]);
        }
        // The key holds one set of clones per nest part, however many copies were placed. They are
        // not passed to move, so they keep the world transforms of the shapes they copy.
        for (std::size_t i = 0; i < parts.size(); ++i) {
            Shape* shape = shapeById.value(parts[i].geometryId);
            if (!shape) continue;
            QList<Shape*> list { shape };
            list += riderShapesById.value(parts[i].geometryId);
            if (labels[i]) list.append(labels[i]);
            for (Shape* s : list) {
                Shape* clone = LooseClone(*s);
                created.append(clone);
                keyList.append(clone);
            }
        }
    }

    int sheets = 1;
    for (const ResultPlacement& p : placements)
        sheets = std::max(sheets, p.sheet + 1);
    // A grid of 5 sheets gets 3 columns, the square root rounded up, so sheet 4 stands in column 1
    // of row 1. Otherwise there are as many columns as sheets and the row is always 0.
    const int columns
        = output == 2 ? static_cast<int>(std::ceil(std::sqrt(static_cast<double>(sheets)))) : sheets;
    // One box around all containers sets a common pitch, so sheets of differently sized containers
    // step by the same distance.
    Box all;
    for (const Container& c : containers)
        MergeBox(all, ContoursBox(c.contours));
    // Five percent is added as a gap and the scale turns units back into millimetres: a box 400 mm
    // wide gives a pitch of 420 mm.
    const double pitchX
        = all.IsEmpty() ? 0 : static_cast<double>(all.right - all.left) * 1.05 / options.scale;
    const double pitchY
        = all.IsEmpty() ? 0 : static_cast<double>(all.bottom - all.top) * 1.05 / options.scale;
    // Sheet 0 gets no offset. Further columns run to positive x and further rows to negative y
    // unless the flips turn them round.
    const auto sheetOffset = [&](int s) {
        const double dx = (s % columns) * (flipX ? -1 : 1) * pitchX;
        const double dy = (s / columns) * (flipY ? 1 : -1) * pitchY;
        return Matrix2(Point2(static_cast<float>(dx), static_cast<float>(dy)));
    };

    for (const ResultPlacement& p : placements) {
        Shape* shape = shapeById.value(p.geometryId);
        if (!shape) continue;
        QList<Shape*> list { shape };
        list += riderShapesById.value(p.geometryId);
        Matrix2 t = PlacementTransform(p);
        // The sheet offset comes after the placement's own turn, so it is not turned with the
        // part.
        if (output != 0 && p.sheet > 0) t = Matrix2::Multiply(t, sheetOffset(p.sheet));
        const auto place = [&](Shape* s, const Matrix2& m) {
            move(s, m);
            // Sheet 0 is left out: its shapes stay where the project has them, beside the original
            // container.
            if (p.sheet > 0) bySheet[{ p.container, p.sheet }].append(s);
        };
        for (Shape* s : list) {
            Shape* use = s;
            // Copy 0 moves the project's own shapes. Later copies are cloned from them, which
            // works in any order because the moves are only recorded here and applied at the end.
            if (p.copy > 0) {
                use = LooseClone(*s);
                created.append(use);
            }
            place(use, t);
        }
        TextShape* label = p.part >= 0 && p.part < static_cast<int>(labels.size())
            ? labels[static_cast<std::size_t>(p.part)]
            : nullptr;
        if (!label) continue;
        Shape* use = label;
        if (p.copy > 0) {
            use = LooseClone(*label);
            created.append(use);
        }
        Matrix2 lt = t;
        if (p.mirrored) {
            // The number must still read the right way round.
            const Rect2 b = use->GetBounds();
            // The label is mirrored about its own vertical centre line first, and the placement's
            // mirror then cancels that. With the centre at 30, x = 32 becomes 28 and then -28,
            // still 2 to the right of the centre, now at -30.
            const float cx = b.x + b.width / 2;
            Matrix2 unmirror = Matrix2(Point2(-cx, 0));
            unmirror = Matrix2::Multiply(unmirror, Matrix2(-1, 0, 0, 1, 0, 0));
            unmirror = Matrix2::Multiply(unmirror, Matrix2(Point2(cx, 0)));
            lt = Matrix2::Multiply(unmirror, t);
        }
        place(use, lt);
    }

    std::vector<NestPageEntry> pages;
    // The map is sorted by container, then sheet, and the pages come out in that order.
    for (auto& [key, list] : bySheet) {
        const auto [ci, s] = key;
        if (ci < 0 || ci >= static_cast<int>(containers.size())) continue;
        const Container& container = containers[static_cast<std::size_t>(ci)];
        Shape* sheetShape = shapeById.value(container.geometryId);
        if (!sheetShape) continue;
        QList<Shape*> pageShapes;
        for (Shape* cut : riderShapesById.value(container.geometryId))
            pageShapes.append(LooseClone(*cut));
        // A count of 3 covers sheets 0, 1 and 2. The original serves sheet 0, so clones arise for
        // 1 and 2 only.
        for (const LockedPart& l : container.lockedParts)
            if (l.count > s)
                if (Shape* locked = shapeById.value(l.geometryId)) pageShapes.append(LooseClone(*locked));
        created += pageShapes;
        if (output == 0) {
            list += pageShapes;
            NestPageEntry entry;
            // This copy also takes over the layer and the first operation of the original
            // container.
            Shape* copy = sheetShape->Clone(nullptr);
            copy->Parent = nullptr;
            copy->SetTransform(sheetShape->GetWorldTransform());
            copy->layer = sheetShape->layer;
            AttachShapeToOperation(copy, sheetShape->GetFirstOperation());
            entry.sheet.reset(copy);
            for (Shape* x : list)
                if (!entry.shapes.contains(x)) entry.shapes.append(x);
            pages.push_back(std::move(entry));
        } else {
            Shape* copy = LooseClone(*sheetShape);
            // Added separately, because the page shapes went into the created list before the
            // container copy joined them.
            created.append(copy);
            pageShapes.append(copy);
            const Matrix2 offset = sheetOffset(s);
            // These clones already stand at their originals' places, so the bare sheet offset
            // lines them up with the parts, whose placements had the same offset added.
            for (Shape* x : pageShapes)
                move(x, offset);
        }
    }
    // The key gets its page with every output setting and comes after the sheet pages.
    if (!keyList.isEmpty()) {
        NestPageEntry entry;
        entry.shapes = keyList;
        entry.name = QCoreApplication::translate("FullNest", "Key");
        pages.push_back(std::move(entry));
    }

    UndoManager& history = theApp.undoManager ? *theApp.undoManager : UndoManager::Instance();
    history.BeginGroup();
    history.SetGroupName(QCoreApplication::translate("FullNest", "Full Nest"));
    // Additions go first, since the page and transform steps refer to shapes that this step brings
    // into the project.
    if (!created.isEmpty()) history.Push(new UndoAddNewShapes(created, nullptr, true));
    const bool withPages = !pages.empty();
    if (withPages) history.Push(new UndoNestToPages(std::move(pages)));
    history.Push(new UndoSetShapeTransforms(
        moved, transforms, QCoreApplication::translate("FullNest", "Full Nest Transforms")));
    history.EndGroup();
    // Sent only when no page step was pushed.
    if (!withPages) sendLaserEvent(LE_PROJECT_REPLACED);
    return true;
}

int FullNestSession::CheckResult() const
{
    if (!engine) return 0;
    const int problems = CheckPlacements(engine->collectPlacements());
    if (problems > 0) {
        const EngineSnapshot s = engine->snapshot();
        // A stage that has placed nothing yet gives an empty current layout, so the last finished
        // one is drawn instead. A layout without a container gets no picture, but the count is
        // still returned.
        const Layout& layout
            = s.current.placements.empty() && !s.finished.empty() ? s.finished.back() : s.current;
        if (layout.container >= 0)
            DrawLayoutPicture(prepared, layout, -1, QStringLiteral("FullNestOutside.png"));
    }
    return problems;
}
