/*
 * Brings a project into line with the mirror preferences when its own mirrorX and mirrorY differ
 * from them. One method flips the current page's shapes about the centre of their joint bounds and
 * then toggles the project's flags; the other flips the paths in textPathsToMirror about their own
 * origin. Both compare the same flags, so MirrorTextPaths has to run while they still differ: once
 * AdaptMirrorToPreferences has toggled them, it finds nothing to do.
 */
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/ArrayShape.h"
#include "shapes/PathShape.h"

void Project::AdaptMirrorToPreferences()
{
    const Preferences* prefs = theApp.preferences;
    if (!mirrorGiven || !prefs) return;
    const bool flipX = mirrorX != prefs->mirrorX;
    const bool flipY = mirrorY != prefs->mirrorY;
    if (!flipX && !flipY) return;
    const float sx = flipX ? -1.0f : 1.0f;
    const float sy = flipY ? -1.0f : 1.0f;

    ProjectPage* page = CurrentPage();
    if (page && page->shapes.head) {
        // The bounds are joined before any shape moves, since a moved shape would shift the centre
        // for the rest.
        Rect2 all = static_cast<Shape*>(page->shapes.head)->GetBounds();
        for (MinNode* n = page->shapes.head->next; n; n = n->next)
            all.Unite(static_cast<Shape*>(n)->GetBounds());
        const float cx = all.x + all.width / 2;
        const float cy = all.y + all.height / 2;
        QList<ArrayShape*> arrays;
        for (MinNode* n = page->shapes.head; n; n = n->next) {
            auto* s = static_cast<Shape*>(n);
            // A text on a path follows its path.
            if (s->GetType() == ShapeType::Text && s->HasFlag(Shape::UsesShape)) continue;
            const Matrix2& m = s->Transform;
            // With flipX and cx 50, a dx of 30 becomes -(30 - 50) + 50 = 70, and m11 and m21
            // change sign.
            s->SetTransform(Matrix2(sx * m.m11, sy * m.m12, sx * m.m21, sy * m.m22, sx * (m.dx - cx) + cx,
                sy * (m.dy - cy) + cy));
            auto* array = static_cast<ArrayShape*>(s->OwnerArray);
            // Each array is listed once however many of its shapes are met, as a second toggle
            // would undo the first.
            if (array && !arrays.contains(array)) arrays.append(array);
        }
        for (ArrayShape* array : std::as_const(arrays)) {
            // The grid keeps its cell order on the mirrored side.
            if (flipX) {
                array->Params.ColumnReverseDir = !array->Params.ColumnReverseDir;
                array->Params.RowShift = -array->Params.RowShift;
            }
            if (flipY) {
                array->Params.RowReverseDir = !array->Params.RowReverseDir;
                array->Params.ColumnShift = -array->Params.ColumnShift;
            }
            array->InvalidateAll();
        }
    }
    if (flipX) mirrorX = !mirrorX;
    if (flipY) mirrorY = !mirrorY;
    modified = true;
}

void Project::MirrorTextPaths()
{
    const Preferences* prefs = theApp.preferences;
    if (!mirrorGiven) return;
    const float a = (!prefs || mirrorX == prefs->mirrorX) ? 1.0f : -1.0f;
    const float b = (!prefs || mirrorY == prefs->mirrorY) ? 1.0f : -1.0f;
    if (a == 1.0f && b == 1.0f) return;
    for (Shape* s : std::as_const(textPathsToMirror)) {
        if (!s || s->GetType() != ShapeType::Path) continue;
        auto* path = static_cast<PathShape*>(s);
        QList<Vert> verts = path->verts();
        for (Vert& v : verts) {
            v.pos = Point2(v.pos.x * a, v.pos.y * b);
            v.c0 = Point2(v.c0.x * a, v.c0.y * b);
            v.c1 = Point2(v.c1.x * a, v.c1.y * b);
        }
        // The loop changed a separate list, so the result has to be put back.
        path->Verts.Replace(verts);
        path->InvalidateAll();
    }
}
