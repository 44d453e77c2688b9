/*
 * Offers the circles tangent to three selected circles and turns the ones the user picks into
 * ellipse shapes. The constructor computes the candidates from the selection; when there are none,
 * ready stays false and the input handlers and Paint do nothing. Clicks, bands and Shift-clicks
 * gather indices into candidates in picked, while hover holds the outline under the pointer. Save
 * turns picked into one undo group and empties it, so a second call without new picks has no
 * effect.
 */
#include "editor/shapetools/GenerateTangentCircleTool.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/GeometryMeasures.h"
#include "core/ShapeSelection.h"
#include "editor/ToolMainWindow.h"
#include "editor/ToolPreferences.h"
#include "editor/ToolView.h"
#include "shapes/PathShape.h"
#include "shapes/SelectionFacts.h"
#include "shapes/parametric/SizedShape.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoManager.h"
#include "undo/parametric/UndoCreateEllipse.h"
#include "undo/path/UndoGenerateTangentCircle.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

std::function<void(const QString&, const QString&)> GenerateTangentCircleTool::infoMessage;

namespace {

struct DCircle
{
    double x, y, r;
};

// The solutions for one choice of signs: circles at distance r + s_i r_i
// from centre i.
void SolveTriple(const DCircle c[3], const int s[3], QList<TangentCircle>& out)
{
    // Subtracting the squared distance equations of two circles cancels the squares of x, y and r.
    // That leaves a x + b y + e1 r = k12 for circles 0 and 1, and cc x + d y + e2 r = k23 for
    // circles 1 and 2.
    const double a = 2 * (c[1].x - c[0].x), b = 2 * (c[1].y - c[0].y);
    const double cc = 2 * (c[2].x - c[1].x), d = 2 * (c[2].y - c[1].y);
    const double e1 = 2 * (s[1] * c[1].r - s[0] * c[0].r);
    const double e2 = 2 * (s[2] * c[2].r - s[1] * c[1].r);
    const auto power = [](const DCircle& k) { return k.x * k.x + k.y * k.y - k.r * k.r; };
    const double k12 = power(c[1]) - power(c[0]);
    const double k23 = power(c[2]) - power(c[1]);
    const double D = a * d - cc * b;
    const double x1 = c[0].x, y1 = c[0].y, r1 = c[0].r;
    const auto append = [&](double x, double y, double r) {
        out.append({ Point2(float(x), float(y)), float(r) });
    };
    // With D away from zero the centre is linear in r: x = x0 + xr r and y = y0 + yr r. Putting
    // that into the equation of circle 0 gives E r^2 + F r + G = 0.
    if (std::fabs(D) >= 1e-4) {
        const double x0 = (d * k12 - b * k23) / D, xr = (b * e2 - d * e1) / D;
        const double y0 = (a * k23 - cc * k12) / D, yr = (cc * e1 - a * e2) / D;
        const double px = x0 - x1, py = y0 - y1;
        const double E = xr * xr + yr * yr - 1;
        const double F = 2 * (px * xr + py * yr) - 2 * s[0] * r1;
        const double G = px * px + py * py - r1 * r1;
        // A negative root is the same circle that the opposite signs give with r positive, so
        // dropping it here keeps a circle from being listed twice.
        const auto accept = [&](double r) {
            if (r > 0) append(x0 + xr * r, y0 + yr * r, r);
        };
        // The quadratic term has vanished, so dividing by 2 E would fail and the single root of F
        // r + G = 0 is used.
        if (std::fabs(E) < 1e-4) {
            if (F != 0) accept(-G / F);
            return;
        }
        // For circles of radius 1 at (0, 0), (4, 0) and (0, 4) with all signs +1, x0 = y0 = 2, E =
        // -1, F = -2 and G = 7. The discriminant is 32, the roots are about 1.83 and -3.83, and
        // the circle of radius 1.83 at (2, 2) is kept.
        const double disc = F * F - 4 * E * G;
        if (disc < 1e-10) return;
        accept((-F + std::sqrt(disc)) / (2 * E));
        accept((-F - std::sqrt(disc)) / (2 * E));
        return;
    }
    // Centres on one line: r from the two equations with one coordinate
    // eliminated, then a quadratic along the line.
    const double byX = a * e2 - cc * e1;
    const double byY = b * e2 - d * e1;
    double r = 0;
    // The larger divisor is used; when both are zero the equations do not fix r and this sign
    // choice yields nothing. For centres (0, 0), (4, 0) and (8, 0) with radii 1, 2 and 1 and all
    // signs -1, byX = 32 and r = 304 / 32 = 9.5.
    if (std::fabs(byX) > std::fabs(byY)) {
        r = (a * k23 - cc * k12) / byX;
    } else {
        if (byY == 0) return;
        r = (b * k23 - d * k12) / byY;
    }
    // The test is written as a negation so that a NaN is rejected too.
    if (!(r >= 1e-4)) return;
    // The centre lies on the line A x + B y = K. The pair of circles with the larger centre offset
    // supplies it, since the other pair may be concentric and leave A and B near zero.
    const bool first = std::max(std::fabs(a), std::fabs(b)) > std::max(std::fabs(cc), std::fabs(d));
    const double A = first ? a : cc, B = first ? b : d, K = first ? k12 - e1 * r : k23 - e2 * r;
    const double R = r + s[0] * r1;
    // Solving for the coordinate with the larger coefficient avoids dividing by a small one. In
    // the example with r = 9.5, A = 8, B = 0, K = 32 and R = 8.5, so x = 4 and y is 7.5 or -7.5:
    // the two results mirror each other in the line of centres.
    if (std::fabs(A) > std::fabs(B)) {
        // x = (K - B y) / A
        const double m = K / A - x1, n = -B / A;
        const double qa = n * n + 1, qb = 2 * m * n - 2 * y1, qc = m * m + y1 * y1 - R * R;
        const double disc = qb * qb - 4 * qa * qc;
        if (disc < 1e-10) return;
        for (const double sign : { 1.0, -1.0 }) {
            const double y = (-qb + sign * std::sqrt(disc)) / (2 * qa);
            append((K - B * y) / A, y, r);
        }
    } else {
        const double m = K / B - y1, n = -A / B;
        const double qa = n * n + 1, qb = 2 * m * n - 2 * x1, qc = m * m + x1 * x1 - R * R;
        const double disc = qb * qb - 4 * qa * qc;
        if (disc < 1e-10) return;
        for (const double sign : { 1.0, -1.0 }) {
            const double x = (-qb + sign * std::sqrt(disc)) / (2 * qa);
            append(x, (K - A * x) / B, r);
        }
    }
}

// The centre and radius of a selected circle; false for anything else.
bool CircleOf(Shape* shape, TangentCircle& out)
{
    if (!shape || !IsCircleShape(*shape)) return false;
    const Rect2 bounds = shape->GetBounds();
    out.centre = Point2(bounds.x + bounds.width / 2, bounds.y + bounds.height / 2);
    if (shape->GetType() == ShapeType::Ellipse) {
        // The bounds hold the scale a circle may carry.
        out.radius = bounds.width / 2;
        return out.radius > 0;
    }
    PathShape* path = shape->GetPath();
    if (!path || path->prims().isEmpty()) return false;
    const Point2 first = shape->GetWorldTransform().Map(path->verts()[path->prims().first().p0].pos);
    out.radius = (first - out.centre).Length();
    return out.radius > 0;
}

} // namespace

