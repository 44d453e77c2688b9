/*
 * Checks the shapes of the operations for crossings and open ends, then lets a panel step through
 * what it found while the view zooms along. The constructor runs FindProblems, which keeps the
 * operations that have problems; SetCurrentOperation copies the findings of one of them into
 * current, and FocusBox and Paint work from that copy. The three lists of points are numbered as
 * one sequence: self-intersections, intersections, open ends. An index of -1 means the operation
 * as a whole. Tool and panel point at each other, so the destructor detaches the panel.
 */
#include "editor/previewtools/TroubleShooterTool.h"

#include "app/Preferences.h"
#include "cnc/CutSetting.h"
#include "cnc/Cut_Profile.h"
#include "cnc/OperationType.h"
#include "cnc/ProjectOperationsBinding.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "editor/ToolPreferences.h"
#include "editor/ToolView.h"
#include "editor/previewtools/TroubleshooterPanel.h"
#include "geometry/IntersectionChecker.h"
#include "shapes/PathShape.h"

#include <QPainter>

#include <algorithm>
#include <memory>

namespace {

// Bits that are combined per operation type. Either of the two crossing bits starts the
// intersection search.
enum Checks
{
    CrossingsAlways = 1,
    Crossings = 2,
    OpenEnds = 4,
};

int ChecksFor(const CutSetting* operation)
{
    switch (operation->GetType()) {
    case OpType_Profile: {
        // An on-the-line profile follows the shape as drawn: nothing to spoil.
        const auto* profile = dynamic_cast<const Cut_Profile*>(operation);
        return profile && profile->whichSide != 0 ? CrossingsAlways | Crossings : 0;
    }
    case OpType_Drill:
    case OpType_DogBoneSlot:
    case OpType_Flute:
    case OpType_Bore:
        return 0;
    default:
        // Relies on the order of the enum: a type placed after OpType_VCarveInlayPocket is not
        // checked, while one before it gets all checks unless it has a case above.
        return operation->GetType() > OpType_VCarveInlayPocket ? 0 : CrossingsAlways | Crossings | OpenEnds;
    }
}

// The caller passes have on from list to list. Until a first point is seen the box is replaced
// rather than united, so an empty default rectangle never stretches the result.
Rect2 BoxAround(const QList<Point2>& points, bool& have, Rect2 box)
{
    for (const Point2& p : points) {
        if (!have) {
            box = Rect2::FromPoint(p);
            have = true;
        } else {
            box.Unite(Rect2::FromPoint(p));
        }
    }
    return box;
}

} // namespace

TroubleShooterTool::TroubleShooterTool(ToolView* view)
    : UITool(view)
{
    // Done before a panel can be attached, so SetDialog has a complete list to hand over.
    FindProblems();
    connect(&blinkTimer, &QTimer::timeout, this, [this] {
        blink = !blink;
        sendLaserEvent(LE_REDRAW);
    });
    blinkTimer.start(500);
}

TroubleShooterTool::~TroubleShooterTool()
{
    blinkTimer.stop();
    if (dialog) dialog->SetTool(nullptr);
}

void TroubleShooterTool::FindProblems()
{
    problemOperations.clear();
    problemsByOperation.clear();
    CutRegistry* registry = theApp.cutRegistry;
    if (!registry) return;
    for (CutSetting* operation : registry->Cuts()) {
        OperationProblems problems;
        if (!AnalyseOperation(operation, problems)) continue;
        problemOperations.append(operation);
        problemsByOperation.insert(operation, problems);
    }
}

