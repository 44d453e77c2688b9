/*
 * Turns a press and a release into a list of shapes, then merges that list with the selection. The
 * first function reads the project and the preferences; the second works on its arguments alone,
 * so a caller runs them in that order and changes the selection only when the second returns true.
 */
#include "editor/SelectionRules.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/Rect2.h"
#include "editor/ToolPreferences.h"
#include "editor/ToolView.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "shapes/Shape.h"

void CollectClickOrBandShapes(
    const ToolView& view, const Point2& press, const Point2& release, QList<Shape*>& out)
{
    out.clear();
    const Project* project = theApp.project;
    if (!project) return;
    Preferences& prefs = ToolPrefs();
    const float px = view.ViewPixelSize();
    const Point2 drag = release - press;
    if (drag.Length() / px < prefs.DragSelThreshold) {
        project->ShapesAtPoint(press, prefs.GetClickSelTolerance() * px, out, false, true);
        if (prefs.FilledView) {
            Shape* hit = out.isEmpty() ? nullptr : out.first();
            // The fill test is given the layer of the shape already hit, or 0 if that shape has no
            // operation or layer.
            int layer = hit && hit->GetFirstOperation() && hit->GetLayer() ? hit->GetLayer()->index : 0;
            if (Shape* filled = project->PickFilledAt(release, layer, false)) out = { filled };
        }
        return;
    }
    const Rect2 band = Rect2::FromPoints(press, release);
    // Mirrored into screen axes first, so with x flipped a drag of +5 scene units counts as
    // leftward and takes crossing shapes.
    if (prefs.MirrorPoint(QPointF(drag.x, drag.y)).x() < 0)
        project->ShapesCrossingRect(band, out, false);
    else
        project->ShapesInRect(band, out, false);
}

bool ApplySelectionModifiers(const QList<Shape*>& picked, const QList<Shape*>& selection,
    Qt::KeyboardModifiers modifiers, QList<Shape*>& out)
{
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    if ((shift || ctrl) && picked.isEmpty()) return false;
    out = selection;
    if (ctrl && shift) {
        bool removed = false;
        // removeAll() stands before the ||, since the other order would skip it after the first
        // success.
        for (Shape* s : picked)
            removed = out.removeAll(s) > 0 || removed;
        return removed;
    }
    if (ctrl) {
        for (Shape* s : picked) {
            if (out.removeAll(s) == 0) out.append(s);
        }
        return true;
    }
    if (shift) {
        bool added = false;
        for (Shape* s : picked) {
            if (out.contains(s)) continue;
            out.append(s);
            added = true;
        }
        return added;
    }
    if (selection.isEmpty() && picked.isEmpty()) return false;
    if (selection.size() == 1 && picked.size() == 1 && selection.first() == picked.first()) return false;
    out = picked;
    return true;
}
