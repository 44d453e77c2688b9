/*
 * Cuts the selected shapes along the outline of the last one and replaces them with an outside and
 * an inside group. CutShapesCommand checks the selection, lets ShapeCutter sort copies and pieces
 * into lists, then moves those lists into the two groups and records one undo step. Outlines are
 * split as lines, closed pockets wait for a boolean on their area, and bitmaps stay whole but get
 * a crop boundary. The cutter object owns its lists until Release, which must follow the handover
 * to the groups.
 */
#include "geometry/ShapeCutter.h"

#include "core/CutRegistry.h"
#include "core/CutSettingServices.h"
#include "geometry/ShapeBoolean.h"
#include "geometry/TrimSearch.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeCommandUndo.h"
#include "shapes/ShapeContext.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QSet>

namespace {

constexpr int PocketOperation = 1;

// A copy placed where the source is drawn, as a top-level shape.
// A copy placed where the source is drawn, as a top-level shape, on the
// source's operations.
Shape* PlacedCopy(Shape* s)
{
    Shape* c = s->Clone(nullptr);
    // The clone has no parent, so the transforms of the groups around the source must go into its
    // own.
    c->SetTransform(s->GetWorldTransform());
    if (CutRegistry* registry = ShapeContext::Registry()) {
        const QList<CutSetting*> cuts = registry->CutsOf(s);
        if (!cuts.isEmpty()) registry->AssignShape(c, cuts);
    }
    return c;
}

// The path form of a placed shape with its transform baked in; owned by the caller.
PathShape* WorldPath(Shape* placed)
{
    PathShape* p = placed->GetPath();
    if (!p) return nullptr;
    auto* w = static_cast<PathShape*>(p->Clone(nullptr));
    w->SetTransform(PathWorldTransform(placed, p));
    w->BakeTransform(0);
    w->RefreshBounds();
    return w;
}

// Counts connected runs by the breaks between consecutive primitives: 0-1, 1-2, 5-6 has one break
// and gives 2. A path without primitives gives 0.
int RunCount(const PathShape& p)
{
    const QList<Prim>& P = p.prims();
    int runs = P.isEmpty() ? 0 : 1;
    for (int i = 0; i + 1 < P.size(); ++i)
        if (P[i].p1 != P[i + 1].p0) ++runs;
    return runs;
}

bool IsPocket(Shape* s)
{
    CutSetting* op = s->GetFirstOperation();
    return op && CutSettingServices::Type(op) == PocketOperation;
}

void LinkCrop(Shape* bitmap, Shape* crop)
{
    bitmap->SetLinkedShape(crop);
    bitmap->SetFlag(Shape::UsesShape, true);
    crop->UsedBy = bitmap;
    crop->SetFlag(Shape::IsUsedBy, true);
}

// Passes only line paths in which no edge continues within 90 degrees of the direction of the one
// before, the last edge being compared with the first. A rectangle passes with dot products of 0;
// a regular hexagon turns by 60 degrees, has positive ones and fails.
bool CutterQualifiesForQuickTest(const PathShape& c)
{
    if (!c.IsAllLines()) return false;
    const QList<Prim>& P = c.prims();
    const QList<Vert>& V = c.verts();
    const int n = int(P.size());
    for (int i = 0; i < n; ++i) {
        const Prim& a = P[i];
        const Prim& b = P[(i + 1) % n];
        const Point2 da = V[a.p1].pos - V[a.p0].pos;
        const Point2 db = V[b.p1].pos - V[b.p0].pos;
        if (da.Dot(db) > 0.0f) return false;
    }
    return true;
}

} // namespace

ShapeCutter::~ShapeCutter()
{
    qDeleteAll(inside);
    qDeleteAll(outside);
    qDeleteAll(insidePieces);
    qDeleteAll(outsidePieces);
    for (const ShapeCropPair& p : insideBitmaps) {
        delete p.first;
        delete p.second;
    }
    for (const ShapeCropPair& p : outsideBitmaps) {
        delete p.first;
        delete p.second;
    }
    qDeleteAll(fillShapes);
    delete cutter;
}

// Forgets the sorted shapes without deleting them. Called once the groups hold them, as the
// destructor would otherwise delete them a second time. The cutter path stays owned here.
void ShapeCutter::Release()
{
    inside.clear();
    outside.clear();
    insidePieces.clear();
    outsidePieces.clear();
    insideBitmaps.clear();
    outsideBitmaps.clear();
}

void ShapeCutter::Setup(const QList<Shape*>& selection)
{
    shapes = selection.mid(0, selection.size() - 1);
    delete cutter;
    cutter = nullptr;
    if (selection.isEmpty()) return;
    Shape* last = selection.last();
    // A baked copy, so that bounds and vertices compare directly with those of the other world
    // paths.
    cutter = WorldPath(last);
    cutterQuickTest = cutter && CutterQualifiesForQuickTest(*cutter);
}

void ShapeCutter::Run()
{
    QElapsedTimer timer;
    timer.start();
    if (!cutter) return;
    for (Shape* s : shapes)
        CutRecursive(s);
    // Fills come last because those sharing an operation are cut together, which needs the
    // complete list.
    FinishFills();
    qDebug() << "ShapeCut:" << timer.elapsed() << "ms";
}