QList<TangentCircle> ComputeTangentCircles(
    const TangentCircle& c1, const TangentCircle& c2, const TangentCircle& c3)
{
    QList<TangentCircle> out;
    const DCircle c[3] = { { c1.centre.x, c1.centre.y, c1.radius }, { c2.centre.x, c2.centre.y, c2.radius },
        { c3.centre.x, c3.centre.y, c3.radius } };
    const double a = 2 * (c[1].x - c[0].x), b = 2 * (c[1].y - c[0].y);
    const double cc = 2 * (c[2].x - c[1].x), d = 2 * (c[2].y - c[1].y);
    // Three centres in one place leave both linear equations without x and y, so no centre can be
    // solved for.
    if (std::fabs(a) < 1e-4 && std::fabs(b) < 1e-4 && std::fabs(cc) < 1e-4 && std::fabs(d) < 1e-4) return out;
    // A sign of +1 puts the centre at distance r + r_i, touching from outside; -1 puts it at the
    // difference of the radii, with one circle inside the other. The eight rows cover every
    // combination.
    static const int signs[8][3] = { { 1, 1, 1 }, { -1, 1, 1 }, { 1, -1, 1 }, { 1, 1, -1 }, { -1, -1, 1 },
        { 1, -1, -1 }, { -1, 1, -1 }, { -1, -1, -1 } };
    for (const auto& s : signs)
        SolveTriple(c, s, out);
    return out;
}