// Returns true only if something was found. The output is cleared first, so a call that gives up
// early leaves no old points behind.
bool TroubleShooterTool::AnalyseOperation(CutSetting* operation, OperationProblems& problems)
{
    problems.selfIntersections.clear();
    problems.intersections.clear();
    problems.openEnds.clear();
    problems.problemCount = 0;
    if (!operation) return false;
    const int checks = ChecksFor(operation);
    if (checks == 0) return false;
    CutRegistry* registry = theApp.cutRegistry;
    if (!registry) return false;

    const float tolerance = ToolPrefs().OutputTolerance;
    // Owns the copies and pieces. The intersection search below gets bare pointers to them, so
    // this has to outlive it.
    std::vector<std::unique_ptr<Shape>> kept;
    bool haveBounds = false;
    Rect2 shapesBounds;
    for (Shape* shape : registry->ShapesOf(operation)) {
        if (!shape || shape->GetType() == ShapeType::Group || shape->GetType() == ShapeType::Bitmap) continue;
        // The work is done on a copy in world coordinates, which leaves the document's shape
        // untouched.
        std::unique_ptr<Shape> copy(shape->MakeWorldPathCopy(tolerance));
        if (!copy) continue;
        const Rect2 bounds = copy->GetBounds();
        if (!haveBounds) {
            shapesBounds = bounds;
            haveBounds = true;
        } else {
            shapesBounds.Unite(bounds);
        }
        PathShape* path = copy->GetPath();
        if (!path) continue;
        QList<PathShape*> pieces;
        path->SplitSubPaths(pieces);
        // Several pieces replace the copy, so each subpath is checked for its own open ends. With
        // one piece or none the pieces are deleted and the copy itself is kept.
        if (pieces.size() > 1) {
            for (PathShape* piece : pieces)
                kept.emplace_back(piece);
        } else {
            qDeleteAll(pieces);
            kept.push_back(std::move(copy));
        }
    }

    if (checks & (CrossingsAlways | Crossings)) {
        QList<Shape*> paths;
        for (const auto& shape : kept)
            paths.append(shape.get());
        IntersectionChecker finder;
        finder.SetShapes(paths);
        finder.Run();
        for (const Point2& p : finder.selfPoints)
            problems.selfIntersections.append(p);
        for (const Point2& p : finder.crossPoints)
            problems.intersections.append(p);
    }
    if (checks & OpenEnds) {
        for (const auto& shape : kept) {
            PathShape* path = shape->GetPath();
            if (!path || path->prims().isEmpty()) continue;
            const QList<Prim>& prims = path->prims();
            // The path is closed when its last segment ends on the vertex where the first begins;
            // this compares vertex numbers, not positions.
            if (prims.last().p1 == prims.first().p0) continue;
            const Point2 first = path->verts()[prims.first().p0].pos;
            const Point2 last = path->verts()[prims.last().p1].pos;
            // Ends that meet without sharing their vertex still close the shape.
            if (first.x == last.x && first.y == last.y) continue;
            // Both ends are listed, so one open path counts as two problems and stepping visits
            // each end.
            problems.openEnds.append(first);
            problems.openEnds.append(last);
        }
    }

    problems.problemCount
        = int(problems.selfIntersections.size() + problems.intersections.size() + problems.openEnds.size());
    problems.shapesBounds = shapesBounds;
    if (problems.problemCount > 0) {
        bool have = false;
        Rect2 box;
        box = BoxAround(problems.selfIntersections, have, box);
        box = BoxAround(problems.intersections, have, box);
        box = BoxAround(problems.openEnds, have, box);
        problems.problemBounds = box;
    } else {
        problems.problemBounds = shapesBounds;
    }
    return problems.problemCount != 0;
}

void TroubleShooterTool::SetDialog(TroubleshooterPanel* panel)
{
    dialog = panel;
    if (!dialog) return;
    dialog->SetOperations(problemOperations);
    dialog->SetTool(this);
}

void TroubleShooterTool::SetCurrentOperation(CutSetting* operation)
{
    currentOperation = operation;
    // A copy, not a reference into the hash. An operation without an entry gives empty lists, so
    // its counts show as 0.
    current = operation ? problemsByOperation.value(operation) : OperationProblems();
    if (dialog)
        dialog->SetCounts(int(current.selfIntersections.size()), int(current.intersections.size()),
            int(current.openEnds.size()));
    currentIndex = -1;
    FocusCurrent();
}

