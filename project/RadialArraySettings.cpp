/*
 * Builds the copies of a circular array and disposes of them again. Generate works out a centre
 * and the middle of the sources' joint bounds, then copies the whole set once per position and
 * moves each copy through its transform. The copies collect in created, which DiscardCopies
 * empties and the destructor clears as well.
 */
#include "project/RadialArraySettings.h"

#include "core/Matrix2.h"
#include "core/Rect2.h"
#include "project/Project.h"
#include "shapes/Shape.h"
#include "shapes/ShapeContext.h"
#include "shapes/ShapeCopier.h"
#include "undo/ShapesOutsideHistory.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Copies that are to outlive the settings must be taken out of created first.
RadialArraySettings::~RadialArraySettings()
{
    DiscardCopies();
}

void RadialArraySettings::DiscardCopies()
{
    // Unlinking has to come before the discard, which deletes the shapes. The exchange leaves
    // created empty, so a second call finds nothing to do.
    for (Shape* s : std::as_const(created))
        if (project) project->UnlinkShapeTree(s);
    DiscardShapesOutsideHistory(std::exchange(created, {}));
}

void RadialArraySettings::Generate()
{
    if (copies <= 0) return;
    QList<Shape*> list;
    for (Shape* s : std::as_const(sources))
        if (s) list.append(s);
    if (list.isEmpty()) return;

    Point2 a = centre;
    // The last source then only marks the centre and is not copied, so at least one other must
    // remain.
    if (lastAsCentre && list.size() > 1) {
        const Rect2 b = list.takeLast()->GetBounds();
        a = Point2(b.x + b.width * 0.5f, b.y + b.height * 0.5f);
    }
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Rect2 b = list[i]->GetBounds();
        minX = i ? std::min(minX, b.x) : b.x;
        minY = i ? std::min(minY, b.y) : b.y;
        maxX = i ? std::max(maxX, b.Right()) : b.Right();
        maxY = i ? std::max(maxY, b.Bottom()) : b.Bottom();
    }
    const Point2 c((minX + maxX) * 0.5f, (minY + maxY) * 0.5f);

    const float sweep = endAngle - startAngle;
    // A full turn would put its last copy on the source.
    const int last = std::fmod(sweep, 360.0f) == 0.0f ? copies - 1 : copies;
    // A mirrored design space turns the other way round.
    const float direction = ShapeContext::MirrorX() != ShapeContext::MirrorY() ? -1.0f : 1.0f;

    for (int i = 1; i <= last; ++i) {
        const float angle = direction * ((sweep / float(copies) * float(i) + startAngle) * 0.017453292f);
        Matrix2 turn;
        turn.SetRotation(angle);

        ShapeCopier copier;
        copier.project = project;
        copier.Copy(list, autoIncrement ? i * incrementStep : 0);
        copier.RelinkPaths();
        const Point2 arm = c - a;
        const Point2 moved = turn.Map(arm);
        for (Shape* copy : std::as_const(copier.Copies)) {
            Matrix2 t = copy->Transform;
            // A shape bound to another (text on a path, a cropped bitmap)
            // follows its partner instead of turning on its own.
            if (rotateCopies && !copy->LinkedShape()) t = t * Matrix2(Point2(-c.x, -c.y)) * turn * Matrix2(c);
            // Products apply from left to right. This shifts the copy by moved - arm: an arm of
            // (10, 0) turned by 180 degrees gives a shift of (-20, 0).
            t = t * Matrix2(Point2(-arm.x, -arm.y)) * Matrix2(moved);
            copy->SetTransform(t);
            created.append(copy);
        }
    }
}