void ShapeCutter::CutRecursive(Shape* s)
{
    if (s->GetType() == ShapeType::Group) {
        auto* g = static_cast<GroupShape*>(s);
        for (MinNode* n = g->Children.head; n; n = n->next)
            CutRecursive(static_cast<Shape*>(n));
    } else if (s->GetType() == ShapeType::Bitmap) {
        CutBitmap(s);
    } else {
        CutShape(s);
    }
}

// Sorts one shape by the cheapest test that settles it: bounds apart means outside, contained
// means inside, and only the rest is cut. The placed copy c goes into the lists when the shape
// stays whole; p is a baked working path, freed on every way out.
void ShapeCutter::CutShape(Shape* s)
{
    Shape* c = PlacedCopy(s);
    PathShape* p = WorldPath(c);
    if (!p) {
        delete c;
        return;
    }
    if (!cutter->GetBounds().Intersects(p->GetBounds())) {
        outside.append(c);
        delete p;
        return;
    }
    if (cutter->ContainsShape(*p)) {
        inside.append(c);
        delete p;
        return;
    }
    // A pocket needs closed outlines, and splitting its line would leave open runs, so it waits
    // for the boolean in FinishFills.
    if (c->IsClosed() && IsPocket(c)) {
        fillShapes.append(c);
        delete p;
        return;
    }
    if (p->prims().isEmpty()) {
        delete p;
        delete c;
        return;
    }
    PathShape* in = nullptr;
    PathShape* out = nullptr;
    if (p->SplitByShape(*cutter, &in, &out)) {
        auto sortPart = [](PathShape* part, QList<Shape*>& to) {
            // A part may consist of several separate runs. Each becomes its own piece, after runs
            // whose ends still meet are joined again.
            if (RunCount(*part) > 1) {
                QList<PathShape*> runs;
                part->SplitSubPaths(runs);
                JoinTouchingRuns(runs);
                for (PathShape* r : runs)
                    to.append(r);
                delete part;
            } else {
                to.append(part);
            }
        };
        sortPart(in, insidePieces);
        sortPart(out, outsidePieces);
        delete p;
        delete c;
        return;
    }
    // Without a real split, p itself may come back as one of the parts. The whole copy c is then
    // filed, and the comparisons with p below keep it from being deleted twice.
    if (out == p)
        outside.append(c);
    else
        inside.append(c); // reported inside, or both parts empty
    if (in != p && in) delete in;
    if (out != p && out) delete out;
    delete p;
}

// Keeps the pixels whole and pairs the bitmap with a crop shape: the cutter's outline for the
// inside, a group of cutter and bitmap outline for the outside. The pairs are linked only when
// CutShapesCommand builds the groups.
void ShapeCutter::CutBitmap(Shape* b)
{
    if (b->LinkedShape()) {
        skippedBitmaps.append(b);
        return;
    }
    Shape* c = PlacedCopy(b);
    PathShape* p = WorldPath(c);
    if (!p) {
        delete c;
        return;
    }
    if (!cutter->GetBounds().Intersects(p->GetBounds())) {
        outside.append(c);
        delete p;
        return;
    }
    if (cutter->ContainsShape(*p)) {
        inside.append(c);
        delete p;
        return;
    }
    delete p;
    auto* cut1 = static_cast<PathShape*>(cutter->Clone(nullptr));
    auto* cut2 = static_cast<PathShape*>(cutter->Clone(nullptr));
    auto* outline = static_cast<PathShape*>(c->GetPath()->Clone(nullptr));
    // The cloned outline has lost its parent and needs the placed transform; the cutter copies are
    // already baked.
    outline->SetTransform(PathWorldTransform(c, c->GetPath()));
    for (Shape* s : { static_cast<Shape*>(cut1), static_cast<Shape*>(cut2), static_cast<Shape*>(outline) })
        s->SetLayer(cropLayer);
    auto* group = new GroupShape;
    group->SetLayer(cropLayer);
    group->AddChild(cut2, false);
    group->AddChild(outline, false);
    group->RefreshBounds();
    // A second bitmap is needed because each one links to a single crop shape.
    Shape* c2 = c->Clone(nullptr);
    insideBitmaps.append({ c, cut1 });
    outsideBitmaps.append({ c2, group });
}

