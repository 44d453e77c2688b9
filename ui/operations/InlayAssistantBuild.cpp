/*
 * Builds the shapes and operations of a V-carved inlay by pushing a sequence of undo steps into
 * one group. Build runs the pocket part on the selected shapes, then the plug part, which may
 * mirror or duplicate them, surrounds them with a border and moves the result aside before
 * assigning operations. The list of plug shapes grows along the way, so the order of the steps
 * decides what each operation is cut on. Operations come from CreateOperation and get the
 * assistant's tool in place of their default one.
 */
#include "ui/operations/InlayAssistantBuild.h"

#include "app/Preferences.h"
#include "cnc/Cut_Profile.h"
#include "cnc/Cut_VCarveClear.h"
#include "cnc/Cut_VCarveInlayPlug.h"
#include "cnc/Cut_VCarveInlayPocket.h"
#include "cnc/OperationType.h"
#include "cnc/ProjectOperationsBinding.h"
#include "cnc/undo/UndoAddCutOperation.h"
#include "cnc/undo/UndoAddLinkedCutOperation.h"
#include "core/AppContext.h"
#include "geometry/ConvexHull.h"
#include "geometry/PathShapeListBooleans.h"
#include "project/undo/UndoAddPage.h"
#include "shapes/PathShape.h"
#include "shapes/PathShapeList.h"
#include "shapes/parametric/RectShape.h"
#include "ui/operations/CreateOperation.h"
#include "undo/UndoDuplicateShapes.h"
#include "undo/UndoImportShape.h"
#include "undo/UndoManager.h"
#include "undo/UndoMoveShapes.h"
#include "undo/UndoScaleShapes.h"

#include <QCoreApplication>

#include <memory>

