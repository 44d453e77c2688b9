/*
 * Turns the entities of a drawing into shapes. ReadEntities walks the code and value pairs, and at
 * each entity name hands over to a reader that takes in that entity's own pairs. The LINE, CIRCLE,
 * ARC, ELLIPSE and SPLINE readers share one path: collect fields, leave without a shape if
 * required ones are absent, then Register a new shape, fill it and pass it to Finish, which adds
 * it to the current target or deletes it. The target is shared with the block code, so BLOCK and
 * ENDBLK decide where shapes land. The optional budget is charged per entity and per finished
 * shape, and the main loop ends once it has stopped.
 */
#include "formats/dxf/DXFTranslator.h"

#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/CurveFlattening.h"
#include "core/Rect2.h"
#include "formats/dxf/NurbsCurve.h"
#include "formats/registry/ImportBudget.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/parametric/EllipseShape.h"

#include <QDebug>

#include <cmath>

namespace {

constexpr double DegToRad = 0.017453292;
// Higher degrees are no drawing's: the reader takes them for damage.
constexpr int MaxSplineDegree = 25;

// Each piece gets two vertices of its own, so neighbouring dashes never share one and the gaps
// between them stay open.
void AddLinePiece(PathShape* path, const Point2& a, const Point2& b)
{
    const int i = path->AddVert(Vert(a));
    const int j = path->AddVert(Vert(b));
    path->AddPrim(Prim::Line, i, j);
}

// A path whose last vertex lands on its first (within rounding) ends on the
// first instead; true when it did.
bool CloseOnStart(PathShape& path)
{
    QList<Vert>& verts = path.Verts.list;
    QList<Prim>& prims = path.Prims.list;
    // The last primitive must end on the last vertex, because that vertex is about to be removed
    // and only this one index is redirected.
    if (prims.isEmpty() || verts.size() < 2 || prims.last().p1 != int(verts.size()) - 1) return false;
    const Point2 d = verts.last().pos - verts.first().pos;
    // Written as a negated comparison so that a NaN distance also counts as not closed.
    if (!(std::sqrt(double(d.x) * d.x + double(d.y) * d.y) <= 1e-4)) return false;
    // The first vertex takes over the incoming handle of the one that goes, or a closing Bezier
    // would change its shape. With five vertices, the primitive 3 to 4 becomes 3 to 0 and vertex 4
    // is dropped.
    verts.first().c1 = verts.last().c1;
    prims.last().p1 = 0;
    verts.removeLast();
    return true;
}

} // namespace

// Files the shape under the colour that is current at the call, so the readers call it only after
// they have read the entity's pairs.
void DXFTranslator::Register(Shape* shape)
{
    layerMap.AddShape(currentColour, shape);
}

// For a shape that has no parent yet: it is taken out of the layer map first, so that the map
// keeps no pointer to deleted memory, but it is not detached from any group.
void DXFTranslator::Discard(Shape* shape)
{
    layerMap.RemoveShape(shape);
    delete shape;
}

// The last step for a registered shape. It either goes to the target or is deleted here, so a
// caller must not touch it afterwards.
void DXFTranslator::Finish(Shape* shape, bool degenerate)
{
    // Entities between blocks of the BLOCKS section have nowhere to go.
    if (degenerate || !target) {
        Discard(shape);
        return;
    }
    target->AddChild(shape, false);
    Keep(shape);
}

// Measures the shape as it stands, so its geometry has to be complete by now. The shape stays in
// the drawing whatever the budget answers; work is only charged if the memory was granted.
void DXFTranslator::Keep(Shape* shape)
{
    if (!budget) return;
    const ImportShapeCost cost = ImportShapeCost::Of(shape);
    if (budget->Hold(cost.Bytes())) budget->Spend(cost.Work());
}

// Without a budget there is no limit to reach, and the answer is false.
bool DXFTranslator::Stopped() const
{
    return budget && budget->Stopped();
}