// Takes the operation of the first waiting fill, gathers all fills that share it into one group
// and cuts them together, so that under the even-odd rule an outline within another remains a
// hole. Each pass removes at least that first fill, so the loop ends.
void ShapeCutter::FinishFills()
{
    while (!fillShapes.isEmpty()) {
        CutSetting* op = fillShapes.first()->GetFirstOperation();
        auto* G = new GroupShape;
        // Going backwards, removeAt shifts only entries already visited.
        for (int i = int(fillShapes.size()) - 1; i >= 0; --i) {
            if (fillShapes[i]->GetFirstOperation() != op) continue;
            G->AddChild(fillShapes[i], false);
            fillShapes.removeAt(i);
        }
        G->RefreshBounds();
        auto run = [&](Shape* subject, Shape* clip, int operation, QList<Shape*>& to) {
            ShapeBoolean job;
            job.subject = subject;
            job.clip = clip;
            job.quiet = true;
            if (job.MakeShapesFromPaths(operation, false, true) && job.result) {
                AssignToOperation(job.result, op);
                to.append(job.result);
                // The job deletes its result when it goes out of scope, so the pointer is cleared
                // once the list has taken it.
                job.result = nullptr;
            }
        };
        // Operation 1 intersects, giving the part within the cutter; 0 subtracts the cutter from
        // the fills. Both read G, so it is deleted after them.
        run(cutter, G, 1, insidePieces);
        run(G, cutter, 0, outsidePieces);
        delete G;
    }
}

// Joins one pair at a time and starts over, because a longer path can reach runs that did not
// touch before. With A, B, C where C touches both others, A and B fail, A and C join, and the next
// pass adds B. The loop ends after a pass without a join.
void JoinTouchingRuns(QList<PathShape*>& list)
{
    bool joined = true;
    while (joined) {
        joined = false;
        for (int i = 0; i < list.size() && !joined; ++i) {
            for (int j = i + 1; j < list.size() && !joined; ++j) {
                PathShape* both = list[i]->Join(list[j], 0.005f, 0.0025f);
                if (!both) continue;
                delete list[i];
                delete list[j];
                list[i] = both;
                list.removeAt(j);
                joined = true;
            }
        }
    }
}

// A boolean with two or more rings returns a group, so the operation is attached to the shapes
// within it.
void AssignToOperation(Shape* shape, CutSetting* operation)
{
    if (shape->GetType() == ShapeType::Group) {
        auto* g = static_cast<GroupShape*>(shape);
        for (MinNode* n = g->Children.head; n; n = n->next)
            AssignToOperation(static_cast<Shape*>(n), operation);
        return;
    }
    AttachShapeToOperation(shape, operation);
}

bool CutShapesCommand(const QList<Shape*>& selection, ShapeCommandUndo& undo, Layer* cropLayer,
    const std::function<void(const QString&)>& warn)
{
    if (selection.size() < 2) {
        if (warn)
            warn(QStringLiteral(
                "You need to select at least one shape to be cut, and one shape as the cutter"));
        return false;
    }
    Shape* last = selection.last();
    const QString badCutter
        = QStringLiteral("The cutting shape must be a single, closed path, not a group, bitmap, or text");
    if (last->GetType() == ShapeType::Group || last->GetType() == ShapeType::Bitmap) {
        if (warn) warn(badCutter);
        return false;
    }
    PathShape* lp = last->GetPath();
    if (!lp) return false;
    if (!lp->IsClosed() || RunCount(*lp) > 1) {
        if (warn) warn(badCutter);
        return false;
    }
    ShapeCutter cutter;
    cutter.cropLayer = cropLayer;
    cutter.Setup(selection);
    cutter.Run();

    auto build
        = [](const QList<Shape*>& whole, const QList<Shape*>& pieces, const QList<ShapeCropPair>& bitmaps) {
              auto* g = new GroupShape;
              for (Shape* s : whole)
                  g->AddChild(s, false);
              for (Shape* s : pieces)
                  g->AddChild(s, false);
              for (const ShapeCropPair& p : bitmaps) {
                  LinkCrop(p.first, p.second);
                  g->AddChild(p.first, false);
                  g->AddChild(p.second, false);
              }
              g->RefreshBounds();
              return g;
          };
    // From here the groups hold the shapes, so Release has to come before the cutter is destroyed.
    GroupShape* outsideGroup = build(cutter.outside, cutter.outsidePieces, cutter.outsideBitmaps);
    GroupShape* insideGroup = build(cutter.inside, cutter.insidePieces, cutter.insideBitmaps);
    cutter.Release();

    // A bitmap that already has a crop boundary is not cut; it stays where
    // it is rather than being deleted with the rest of the selection.
    QList<Shape*> removed;
    for (Shape* s : selection)
        if (!cutter.skippedBitmaps.contains(s)) removed.append(s);

    // Deletion, both imports and the selection change form one group, so a single undo restores
    // the originals.
    undo.BeginGroup(QCoreApplication::translate("ShapeCutter", "Cut Shapes"));
    undo.DeleteShapes(removed);
    // Noted before the import, as it later also decides the selection and whether the empty group
    // is deleted here.
    const bool haveOutside = outsideGroup->Children.head != nullptr;
    if (haveOutside) undo.ImportShape(outsideGroup, QCoreApplication::translate("ShapeCutter", "Outside"));
    if (insideGroup->Children.head)
        undo.ImportShape(insideGroup, QCoreApplication::translate("ShapeCutter", "Inside"));
    else
        delete insideGroup;
    undo.ChangeSelection(haveOutside ? QList<Shape*> { outsideGroup } : QList<Shape*> {});
    if (!haveOutside) delete outsideGroup;
    undo.EndGroup();
    return true;
}