namespace InlayAssistantBuild {

namespace {

QString BorderName()
{
    return QCoreApplication::translate("InlayAssistant", "V-Inlay Border");
}

// Falls back to 0.05 when no preferences are loaded.
float OutputTolerance()
{
    return theApp.preferences ? theApp.preferences->OutputTolerance : 0.05f;
}

// A new operation of a type cut with tool, its feeds and pass depth the tool's.
template<class Kind> Kind* NewOperationWithTool(int type, const cncToolDef& tool)
{
    // The smart pointer owns the operation until the cast has succeeded, so an object of another
    // class is deleted on the early return. After release the caller owns it and hands it to an
    // undo step.
    std::unique_ptr<CutSetting> created(CreateOperation(type));
    auto* op = dynamic_cast<Kind*>(created.get());
    if (!op) return nullptr;
    created.release();
    op->ToolDef = tool;
    // Must follow the tool assignment, since the feeds are taken from the operation's tool.
    op->ApplyToolFeeds();
    op->passDepth = tool.passDepth;
    return op;
}

// Adds nothing unless clearing was chosen and a tool for it exists. Callers push the primary
// operation first, so the linked pass is added to one that is already in the history.
void AddClearingPass(UndoManager& history, const InlayAssistantChoices& choices, CutSetting* primary,
    const QList<Shape*>& shapes)
{
    if (!choices.useClearing || !choices.hasClearTool) return;
    Cut_VCarveClear* clearing = NewOperationWithTool<Cut_VCarveClear>(OpType_VCarveClear, choices.clearTool);
    if (!clearing) return;
    // The step marks the primary, so that its undo takes the mark back.
    history.Push(new UndoAddLinkedCutOperation(clearing, primary, true, shapes));
}

QList<Shape*> OnCurrentLayer(const QList<Shape*>& shapes)
{
    Layer* layer = theApp.GetCurrentCutSetting();
    for (Shape* shape : shapes)
        shape->SetLayer(layer);
    return shapes;
}

// The closed straight-line path through the hull's points, or null.
PathShape* HullPath(const QList<Point2>& hull)
{
    QList<Point2> points = hull;
    if (points.size() > 1 && points.first() == points.last()) points.removeLast();
    if (points.size() < 3) return nullptr;
    auto* path = new PathShape;
    for (const Point2& p : std::as_const(points))
        path->AddVert(p);
    const int n = int(points.size());
    for (int i = 0; i < n; ++i)
        path->AddPrim(Prim::Line, i, (i + 1) % n);
    return path;
}

// Returns the border shapes already pushed to the history, or an empty list when no outline is
// chosen or none could be made. The caller carries on with an empty list, so the plug is then
// built without a border.
QList<Shape*> MakeBorder(UndoManager& history, const InlayAssistantChoices& choices,
    const QList<Shape*>& plug, const Rect2& bounds, float margin)
{
    QList<Shape*> border;
    switch (choices.outlineType) {
    case 2: {
        auto* rect = new RectShape;
        // The rectangle is described by half sizes around its centre, so the margin is added once
        // to each half: bounds of 100 by 60 with margin 5 give 55 and 35, a rectangle of 110 by
        // 70.
        rect->Rx = bounds.width / 2 + margin;
        rect->Ry = bounds.height / 2 + margin;
        rect->CornerRadius = 0.0f;
        rect->Transform = Matrix2(Point2(bounds.x + bounds.width / 2, bounds.y + bounds.height / 2));
        rect->SetLayer(theApp.GetCurrentCutSetting());
        rect->InvalidateAll();
        border.append(rect);
        history.Push(new UndoImportShape(rect, BorderName(), false));
        break;
    }
    case 1: {
        const float tolerance = OutputTolerance();
        ConvexHull hull;
        for (Shape* shape : plug)
            hull.addShape(shape, tolerance);
        hull.ComputeConvexHull();
        // The hull path is only an intermediate and is freed on leaving the case; the shapes that
        // enter the project are those of the grown outline.
        std::unique_ptr<PathShape> path(HullPath(hull.hull));
        if (!path) break;
        path->FitArcs(tolerance * 1.5f);
        PathShapeList outline(QList<Shape*> { path.get() }, false);
        PathShapeList grown;
        if (!PathShapeListBooleans::Offset(outline, margin, grown)) break;
        border = OnCurrentLayer(grown.ToShapeList());
        if (!border.isEmpty()) history.Push(new UndoImportShape(border, BorderName(), false));
        break;
    }
    case 3: {
        PathShapeList outlines(plug, true);
        PathShapeList grown;
        if (!PathShapeListBooleans::Offset(outlines, margin, grown)) break;
        grown.RemoveSmallerThan(0.0f);
        border = OnCurrentLayer(grown.ToShapeList());
        if (!border.isEmpty()) history.Push(new UndoImportShape(border, BorderName(), false));
        break;
    }
    default:
        break;
    }
    return border;
}

// Works on the selected shapes themselves, without copying or moving them.
void MakePocket(UndoManager& history, const InlayAssistantChoices& choices, const QList<Shape*>& selection)
{
    auto* pocket = NewOperationWithTool<Cut_VCarveInlayPocket>(OpType_VCarveInlayPocket, choices.vbitTool);
    if (!pocket) return;
    pocket->inlayDepth = choices.inlayDepth;
    pocket->useFinishStepover = true;
    history.Push(new UndoAddCutOperation(pocket, selection, -1));
    AddClearingPass(history, choices, pocket, selection);
}

void MakePlug(UndoManager& history, const InlayAssistantChoices& choices, const QList<Shape*>& selection)
{
    // From here on this list, not the selection, names the shapes of the plug: duplication
    // replaces its contents and the border is appended to it.
    QList<Shape*> plug = selection;
    Rect2 bounds;
    bool haveBounds = false;
    for (Shape* shape : selection) {
        const Rect2 b = shape->GetBounds();
        if (haveBounds) {
            bounds.Unite(b);
        } else {
            bounds = b;
            haveBounds = true;
        }
    }
    // Mirroring about this centre leaves the bounds unchanged, so they still hold for the border
    // and the move below. With x from 10 to 50 the centre is 30, and the edge at 10 lands on 50
    // and the other way round.
    const Point2 centre(bounds.x + bounds.width / 2, bounds.y + bounds.height / 2);

    if (choices.mirrorShapes) {
        // The pocket operation already uses the selected shapes, so a duplicate is mirrored in
        // their place. With no pocket to make, the selection itself is mirrored.
        if (choices.makePocket) {
            if (!choices.plugOnSamePage) history.Push(new UndoAddPage(-1));
            auto* duplicate = new UndoDuplicateShapes(plug, nullptr);
            plug = duplicate->newSelection;
            history.Push(duplicate);
        }
        history.Push(new UndoScaleShapes(plug, Point2(-1.0f, 1.0f), centre));
    }

    const QList<Shape*> border = MakeBorder(history, choices, plug, bounds, BorderMargin(choices));
    // Joining the border to the plug makes it move with the shapes and be carved together with
    // them.
    plug.append(border);

    // The shift uses the width without the border. Shapes from x 0 to 100 move by 125 to 125
    // through 225; a border margin of 5 then starts at 120, leaving 20 clear.
    if (choices.plugOnSamePage) history.Push(new UndoMoveShapes(plug, Point2(bounds.width + 25.0f, 0.0f)));

    auto* op = NewOperationWithTool<Cut_VCarveInlayPlug>(OpType_VCarveInlayPlug, choices.vbitTool);
    if (!op) return;
    op->inlayDepth = choices.inlayDepth;
    op->surfaceGap = choices.surfaceGap;
    op->glueGap = choices.glueGap;
    op->useFinishStepover = true;
    history.Push(new UndoAddCutOperation(op, plug, -1));
    AddClearingPass(history, choices, op, plug);

    if (choices.cutOutPlug && choices.hasCutoutTool) {
        auto* cutout = NewOperationWithTool<Cut_Profile>(OpType_Profile, choices.cutoutTool);
        if (!cutout) return;
        // Without a current binding the profile keeps the final depth it was created with.
        if (const ProjectOperationsBinding* binding = ProjectOperationsBinding::Current())
            cutout->finalDepth = binding->cncSetup.MaxDepth;
        cutout->finalDepth_pcnt = 100.0f;
        cutout->whichSide = 0;
        // The cut-out follows the border alone, so the plug is cut free along its outline and not
        // around each carved shape.
        history.Push(new UndoAddCutOperation(cutout, border, -1));
    }
}

} // namespace

// With inlay depth 3 and surface gap 0.5 the radius is taken at height 3.5; if that radius is 3.5,
// a border gap of 2 makes the margin 5.5.
float BorderMargin(const InlayAssistantChoices& choices)
{
    return choices.vbitTool.RadiusAtHeightUnbounded(choices.inlayDepth + choices.surfaceGap)
        + choices.borderGap;
}

// The helpers leave early with plain returns when something can't be created, so EndGroup is still
// reached and the steps pushed until then stay in the group.
void Build(const InlayAssistantChoices& choices, const QList<Shape*>& selection, const QString& groupName)
{
    UndoManager& history = UndoManager::Instance();
    history.BeginGroup();
    history.SetGroupName(groupName);
    if (choices.makePocket) MakePocket(history, choices, selection);
    if (choices.makePlug) MakePlug(history, choices, selection);
    history.EndGroup();
}

} // namespace InlayAssistantBuild