// The points come in fours: start, two handles, end. A start is used only when the path is still
// empty; otherwise the run goes on from the last vertex. Eight points on an empty path give three
// vertices and two Beziers, and an incomplete group at the end is ignored.
void DXFTranslator::AppendBezierRun(PathShape* path, const QList<Point2>& segments)
{
    if (segments.size() < 4) return;
    QList<Vert>& verts = path->Verts.list;
    if (verts.isEmpty()) path->AddVert(Vert(segments[0]));
    for (qsizetype s = 0; s + 3 < segments.size(); s += 4) {
        // The outgoing handle belongs to the vertex already there, so it must be set before
        // AddVert makes another vertex the last.
        verts.last().c0 = segments[s + 1];
        const int from = int(verts.size()) - 1;
        // The incoming handle is the third argument. The second only fills the outgoing handle
        // until a following segment sets it.
        const int to = path->AddVert(Vert(segments[s + 3], Point2(1.0f, 0.0f), segments[s + 2]));
        path->AddPrim(Prim::Bezier, from, to);
    }
}

// Reads entities up to ENDSEC, the end of the input or a stopped budget. BLOCK and ENDBLK only
// have an effect when inBlocks is set.
void DXFTranslator::ReadEntities(bool inBlocks)
{
    const bool log = DebugLogEnabled;
    // Without preferences, text is read.
    const bool ignoreText = theApp.preferences && theApp.preferences->DxfIgnoreText;
    int code = 0;
    QByteArray value;
    while (!Stopped() && ReadPair(code, value)) {
        // Pairs left over from an entity that no reader consumed, such as ignored text or an
        // unhandled type, are passed over here until the next code 0.
        if (code != 0) continue;
        if (log) qDebug() << value;
        // Visibility is a member shared by the readers, so it starts afresh for each entity;
        // otherwise one hidden entity would hide those after it.
        visible = true;
        if (budget) {
            // Each entity is a step of the reading, however little it makes.
            budget->SetPosition(pos, size);
            if (!budget->Spend(1)) return;
        }
        if (value == "BLOCK") {
            if (inBlocks) BeginBlock();
        } else if (value == "ENDBLK") {
            if (inBlocks) EndBlock();
        } else if (value == "LWPOLYLINE") {
            ReadLwPolyline();
        } else if (value == "POLYLINE") {
            ReadPolyline();
        } else if (value == "LINE") {
            ReadLineEntity();
        } else if (value == "CIRCLE") {
            ReadCircle();
        } else if (value == "ELLIPSE") {
            ReadEllipse();
        } else if (value == "ARC") {
            ReadArc();
        } else if (value == "MTEXT") {
            if (!ignoreText) ReadMText();
        } else if (value == "TEXT") {
            if (!ignoreText) ReadText();
        } else if (value == "ATTRIB") {
            ReadAttrib();
        } else if (value == "DIMENSION") {
            ReadDimension();
        } else if (value == "SPLINE") {
            ReadSpline();
        } else if (value == "INSERT") {
            ReadInsert();
        } else if (value == "3DFACE") {
            // A mesh's faces (ADMesh writes STL models so): a flat drawing
            // has nothing to make of them, and the import says so.
            ++faces3d;
        } else if (value == "ENDSEC") {
            break;
        } else if (log) {
            qDebug() << "Unhandled entity:" << value;
        }
    }
}