void TroubleShooterTool::NextProblem()
{
    if (current.problemCount <= 0) {
        currentIndex = -1;
        return;
    }
    // Wraps round: with three problems the index goes from -1 to 0, 1, 2 and back to 0.
    currentIndex = currentIndex + 1 >= current.problemCount ? 0 : currentIndex + 1;
    FocusCurrent();
}

void TroubleShooterTool::PreviousProblem()
{
    if (current.problemCount <= 0) {
        currentIndex = -1;
        return;
    }
    // From the whole view at -1 as well as from 0 this goes to the last problem.
    currentIndex = currentIndex <= 0 ? current.problemCount - 1 : currentIndex - 1;
    FocusCurrent();
}

Rect2 TroubleShooterTool::FocusBox() const
{
    CNCProjectSetup fallback;
    const ProjectOperationsBinding* binding = ProjectOperationsBinding::Current();
    const CNCProjectSetup& setup = binding ? binding->cncSetup : fallback;
    // Half the shorter side, which makes a centred square: a stock of 600 x 400 gives grow 200 and
    // a square from (100, 0) to (500, 400).
    const float grow = std::min(setup.StockWidth, setup.StockHeight) * 0.5f;
    const Rect2 stockMiddle = Rect2::FromCoords(setup.StockWidth * 0.5f - grow,
        setup.StockHeight * 0.5f - grow, setup.StockWidth * 0.5f + grow, setup.StockHeight * 0.5f + grow);
    // A box without any size means there is nothing to frame, so the middle of the stock is shown
    // instead.
    const auto orDefault
        = [&](const Rect2& box) { return box.width == 0.0f && box.height == 0.0f ? stockMiddle : box; };

    Rect2 box;
    if (currentIndex < 0) {
        box = orDefault(current.problemCount > 0 ? current.problemBounds : current.shapesBounds);
    } else {
        // Walks the lists in the order the problems are numbered. With 2 self-intersections, 1
        // intersection and 2 open ends, index 3 becomes 1, then 0, and picks the first open end.
        qsizetype index = currentIndex;
        const QList<Point2>* lists[]
            = { &current.selfIntersections, &current.intersections, &current.openEnds };
        bool found = false;
        for (const QList<Point2>* list : lists) {
            if (index < list->size()) {
                box = Rect2::FromPoint(list->at(index));
                found = true;
                break;
            }
            index -= list->size();
        }
        if (!found) box = current.problemBounds;
    }
    // A single point has no width or height, so the box is inflated before it is used as a zoom
    // target.
    const float m = minimumFocusExtent;
    if (box.width < m || box.height < m) box.Inflate(m * 0.5f);
    return box;
}

void TroubleShooterTool::FocusCurrent()
{
    if (!view) return;
    const Rect2 box = FocusBox();
    view->ZoomToRect(Point2(box.x, box.y), Point2(box.x + box.width, box.y + box.height));
}

void TroubleShooterTool::Paint(QPainter* painter, const QTransform& sceneToWidget)
{
    if (!painter) return;
    painter->save();
    // Points are mapped by hand and the painter keeps its own transform, so markers measure 12
    // units of the painter whatever the zoom. In one blink phase they are filled with a black
    // edge; in the other only the pen is set and the brush stays as it was.
    const auto marker = [&](const QList<Point2>& points, const QColor& colour, bool square) {
        if (blink) {
            painter->setBrush(QBrush(colour));
            painter->setPen(QPen(Qt::black, 1));
        } else {
            painter->setPen(QPen(colour, 1));
        }
        for (const Point2& p : points) {
            const QPointF at = sceneToWidget.map(QPointF(p.x, p.y));
            if (square)
                painter->drawRect(QRectF(at.x() - 6, at.y() - 6, 12, 12));
            else
                painter->drawEllipse(at, 6.0, 6.0);
        }
    };
    marker(current.selfIntersections, Qt::red, false);
    marker(current.intersections, Qt::darkRed, false);
    marker(current.openEnds, Qt::green, true);
    PaintBanner(painter, tr("Troubleshooting Mode"));
    painter->restore();
}
