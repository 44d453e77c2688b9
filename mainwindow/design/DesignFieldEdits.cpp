// The numeric toolbar's edits of the selection: size, scale, position and
// rotation about the anchor the origin widget shows; while nodes are edited
// the selected nodes take the edit instead of the shapes.

#include "mainwindow/design/DesignCommands.h"

#include "app/Preferences.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "editor/NodeTransforms.h"
#include "mainwindow/SelectionEditRules.h"
#include "project/Project.h"
#include "shapes/SelectionFacts.h"
#include "undo/UndoManager.h"
#include "undo/UndoMoveShapes.h"
#include "undo/UndoRotateShapes.h"
#include "undo/UndoScaleShapes.h"

#include <cfloat>

namespace {

constexpr int NodeEditMode = 19;

} // namespace

// Works for node bounds as well as shape bounds, so both kinds of edit turn and scale about the
// same corner, edge or middle. Both alignments start at centre, so an axis the host leaves alone
// is anchored at the middle of the bounds.
Point2 DesignCommands::FieldAnchor(const Rect2& bounds) const
{
    ALIGN_H h = ALIGN_HCENTER;
    ALIGN_V v = ALIGN_VCENTER;
    host.designAnchor(h, v);
    return SelectionAnchor(bounds, h, v, &host.designPreferences());
}

// The result tells whether the edit was consumed, not whether anything moved. False is returned
// only outside node editing or with no valid node selected, and then EditSelectionField goes on to
// the shapes. A typed value that changes nothing still returns true; otherwise a rotation of 0
// meant for nodes would be passed on to the shapes around them.
bool DesignCommands::ApplyFieldToNodes(SelectionField field, bool isX, float value)
{
    if (host.designViewToolMode() != NodeEditMode) return false;
    const NodeSelection nodes = ValidNodeReferences(selection);
    if (nodes.isEmpty()) return false;
    const Rect2 bounds = SelectedNodesBounds(nodes);
    const Point2 anchor = FieldAnchor(bounds);
    const bool lock = host.designAspectLocked();
    const Preferences& prefs = host.designPreferences();
    bool done = false;
    if (field == SelectionField::Rotation) {
        const float radians = TypedRotationRadians(value, prefs.mirrorX, prefs.mirrorY);
        if (radians == 0.0f) return true;
        done = TransformSelectedNodes(selection, RotateAbout(anchor, radians), tr("Rotate nodes"));
    } else if (field == SelectionField::Size || field == SelectionField::Scale) {
        // Nodes of no extent on an axis cannot be sized along it.
        const TypedScale scale = field == SelectionField::Size ? TypedSizeFactors(bounds, isX, value, lock)
                                                               : TypedScaleFactors(isX, value, lock);
        if (!scale.apply) return true;
        // FLT_MAX and FLT_MIN are compared exactly because they stand for "no usable factor" here.
        // Passed on to ScaleAbout they would fling the nodes out to huge coordinates or collapse
        // them onto the anchor.
        if (scale.factors.x == FLT_MAX || scale.factors.x == FLT_MIN || scale.factors.y == FLT_MAX
            || scale.factors.y == FLT_MIN)
            return true;
        done = TransformSelectedNodes(selection, ScaleAbout(anchor, scale.factors), tr("Scale nodes"));
    } else if (field == SelectionField::Position) {
        const Point2 offset = TypedPositionOffset(anchor, host.designOriginOffset(), isX, value);
        if (offset.x == 0.0f && offset.y == 0.0f) return true;
        done = TransformSelectedNodes(selection, Matrix2(offset), tr("Move nodes"));
    }
    // Only a transform that reports success refreshes the fields; the early returns above have
    // changed nothing to show.
    if (done) host.refreshSelectionUi();
    return true;
}

void DesignCommands::EditSelectionField(SelectionField field, bool isX, float value)
{
    if (!host.designProject()) return;
    // Nodes come first: once they take the edit, the shapes that own them must not be transformed
    // as well.
    if (ApplyFieldToNodes(field, isX, value)) return;
    if (selection.shapes.isEmpty()) return;
    UndoManager& history = UndoManager::Instance();
    if (field == SelectionField::Rotation) {
        const Preferences& prefs = host.designPreferences();
        const float radians = TypedRotationRadians(value, prefs.mirrorX, prefs.mirrorY);
        if (radians == 0.0f) return;
        const Point2 anchor = FieldAnchor(selection.GetBounds());
        history.Push(new UndoRotateShapes(selection.shapes, radians, anchor));
        sendLaserEvent(LE_SHAPES_EDITED);
        return;
    }
    const Rect2 bounds = selection.GetBounds();
    const Point2 anchor = FieldAnchor(bounds);
    const bool lock = host.designAspectLocked();
    if (field == SelectionField::Size || field == SelectionField::Scale) {
        const TypedScale scale = field == SelectionField::Size ? TypedSizeFactors(bounds, isX, value, lock)
                                                               : TypedScaleFactors(isX, value, lock);
        if (!scale.apply) return;
        // Only the built step knows which shapes it can scale, so it is created first and
        // inspected afterwards. A step with nothing to do never reaches the history and has to be
        // deleted here.
        auto* step = new UndoScaleShapes(selection.shapes, scale.factors, anchor);
        // Shapes of zero extent that cannot be sized leave the step.
        if (step->shapes.isEmpty() || step->processed.isEmpty()) {
            delete step;
            return;
        }
        history.Push(step);
    } else {
        // Any field other than rotation, size and scale is treated as a position. A zero offset
        // leaves before the push, so retyping the shown value adds no undo step.
        const Point2 offset = TypedPositionOffset(anchor, host.designOriginOffset(), isX, value);
        if (offset.x == 0.0f && offset.y == 0.0f) return;
        history.Push(new UndoMoveShapes(selection.shapes, offset));
    }
    host.refreshSelectionUi();
}