// Draws a line either as one piece or, if its line type has a usable pattern, as a row of separate
// dashes within a single path.
void DXFTranslator::ReadLineEntity()
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // One bit per coordinate: 1 and 2 for the start, 4 and 8 for the end. Only the sum 15 means
    // that both points are complete, since 0 is a valid coordinate and cannot mark a missing one.
    int have = 0;
    QString typeName;
    double typeScale = 1.0;
    int code = 0;
    QByteArray value;
    while (ReadEntityPair(code, value)) {
        switch (code) {
        case 10:
            x1 = ToDouble(value);
            have |= 1;
            break;
        case 20:
            y1 = ToDouble(value);
            have |= 2;
            break;
        case 11:
            x2 = ToDouble(value);
            have |= 4;
            break;
        case 21:
            y2 = ToDouble(value);
            have |= 8;
            break;
        // Heights are swallowed here, so that they do not reach ReadCommonCode.
        case 30:
        case 31:
            break;
        case 6:
            typeName = QString::fromUtf8(value);
            break;
        case 48:
            typeScale = ToDouble(value);
            break;
        default:
            ReadCommonCode(code, value);
            break;
        }
    }
    if (have != 15 || (skipHidden && !visible)) return;
    const Point2 a(X(x1), Y(y1));
    const Point2 b(X(x2), Y(y2));
    const double dx = double(b.x) - a.x;
    const double dy = double(b.y) - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Measured after conversion to drawing units. The negated test turns away NaN as well as lines
    // too short to have a direction, which the divisions by length below rely on.
    if (!(length >= 1e-4)) return;

    auto* path = new PathShape;
    Register(path);
    const DXFLineType* type = nullptr;
    if (!typeName.isEmpty()) {
        auto found = lineTypeTable.constFind(typeName.toUpper());
        if (found != lineTypeTable.constEnd()) {
            // A pattern counts only if at least one dash is longer than 0.01; one of gaps and dots
            // alone leaves the line plain instead of making it all but vanish.
            for (float d : found->dashes) {
                if (d > 0.01f) {
                    type = &*found;
                    break;
                }
            }
        }
    }
    const double s = unitScale;
    const double k = typeScale;
    double repeat = 0.0;
    if (type) {
        // The length of one repeat as the line type states it; cycle below adds up the same length
        // from the entries themselves.
        repeat = double(type->patternLength) * s * k;
        // A pattern scaled to nothing, or one that would break the line into
        // a flood of pieces, draws the line plain.
        double pieces = 0.0;
        double cycle = 0.0;
        for (float d : type->dashes) {
            // Zero entries are dots and make a piece too; negative ones are gaps.
            if (d >= 0) pieces += 1.0;
            cycle += std::abs(double(d)) * s * k;
        }
        // For entries 5, -2, 0, -2 with a stated length of 9 and scales of 1, a line of 100 has 11
        // whole repeats of 2 pieces and a rest of 1, about 22.2 in all. A zero repeat gives
        // infinity or NaN here, which the negated tests below turn into a plain line.
        const double estimate
            = std::floor(length / repeat) * pieces + std::fmod(length, repeat) / cycle * pieces;
        if (!(repeat > 0.0) || !(k > 0.0) || !(cycle > 0.0) || !(estimate <= double(MaxDashPieces)))
            type = nullptr;
    }
    if (!type) {
        AddLinePiece(path, a, b);
        Finish(path, false);
        return;
    }
    const double ux = dx / length;
    const double uy = dy / length;
    // Maps a distance along the line to a point on it.
    auto at = [&](double t) { return Point2(float(a.x + ux * t), float(a.y + uy * t)); };
    const double whole = std::floor(length / repeat);
    const qint64 n = qint64(whole);
    // The distance reached so far. It runs on from the whole repeats into the rest of the line.
    double c = 0.0;
    for (qint64 r = 0; r < n; ++r) {
        for (float dash : type->dashes) {
            const double d = double(dash) * s * k;
            if (dash < 0) {
                c += -d;
            } else {
                // A dot has d = 0 and becomes a piece with both ends on the same spot.
                AddLinePiece(path, at(c), at(c + d));
                c += d;
            }
        }
    }
    // The part after the last whole repeat starts the pattern again and cuts the dash that reaches
    // the end. With entries 6, -3 and a line of 22, two repeats cover 18, and the next dash would
    // end at 24, so it runs from 18 to the end point b.
    if (length / repeat != whole && !type->dashes.isEmpty()) {
        double covered = double(n) * repeat;
        // This loop ends because cycle was found to be above zero, so each round through the
        // entries moves covered forward.
        for (int i = 0; covered < length; i = (i + 1) % int(type->dashes.size())) {
            const float dash = type->dashes[i];
            const double d = std::abs(double(dash)) * s * k;
            covered += d;
            if (dash > 0) AddLinePiece(path, at(c), covered >= length ? b : at(c + d));
            c += d;
        }
    }
    Finish(path, false);
}