GenerateTangentCircleTool::GenerateTangentCircleTool(ToolView* view)
    : UITool(view)
{
    ToolMainWindow* window = MainWindow();
    const QList<Shape*> shapes = window ? window->Selection().shapes : QList<Shape*>();
    TangentCircle input[3];
    bool circles = shapes.size() == 3;
    for (int i = 0; circles && i < 3; ++i)
        circles = CircleOf(shapes[i], input[i]);
    if (circles) candidates = ComputeTangentCircles(input[0], input[1], input[2]);
    if (!circles) {
        theApp.selectionInfo.TangentCirclesPossible = false;
    } else if (candidates.isEmpty()) {
        const QString text = QCoreApplication::translate(
            "GenerateTangentCircles", "No tangential circle can be generated from the selected circles.");
        if (infoMessage) {
            infoMessage(QCoreApplication::translate("GenerateTangentCircles", "Info"), text);
        } else if (window) {
            window->ShowHighlitMessage(text, 1);
        }
    } else {
        ready = true;
    }
    // Nothing to offer: the design view goes back to the selection tool.
    if (!ready) return;
    picked.reserve(candidates.size());
    SetArrowCursor();
    UndoManager& history = UndoManager::Instance();
    const auto isMarker = [](MinNode* n) {
        return n && static_cast<UndoNode*>(n)->TypeId() == UndoTypeId::GenerateTangentCircle;
    };
    // A marker already at the head of either list is reused, so opening the tool again does not
    // stack a second one. Save looks for it at the head of the undo list.
    if (!isMarker(history.undoList.head) && !isMarker(history.redoList.head))
        history.Push(new UndoGenerateTangentCircle);
    if (window)
        window->ShowHighlitMessage(QCoreApplication::translate("GenerateTangentCircles",
                                       "Click or Drag to select the circles to keep"),
            0);
}

GenerateTangentCircleTool::~GenerateTangentCircleTool()
{
    // The picking hints belong to the tool; a tool that offered nothing
    // leaves its message for the user to read.
    if (ready) {
        if (ToolMainWindow* window = MainWindow()) window->ClearHighlitMessage_Slot();
    }
}

const char* GenerateTangentCircleTool::ToolName() const
{
    return "Save Tangent Circles";
}

QString GenerateTangentCircleTool::SaveStepName()
{
    return QCoreApplication::translate("GenerateTangentCircleTool", "Save Tangent Circles");
}

bool GenerateTangentCircleTool::Active() const
{
    // The selection fact goes false when the selection under the tool stops
    // being three circles; the candidates then no longer belong to it.
    return ready && theApp.selectionInfo.TangentCirclesPossible;
}

void GenerateTangentCircleTool::ModifiersChanged() { }

void GenerateTangentCircleTool::MouseMove(const Point2& point)
{
    if (!Active()) return;
    if (pressed) {
        dragPoint = point;
        // A drag selects by band, so the hover is dropped at the first move, and a press that
        // moved no longer picks the circle it began on.
        hover = -1;
        redrawRequested = true;
        return;
    }
    float best = 1e6f;
    int nearest = -1;
    for (int i = 0; i < candidates.size(); ++i) {
        // The gap is measured to the outline, not the centre: a pointer 12 from the centre of a
        // circle of radius 10 has a gap of 2.
        const float gap = std::fabs((point - candidates[i].centre).Length() - candidates[i].radius);
        if (gap < best) {
            best = gap;
            nearest = i;
        }
    }
    const int old = hover;
    hover = best <= ToolPrefs().GetClickSelTolerance() * PixelSize() ? nearest : -1;
    if (hover != old) redrawRequested = true;
}

void GenerateTangentCircleTool::MousePress(const Point2& point)
{
    if (!Active() || adding) return;
    pressPoint = dragPoint = point;
    pressed = true;
}

void GenerateTangentCircleTool::Toggle(int index)
{
    if (picked.removeAll(index) == 0) picked.append(index);
}

void GenerateTangentCircleTool::MouseRelease(const Point2& point)
{
    if (!Active()) return;
    dragPoint = point;
    if (pressed && (dragPoint - pressPoint).LengthSquared() > 0.001f) {
        const Rect2 band = Rect2::FromPoints(pressPoint, dragPoint);
        for (int i = 0; i < candidates.size(); ++i) {
            const TangentCircle& c = candidates[i];
            const Rect2 square = Rect2::FromCoords(
                c.centre.x - c.radius, c.centre.y - c.radius, c.centre.x + c.radius, c.centre.y + c.radius);
            if (!square.Intersects(band)) continue;
            // A band that contains the whole square needs no more tests. Otherwise, a circle of
            // radius 10 at the origin and a band from (8, 8) to (20, 20) overlap as rectangles,
            // but the band's nearest corner is 11.3 away and the circle is skipped.
            if (!band.ContainsRect(square)) {
                const Point2 corners[4] = { Point2(band.x, band.y), Point2(band.Right(), band.y),
                    Point2(band.Right(), band.Bottom()), Point2(band.x, band.Bottom()) };
                bool missesEdges = true;
                bool allCornersInside = true;
                for (int k = 0; k < 4; ++k) {
                    missesEdges = missesEdges
                        && PointSegmentDistance(c.centre, corners[k], corners[(k + 1) % 4]) > c.radius;
                    allCornersInside = allCornersInside && (corners[k] - c.centre).Length() < c.radius;
                }
                // The band meets only the empty corners of the circle's
                // square, or lies wholly inside the circle.
                if (missesEdges || allCornersInside) continue;
            }
            Toggle(i);
        }
        if (ToolMainWindow* window = MainWindow())
            window->ShowHighlitMessage(QCoreApplication::translate("GenerateTangentCircles",
                                           "Click outside the circles to keep them, or make a new selection"),
                0);
    } else {
        // A plain click on a circle replaces the picks with it and saves at once; off the circles
        // it saves what earlier bands gathered. With Shift held MousePress records nothing, so the
        // release lands here, toggles the circle and leaves saving to the key's release.
        if (hover >= 0) {
            if (adding) {
                Toggle(hover);
                // Paint lets hover win over picked, so a circle just dropped would still look
                // highlighted if hover stayed.
                if (!picked.contains(hover)) hover = -1;
            } else {
                picked = { hover };
            }
        }
        if (!picked.isEmpty() && !adding) Save();
    }
    pressed = false;
}