// Takes the pairs common to circles, arcs and ellipses and returns true for those it used, so that
// the caller skips its own switch. Bits 1 and 2 of have belong to the centre; callers add their
// own from 4 upwards.
bool DXFTranslator::ReadCentreCode(int code, const QByteArray& value, CentreFields& fields)
{
    switch (code) {
    case 10:
        fields.cx = ToDouble(value);
        fields.have |= 1;
        return true;
    case 20:
        fields.cy = ToDouble(value);
        fields.have |= 2;
        return true;
    // The readers look only at the sign of the extrusion's Z part, so X and Y are swallowed.
    case 210:
    case 220:
        return true;
    case 230:
        fields.extrusion = ToDouble(value);
        return true;
    default:
        return false;
    }
}

void DXFTranslator::ReadCircle()
{
    CentreFields centre;
    double radius = 0;
    bool leadIn = true;
    int code = 0;
    QByteArray value;
    while (ReadEntityPairAfterLeadIn(code, value, leadIn)) {
        if (ReadCentreCode(code, value, centre)) continue;
        switch (code) {
        case 40:
            radius = Length(ToDouble(value));
            centre.have |= 4;
            break;
        default:
            ReadCommonCode(code, value);
            break;
        }
    }
    // 7 stands for centre x, centre y and radius all read. The negated radius test also rejects
    // NaN.
    if (centre.have != 7 || !(radius >= 1e-5) || (skipHidden && !visible)) return;
    auto* shape = new EllipseShape;
    Register(shape);
    // An extrusion pointing down means the entity's own x axis runs the other way, so the centre
    // is mirrored before X() converts it.
    if (centre.extrusion < 0) centre.cx = -centre.cx;
    shape->Translate(Point2(X(centre.cx), Y(centre.cy)));
    shape->Rx = float(radius);
    shape->Ry = float(radius);
    Finish(shape, false);
}

void DXFTranslator::ReadArc()
{
    CentreFields centre;
    double radius = 0, start = 0, end = 0;
    bool leadIn = true;
    int code = 0;
    QByteArray value;
    while (ReadEntityPairAfterLeadIn(code, value, leadIn)) {
        if (ReadCentreCode(code, value, centre)) continue;
        switch (code) {
        case 40:
            radius = Length(ToDouble(value));
            centre.have |= 4;
            break;
        case 50:
            start = ToDouble(value);
            centre.have |= 8;
            break;
        case 51:
            end = ToDouble(value);
            centre.have |= 16;
            break;
        default:
            ReadCommonCode(code, value);
            break;
        }
    }
    if (DebugLogEnabled)
        qDebug() << "ARC fields:" << centre.have << "point:" << centre.cx << centre.cy << "rad:" << radius
                 << "ext:" << centre.extrusion;
    // 31 is all five bits: the centre's two, the radius and both angles. An arc without one of its
    // angles is left out rather than drawn from a default.
    if (centre.have != 31 || (skipHidden && !visible)) return;
    if (centre.extrusion < 0) {
        centre.cx = -centre.cx;
        // Mirroring in x turns an angle a into 180 - a and reverses the direction of travel, so
        // start and end also change places: 0 to 90 becomes 90 to 180.
        const double s = start;
        start = 180.0 - end;
        end = 180.0 - s;
    }
    // Arcs run from start up to end, so one that passes zero gets a turn added: 350 to 10 becomes
    // 350 to 370, a sweep of 20.
    if (end < start) end += 360.0;
    // Angles far outside one turn count modulo a turn.
    double sweep = end - start;
    // Exactly 360 is kept as a full circle, which fmod would reduce to nothing. A sweep of 800
    // becomes 80, and one of -450 becomes -90 and then 270.
    if (sweep < 0.0 || sweep > 360.0) {
        sweep = std::fmod(sweep, 360.0);
        if (sweep < 0.0) sweep += 360.0;
    }
    // The start is brought within one turn before the conversion to float, where a huge angle
    // would lose its precision; end then follows from the sweep.
    start = std::fmod(start, 360.0);
    end = start + sweep;
    auto* path = new PathShape;
    Register(path);
    QList<Point2> segments;
    AppendArcBeziers(Point2(X(centre.cx), Y(centre.cy)), float(radius), float(start * DegToRad),
        float(end * DegToRad), segments);
    AppendBezierRun(path, segments);
    // An arc that produced no segments has no vertices, and Finish deletes it.
    Finish(path, path->verts().size() < 2);
}

// Makes an EllipseShape of a whole ellipse and a path of Beziers of a partial one. The major axis
// comes as a vector from the centre, and the minor one as a ratio to its length.
void DXFTranslator::ReadEllipse()
{
    CentreFields centre;
    double ax = 0, ay = 0, ratio = 1, start = 0, end = 0;
    bool leadIn = true;
    int code = 0;
    QByteArray value;
    while (ReadEntityPairAfterLeadIn(code, value, leadIn)) {
        if (ReadCentreCode(code, value, centre)) continue;
        switch (code) {
        case 11:
            ax = Length(ToDouble(value));
            centre.have |= 4;
            break;
        case 21:
            ay = Length(ToDouble(value));
            break;
        case 40:
            ratio = ToDouble(value);
            centre.have |= 8;
            break;
        case 41:
            start = ToDouble(value);
            break;
        case 42:
            end = ToDouble(value);
            break;
        default:
            ReadCommonCode(code, value);
            break;
        }
    }
    // Needs the centre, the x part of the major axis and the ratio. The y part may be absent and
    // is then 0, and without parameters start and end are both 0, which makes the ellipse whole.
    if (centre.have != 15 || (skipHidden && !visible)) return;
    const double extrusion = centre.extrusion;
    // Equal parameters or a run from 0 to one turn make it whole. The value 6.2831855 is one turn
    // rounded to float; it lies about 2e-7 from 2 * M_PI, too far for the 1e-9 test, and so has
    // its own.
    const bool whole = std::abs(end - start) < 1e-12 || (start == 0.0 && std::abs(end - 6.2831855) < 1e-12)
        || (start == 0.0 && std::abs(end - 2 * M_PI) < 1e-9);
    Shape* shape = whole ? static_cast<Shape*>(new EllipseShape) : static_cast<Shape*>(new PathShape);
    Register(shape);
    // A negative extrusion changes the sign of the axis's y part and adds a y flip to the matrix,
    // which also reverses the way a partial ellipse runs.
    if (extrusion < 0) ay = -ay;
    Matrix2 m = shape->Transform;
    m.Rotate(float(std::atan2(-ay, ax)));
    if (extrusion < 0) m.Scale(1.0f, -1.0f);
    shape->SetTransform(m);
    const double major = std::sqrt(ax * ax + ay * ay);
    const Point2 middle(X(centre.cx), Y(centre.cy));
    if (whole) {
        auto* e = static_cast<EllipseShape*>(shape);
        e->Rx = float(major);
        e->Ry = float(major * ratio);
        e->Translate(middle);
        Finish(e, !(major > 0.0));
        return;
    }
    auto* path = static_cast<PathShape*>(shape);
    path->Translate(middle);
    if (end < start) end += 2 * M_PI;
    // Parameters run over one turn at most.
    if (end - start > 2 * M_PI) end = start + 2 * M_PI;
    QList<Point2> segments;
    // The points are those of a circle around the origin with the major radius. Squeezing every
    // point in y by the ratio, handles included, gives the exact affine image of that curve; the
    // shape's transform then turns and places it.
    AppendArcBeziers(Point2(0.0f, 0.0f), float(major), float(start), float(end), segments);
    for (Point2& p : segments)
        p.y *= float(ratio);
    AppendBezierRun(path, segments);
    Finish(path, path->verts().size() < 2);
}