void GenerateTangentCircleTool::RightRelease(const Point2&)
{
    if (Active()) picked.clear();
}

bool GenerateTangentCircleTool::KeyPress(QKeyEvent* event)
{
    if (!event || !Active()) return false;
    if (event->key() == Qt::Key_Shift) {
        if (!pressed) adding = true;
        return true;
    }
    // Enter is claimed on the press, but the saving happens in KeyRelease.
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

bool GenerateTangentCircleTool::KeyRelease(QKeyEvent* event)
{
    if (!event || !Active()) return false;
    if (event->key() == Qt::Key_Shift) {
        adding = false;
        if (!pressed) Save();
        return true;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Save();
        return true;
    }
    return false;
}

void GenerateTangentCircleTool::Save()
{
    if (picked.isEmpty()) return;
    UndoManager& history = UndoManager::Instance();
    // The marker comes off the undo list before the group is pushed, and the removed node is freed
    // here.
    if (history.undoList.head
        && static_cast<UndoNode*>(history.undoList.head)->TypeId() == UndoTypeId::GenerateTangentCircle)
        delete history.undoList.Remove(history.undoList.head);
    history.BeginGroup();
    history.SetGroupName(SaveStepName());
    QList<Shape*> made;
    for (int index : std::as_const(picked)) {
        const TangentCircle& c = candidates[index];
        auto* step = new UndoCreateEllipse(
            c.centre, Point2(2 * c.radius, 2 * c.radius), theApp.GetCurrentCutSetting());
        made.append(static_cast<Shape*>(step->shape));
        history.Push(step);
    }
    history.Push(new UndoChangeSelection(made));
    history.EndGroup();
    // A click, Enter and the release of Shift can all reach Save, so clearing the picks prevents
    // the same circles from being made twice.
    picked.clear();
}

void GenerateTangentCircleTool::Paint(QPainter* painter, const QTransform& sceneToWidget)
{
    if (!painter || !ready) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    for (int i = 0; i < candidates.size(); ++i) {
        const TangentCircle& c = candidates[i];
        QPen pen;
        if (i == hover) {
            pen = QPen(QColor(255, 0, 0, 64), 4, Qt::SolidLine);
        } else if (picked.contains(i)) {
            pen = QPen(QColor(255, 0, 0, 108), 2, Qt::SolidLine);
        } else {
            pen = QPen(QColor(255, 0, 0, 108), 1, Qt::DashLine);
        }
        painter->setPen(pen);
        const QPointF centre = sceneToWidget.map(QPointF(c.centre.x, c.centre.y));
        const QPointF edge = sceneToWidget.map(QPointF(c.centre.x + c.radius, c.centre.y));
        // Measuring between two mapped points makes the radius follow the zoom and keeps it right
        // if the transform rotates.
        const qreal r = std::hypot(edge.x() - centre.x(), edge.y() - centre.y());
        painter->drawEllipse(centre, r, r);
    }
    if (pressed) {
        const QColor colour
            = ToolPrefs().DarkBackground ? QColor(148, 128, 0, 128) : QColor(192, 156, 64, 128);
        QColor fill = colour;
        fill.setAlpha(16);
        painter->setPen(QPen(colour, 2));
        painter->setBrush(fill);
        const QPointF a = sceneToWidget.map(QPointF(pressPoint.x, pressPoint.y));
        const QPointF b = sceneToWidget.map(QPointF(dragPoint.x, dragPoint.y));
        painter->drawRect(QRectF(a, b).normalized());
    }
    painter->restore();
}