// Handles two kinds of spline. One with control points and knots becomes a NurbsCurve, which is
// converted straight to Beziers where ToBezier can and sampled into short lines where it cannot;
// one without them is drawn through its fit points.
void DXFTranslator::ReadSpline()
{
    NurbsCurve curve;
    QList<double> knots;
    int flags = 0;
    int knotCount = 0;
    int controlCount = 0;
    Rect2 box;
    bool haveX = false, haveY = false, first = true;
    double px = 0, py = 0;
    // Fit points and end tangents, for a spline given by them alone.
    QList<DPoint2> fitPoints;
    double fx = 0, fy = 0;
    bool haveFx = false, haveFy = false;
    DPoint2 startTangent(0, 0), endTangent(0, 0);
    int code = 0;
    QByteArray value;
    // Runs as soon as both coordinates of a control point are in, whichever came first, and clears
    // the flags for the next point. The box grows along with it, because the tolerances below
    // depend on the spline's size.
    auto addPoint = [&] {
        const DPoint2 p(X(px), Y(py));
        curve.controlPoints.append(p);
        if (first)
            box = Rect2::FromPoint(p.ToPoint2());
        else
            box.AddPoint(p.ToPoint2());
        first = false;
        haveX = haveY = false;
    };
    while (ReadEntityPair(code, value)) {
        switch (code) {
        case 10:
            px = ToDouble(value);
            haveX = true;
            if (haveY) addPoint();
            break;
        case 20:
            py = ToDouble(value);
            haveY = true;
            if (haveX) addPoint();
            break;
        case 40:
            curve.knots.append(ToDouble(value));
            break;
        case 41:
            curve.weights.append(ToDouble(value));
            break;
        case 70:
            flags = ToInt(value);
            break;
        case 71:
            curve.degree = ToInt(value);
            break;
        case 72:
            knotCount = ToInt(value);
            break;
        case 73:
            controlCount = ToInt(value);
            break;
        case 74:
            break;
        case 11:
        case 21:
            (code == 11 ? fx : fy) = ToDouble(value);
            (code == 11 ? haveFx : haveFy) = true;
            if (haveFx && haveFy) {
                fitPoints.append(DPoint2(X(fx), Y(fy)));
                haveFx = haveFy = false;
            }
            break;
        // Tangents are directions: the unit scale does not turn them.
        case 12:
            startTangent.x = ToDouble(value);
            break;
        case 22:
            startTangent.y = ToDouble(value);
            break;
        case 13:
            endTangent.x = ToDouble(value);
            break;
        case 23:
            endTangent.y = ToDouble(value);
            break;
        case 31:
        case 32:
        case 33:
            break;
        default:
            ReadCommonCode(code, value);
            break;
        }
    }
    if (skipHidden && !visible) return;
    // The stated counts serve only as a sign that control data exists; the lists hold what was
    // actually read.
    if (knotCount == 0 || controlCount == 0 || curve.controlPoints.isEmpty() || curve.knots.isEmpty()) {
        // Fit points only (as ezdxf writes a spline made through points):
        // the cubic through them.
        const QList<Point2> segments = FitPointBeziers(fitPoints, startTangent, endTangent, (flags & 1) != 0);
        if (segments.isEmpty()) {
            if (DebugLogEnabled) qDebug() << "SPLINE: neither control points nor fit points";
            return;
        }
        auto* path = new PathShape;
        Register(path);
        AppendBezierRun(path, segments);
        // A curve that returns to its start shares that vertex instead of keeping two on the same
        // spot.
        CloseOnStart(*path);
        Finish(path, path->verts().size() < 2);
        return;
    }
    if (curve.degree < 1 || curve.degree > MaxSplineDegree || curve.controlPoints.isEmpty()
        || curve.knots.isEmpty()) {
        if (DebugLogEnabled) qDebug() << "SPLINE: unusable degree or no control points";
        return;
    }
    const bool periodic = (flags & 2) != 0;
    // Comes before both ToBezier and Flatten, which work on the prepared curve.
    curve.Prepare(periodic);

    const float outputTolerance = theApp.preferences ? theApp.preferences->OutputTolerance : 0.05f;
    // Small splines get a finer tolerance, so that they keep their form. From 0.05 the base is
    // 0.0125; a diagonal of 3 makes it 0.003125, and one of 0.5 takes both steps to about 0.00078.
    double tolerance = double(outputTolerance) * 0.25;
    const double diagonal = std::sqrt(double(box.width) * box.width + double(box.height) * box.height);
    if (diagonal < 5) tolerance *= 0.25;
    if (diagonal < 1) tolerance *= 0.25;
    if (!(tolerance > 0.0)) tolerance = 1e-4;

    auto* path = new PathShape;
    Register(path);
    bool closed = (flags & 1) != 0;
    const bool direct = curve.ToBezier();
    QList<Vert>& verts = path->Verts.list;
    if (direct) {
        const QList<Point2>& out = curve.output;
        for (qsizetype s = 0; s + 3 < out.size(); s += 4) {
            if (verts.isEmpty()) path->AddVert(Vert(out[s]));
            // Both handles lie on their end points, so the segment is a straight line and is
            // stored as one.
            const bool straight = out[s + 1] == out[s] && out[s + 2] == out[s + 3];
            const int from = int(verts.size()) - 1;
            if (straight) {
                const Point2 d = out[s + 3] - verts.last().pos;
                // Straight pieces below the tolerance are skipped. The last vertex stays where it
                // is, and the next segment starts from it, so no gap opens.
                if (std::sqrt(double(d.x) * d.x + double(d.y) * d.y) < tolerance) continue;
                const int to = path->AddVert(Vert(out[s + 3]));
                path->AddPrim(Prim::Line, from, to);
            } else {
                verts.last().c0 = out[s + 1];
                const int to = path->AddVert(Vert(out[s + 3], Point2(1.0f, 0.0f), out[s + 2]));
                path->AddPrim(Prim::Bezier, from, to);
            }
        }
    } else {
        if (DebugLogEnabled) qDebug() << "Didn't direct convert";
        // Every point sampled costs an evaluation of the curve, and every
        // point kept its memory: a spline that would sample into more points
        // than the budget has left is left out, and the import says so.
        const qint64 evaluation = qint64(curve.degree + 1) * (curve.degree + 1);
        if (budget)
            curve.keepGoing = [this, evaluation](qsizetype made) {
                // Asked with the number of points made so far: it spends the work of one batch and
                // checks whether those points would still fit. For a cubic, one evaluation counts
                // as 4 * 4 = 16.
                return budget->Spend(evaluation * NurbsCurve::EmitBatch)
                    && budget->Fits(qint64(made) * ImportBudget::PointBytes);
            };
        curve.Flatten(tolerance, periodic);
        if (curve.stopped) {
            // Counted only when this spline alone was too large; if the whole import has stopped,
            // that is not the spline's doing.
            if (!Stopped()) ++splinesLeftOut;
            // The path is registered but not yet in the target, so Discard is all it needs.
            Discard(path);
            return;
        }
        for (const Point2& p : std::as_const(curve.points)) {
            // Repeated points would make lines of no length.
            if (!verts.isEmpty() && verts.last().pos == p) continue;
            const int to = path->AddVert(Vert(p));
            if (to > 0) path->AddPrim(Prim::Line, to - 1, to);
        }
    }
    // If the ends met, the path is closed already, and a closing line would only run from the last
    // vertex back over existing ground.
    if (CloseOnStart(*path)) closed = false;
    if (verts.size() >= 2) {
        // The spline is flagged closed but its ends lie apart, so a line joins them.
        if (closed) path->AddPrim(Prim::Line, int(verts.size()) - 1, 0);
        if (box.width > 1 || box.height > 1) LineFit(*path, 1e-4f);
        // Only sampled splines need arcs fitted to their many short lines; the permitted deviation
        // shrinks with the diagonal, as the sampling tolerance did.
        if (!direct) path->FitArcs(diagonal < 1 ? 0.003125f : diagonal < 5 ? 0.00625f : 0.0125f);
    }
    Finish(path, path->verts().size() < 2);
}

// Reads past a dimension without making a shape. The codes listed are swallowed so that they do
// not reach ReadCommonCode, which gets the others.
void DXFTranslator::ReadDimension()
{
    bool leadIn = true;
    int code = 0;
    QByteArray value;
    while (ReadEntityPairAfterLeadIn(code, value, leadIn)) {
        switch (code) {
        case 1:
        case 3:
        case 42:
        case 10:
        case 11:
        case 20:
        case 21:
        case 70:
        case 71:
        case 72:
            break;
        default:
            ReadCommonCode(code, value);
            break;
        }
    }
}
