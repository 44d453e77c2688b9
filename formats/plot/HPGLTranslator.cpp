#include "formats/plot/HPGLTranslator.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/CurveFlattening.h"
#include "core/Rect2.h"
#include "formats/registry/ImportBudget.h"
#include "formats/registry/ImportShapeCost.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/parametric/EllipseShape.h"

#include <QByteArrayView>
#include <QChar>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <memory>
#include <string_view>

namespace {

constexpr float DotRadius = 0.025f;

// The scaling points P1 and P2 where a file sets none (IP without
// parameters, or none at all): the corners of an A4 sheet laid landscape,
// in plotter units of 0.025 millimetres, as plotters of that size default.
constexpr double DefaultP2X = 11880.0;
constexpr double DefaultP2Y = 8400.0;

// An arc crossing the input window is clipped as this many chords per
// quarter turn.
constexpr int ClippedArcChords = 16;

// HP-GL's coordinates: plotter units, or user units once SC turns scaling
// on. SC maps user units onto the scaling points P1 and P2 that IP sets, so
// changing P1 and P2 moves and stretches a scaled drawing; IW clips drawing
// to a window fixed in plotter units.
class PlotCoordinates
{
public:
    // IP: four fields set P1 and P2; two move P1 and keep P2 where it is
    // from P1; none restores the defaults.
    void SetScalingPoints(const QList<float>& fields)
    {
        if (fields.size() >= 4) {
            p1 = { fields[0], fields[1] };
            p2 = { fields[2], fields[3] };
        } else if (fields.size() >= 2) {
            const QPointF size = p2 - p1;
            p1 = { fields[0], fields[1] };
            p2 = p1 + size;
        } else {
            p1 = {};
            p2 = { DefaultP2X, DefaultP2Y };
        }
        Rescale();
    }

    // SC: xmin, xmax, ymin, ymax and the type (0 anisotropic, 1 isotropic
    // with the left and bottom placement in percent, 2 point factor: xmin,
    // x factor, ymin, y factor); none turns scaling off.
    void SetScaling(const QList<float>& fields)
    {
        scaling = fields.size() >= 4;
        sc = fields;
        Rescale();
    }

    // IW: the window in current units; none removes it.
    void SetWindow(const QList<float>& fields)
    {
        window = fields.size() >= 4;
        if (!window) return;
        const QPointF a = ToPlotter(QPointF(fields[0], fields[1]));
        const QPointF b = ToPlotter(QPointF(fields[2], fields[3]));
        windowRect = QRectF(a, b).normalized();
    }

    void Reset()
    {
        SetScalingPoints({});
        SetScaling({});
        window = false;
    }

    QPointF ToPlotter(const QPointF& user) const
    {
        return scaling ? QPointF(user.x() * ax + bx, user.y() * ay + by) : user;
    }
    QPointF ToUser(const QPointF& plotter) const
    {
        if (!scaling) return plotter;
        return QPointF((plotter.x() - bx) / ax, (plotter.y() - by) / ay);
    }

    bool window = false;
    QRectF windowRect;

private:
    void Rescale()
    {
        if (!scaling) return;
        const int type = sc.size() >= 5 ? int(sc[4]) : 0;
        const double dx = p2.x() - p1.x(), dy = p2.y() - p1.y();
        double sx = 0.0, sy = 0.0, ox = p1.x(), oy = p1.y();
        if (type == 2) {
            sx = sc[1];
            sy = sc[3];
        } else {
            const double ux = double(sc[1]) - sc[0], uy = double(sc[3]) - sc[2];
            if (ux == 0.0 || uy == 0.0) {
                scaling = false;
                return;
            }
            sx = dx / ux;
            sy = dy / uy;
            if (type == 1) {
                // One scale for both axes, the user area placed in the spare
                // room by the given percentages.
                const double s = std::min(std::fabs(sx), std::fabs(sy));
                const double left = sc.size() >= 6 ? sc[5] / 100.0 : 0.5;
                const double bottom = sc.size() >= 7 ? sc[6] / 100.0 : 0.5;
                const double spareX = dx - std::copysign(s, sx) * ux;
                const double spareY = dy - std::copysign(s, sy) * uy;
                sx = std::copysign(s, sx);
                sy = std::copysign(s, sy);
                ox += spareX * left;
                oy += spareY * bottom;
            }
        }
        if (sx == 0.0 || sy == 0.0 || !std::isfinite(sx) || !std::isfinite(sy)) {
            scaling = false;
            return;
        }
        ax = sx;
        ay = sy;
        bx = ox - double(sc[0]) * sx;
        by = oy - double(sc[2]) * sy;
    }

    QPointF p1 { 0.0, 0.0 };
    QPointF p2 { DefaultP2X, DefaultP2Y };
    bool scaling = false;
    QList<float> sc;
    double ax = 1.0, bx = 0.0, ay = 1.0, by = 0.0;
};

// Cuts the segment a b to the rectangle (Liang and Barsky); false when
// nothing of it lies inside.
bool ClipSegment(Point2& a, Point2& b, const Rect2& box)
{
    const double x0 = a.x, y0 = a.y, dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    double t0 = 0.0, t1 = 1.0;
    const double p[4] = { -dx, dx, -dy, dy };
    const double q[4] = { x0 - box.x, box.x + box.width - x0, y0 - box.y, box.y + box.height - y0 };
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    if (t0 > 0.0) a = Point2(float(x0 + t0 * dx), float(y0 + t0 * dy));
    if (t1 < 1.0) b = Point2(float(x0 + t1 * dx), float(y0 + t1 * dy));
    return true;
}

bool SameVert(const Vert& a, const Vert& b)
{
    return a.pos == b.pos && a.c0 == b.c0 && a.c1 == b.c1 && a.flags == b.flags;
}

// The state of one import: the pen, its position and the path it draws.
class PlotReader
{
public:
    // The budget holds every shape as it is made, and a long path as it
    // grows.
    PlotReader(float unitsToMm, Layer* layer, ImportBudget& budget)
        : scale(unitsToMm)
        , layer(layer)
        , budget(budget)
        , owned(std::make_unique<GroupShape>())
        , group(owned.get())
    {
    }
    ~PlotReader() { delete path; }

    // One command's bytes, between its separators, read where they stand.
    void Command(std::string_view command);
    GroupShape* Finish();

private:
    // A point of the file in current units, in millimetres.
    Point2 ToMm(double x, double y) const
    {
        const QPointF p = coordinates.ToPlotter(QPointF(x, y));
        return Point2(float(p.x() * scale), float(p.y() * scale));
    }
    Rect2 WindowMm() const
    {
        const QRectF& w = coordinates.windowRect;
        return Rect2::FromCoords(float(w.left() * scale), float(w.top() * scale), float(w.right() * scale),
            float(w.bottom() * scale));
    }
    bool Inside(const Point2& p) const
    {
        const Rect2 w = WindowMm();
        return p.x >= w.x && p.x <= w.x + w.width && p.y >= w.y && p.y <= w.y + w.height;
    }
    void PenCommand(std::string_view command);
    void PenPoint(bool up, bool down, float x, float y);
    void Arc(const QList<float>& fields);
    void OpenPath(const Point2& at);
    // An open path of its start vertex only, which pen-up moves shift; a
    // path that an arc drew with the pen up is finished instead.
    bool PendingStart() const { return path && path->Verts.list.size() == 1; }
    void EnsurePath();
    void DrawTo(const Point2& p);
    void FinishPath();

    // Holds the open path's points since the last hold, once they are
    // many or (all) when it is done; false once the budget stopped.
    bool HoldPoints(bool all);

    float scale;
    PlotCoordinates coordinates;
    Layer* layer;
    ImportBudget& budget;
    std::unique_ptr<GroupShape> owned;
    GroupShape* group;
    PathShape* path = nullptr;
    // The open path's points the budget holds.
    qsizetype held = 0;
    bool penDown = false;
    Point2 position { 0.0f, 0.0f };
};

// The command's letters, as the text of QChar::isLetter: ISO 8859-1 holds
// letters past ASCII too.
bool IsLetter(char c)
{
    return QChar(uchar(c)).isLetter();
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A field's number as QString::toFloat reads it, 0 when that fails or is
// not finite. Plain decimals in a float's normal range, nearly every field,
// are read in place; any other text goes through QString.
float FieldValue(std::string_view part)
{
    if (part.empty()) return 0.0f;
    // [+-]digits[.digits][e[+-]digits], or .digits: nothing to trim, and
    // read as Qt reads it, to the nearest double and then to a float.
    size_t i = part[0] == '+' || part[0] == '-' ? 1 : 0;
    const size_t integral = i;
    while (i < part.size() && IsDigit(part[i]))
        ++i;
    bool digits = i > integral;
    if (i < part.size() && part[i] == '.') {
        const size_t fraction = ++i;
        while (i < part.size() && IsDigit(part[i]))
            ++i;
        digits = digits || i > fraction;
    }
    if (digits && i < part.size() && (part[i] == 'e' || part[i] == 'E')) {
        size_t k = i + 1;
        if (k < part.size() && (part[k] == '+' || part[k] == '-')) ++k;
        const size_t exponent = k;
        while (k < part.size() && IsDigit(part[k]))
            ++k;
        i = k > exponent ? k : std::string_view::npos;
    }
    if (digits && i == part.size() && part.size() <= 32) {
        const char* from = part.data() + (part[0] == '+' ? 1 : 0);
        double d = 0.0;
        const auto [end, error] = std::from_chars(from, part.data() + part.size(), d);
        const double magnitude = std::fabs(d);
        if (error == std::errc() && end == part.data() + part.size()
            && (d == 0.0 || (magnitude >= double(FLT_MIN) && magnitude <= double(FLT_MAX))))
            return float(d);
    }
    bool ok = false;
    const float v = QString::fromLatin1(part.data(), qsizetype(part.size())).toFloat(&ok);
    return ok && std::isfinite(v) ? v : 0.0f;
}

// The text of a command's fields: what follows its letters.
std::string_view FieldText(std::string_view command)
{
    size_t start = 2;
    while (start < command.size() && IsLetter(command[start]))
        ++start;
    return start < command.size() ? command.substr(start) : std::string_view();
}

// Fields are split at commas, or at spaces when there is no comma.
char FieldSeparator(std::string_view text)
{
    return text.find(',') != std::string_view::npos ? ',' : ' ';
}

// The fields of the text, empty ones read as 0: each value is handed to
// take as it is read, until take says stop.
template<class Take> void ReadFields(std::string_view text, Take&& take)
{
    if (text.empty()) return;
    const char separator = FieldSeparator(text);
    for (size_t from = 0;;) {
        const size_t to = std::min(text.find(separator, from), text.size());
        if (!take(FieldValue(text.substr(from, to - from)))) return;
        if (to == text.size()) return;
        from = to + 1;
    }
}

// The fields of a command that uses no more than its first few: the count
// past those does not matter to it.
QList<float> FirstFields(std::string_view command)
{
    constexpr qsizetype Kept = 8;
    QList<float> values;
    ReadFields(FieldText(command), [&](float v) {
        values.append(v);
        return values.size() < Kept;
    });
    return values;
}

bool Starts(std::string_view command, std::string_view name)
{
    return command.substr(0, name.size()) == name;
}

void PlotReader::Command(std::string_view command)
{
    if (budget.Stopped()) return;
    static const char* const penCommands[] = { "PUPA", "PDPA", "PU", "PD", "PA" };
    for (const char* name : penCommands) {
        if (Starts(command, name)) {
            PenCommand(command);
            return;
        }
    }
    if (Starts(command, "AA")) {
        Arc(FirstFields(command));
    } else if (Starts(command, "IP")) {
        coordinates.SetScalingPoints(FirstFields(command));
    } else if (Starts(command, "SC")) {
        coordinates.SetScaling(FirstFields(command));
    } else if (Starts(command, "IW")) {
        coordinates.SetWindow(FirstFields(command));
    } else if (Starts(command, "IN")) {
        coordinates.Reset();
    } else if (Starts(command, "DF")) {
        coordinates.SetScaling({});
        coordinates.SetWindow({});
    }
}

void PlotReader::PenCommand(std::string_view command)
{
    if (command == "PU") {
        if (penDown && path) FinishPath();
        penDown = false;
        return;
    }
    if (command == "PD") {
        penDown = true;
        return;
    }
    const bool up = Starts(command, "PU");
    const bool down = Starts(command, "PD");
    // The points are drawn pair by pair as they are read: a pen path of
    // millions of points holds its path, never its text or its numbers.
    const std::string_view text = FieldText(command);
    bool haveX = false;
    bool reserved = false;
    float x = 0.0f;
    ReadFields(text, [&](float v) {
        if (!haveX) {
            x = v;
            haveX = true;
            return true;
        }
        haveX = false;
        PenPoint(up, down, x, v);
        if (!reserved && path && penDown && !coordinates.window) {
            // The path takes a point a pair: room for the pairs the text
            // can still hold, as far as the budget would let it grow, so
            // that it never holds its points twice while it grows.
            reserved = true;
            const qint64 pairs = qint64(std::count(text.begin(), text.end(), FieldSeparator(text)) + 1) / 2;
            const qint64 room = std::min(pairs, budget.Left() / ImportBudget::PointBytes);
            path->Verts.list.reserve(path->Verts.list.size() + qsizetype(room));
            path->Prims.list.reserve(path->Prims.list.size() + qsizetype(room));
        }
        return !budget.Stopped();
    });
}

void PlotReader::PenPoint(bool up, bool down, float x, float y)
{
    const Point2 p = ToMm(x, y);
    if (up) {
        if (!penDown && PendingStart()) {
            path->Verts.list[0].pos = p;
        } else {
            if (path) FinishPath();
            OpenPath(p);
            penDown = false;
        }
    } else if (down || penDown) {
        DrawTo(p);
        penDown = true;
    } else if (PendingStart()) {
        path->Verts.list[0].pos = p;
    } else {
        if (path) FinishPath();
        OpenPath(p);
    }
    position = p;
}

void PlotReader::Arc(const QList<float>& fields)
{
    if (fields.size() <= 2) return;
    // The arc is drawn in the file's units and mapped as a whole, so that
    // scaling stretches it as it does the lines.
    const QPointF here = coordinates.ToUser(QPointF(position.x / scale, position.y / scale));
    const Point2 centre(fields[0], fields[1]);
    const float sweep = fields[2];
    const float dx = float(here.x()) - centre.x;
    const float dy = float(here.y()) - centre.y;
    const float radius = std::sqrt(dx * dx + dy * dy);
    const float alpha = std::atan2(dy, dx);
    const float beta = alpha + sweep * 0.017453292f;
    const Point2 end = ToMm(centre.x + radius * std::cos(beta), centre.y + radius * std::sin(beta));
    EnsurePath();
    QList<Point2> points;
    const int segments = AppendArcBeziers(centre, radius, alpha, beta, points);
    if (segments <= 0) {
        DrawTo(end);
        penDown = true;
    } else {
        for (Point2& p : points)
            p = ToMm(p.x, p.y);
        points.first() = position;
        points.last() = end;
        for (int s = 0; s < segments; ++s) {
            const Point2* seg = points.constData() + 4 * s;
            if (coordinates.window
                && !(Inside(seg[0]) && Inside(seg[1]) && Inside(seg[2]) && Inside(seg[3]))) {
                // Part of it may lie outside the window: chords clip.
                for (int i = 1; i <= ClippedArcChords; ++i) {
                    const float t = float(i) / ClippedArcChords, u = 1.0f - t;
                    DrawTo(seg[0] * (u * u * u) + seg[1] * (3 * u * u * t) + seg[2] * (3 * u * t * t)
                        + seg[3] * (t * t * t));
                }
                continue;
            }
            const int last = int(path->Verts.list.size()) - 1;
            path->Verts.list[last].c0 = seg[1];
            Vert v(seg[3]);
            v.c1 = seg[2];
            const int added = path->AddVert(v);
            path->AddPrim(Prim::Bezier, last, added);
        }
    }
    position = end;
}

bool PlotReader::HoldPoints(bool all)
{
    const qsizetype more = path->Verts.list.size() - held;
    if (more <= 0 || (!all && more < 4096)) return true;
    held += more;
    return budget.Hold(more * ImportBudget::PointBytes) && budget.Spend(more);
}

void PlotReader::OpenPath(const Point2& at)
{
    held = 0;
    path = new PathShape;
    path->SetLayer(layer);
    path->AddVert(Vert(at));
}

// A drawing command with no path open starts one at the pen.
void PlotReader::EnsurePath()
{
    if (!path) OpenPath(position);
}

void PlotReader::DrawTo(const Point2& p)
{
    // Past the budget's stop nothing more is drawn; the path open then goes
    // when it is finished.
    if (budget.Stopped()) return;
    EnsurePath();
    if (!HoldPoints(false)) return;
    const int last = int(path->Verts.list.size()) - 1;
    if (!coordinates.window) {
        const int added = path->AddVert(Vert(p));
        path->AddPrim(Prim::Line, last, added);
        return;
    }
    // Only what lies inside the window is drawn; the pen goes on outside it.
    Point2 a = path->Verts.list[last].pos;
    Point2 b = p;
    if (!ClipSegment(a, b, WindowMm())) {
        FinishPath();
        OpenPath(p);
        return;
    }
    if (!(a == path->Verts.list[last].pos)) {
        FinishPath();
        OpenPath(a);
    }
    const int from = int(path->Verts.list.size()) - 1;
    const int added = path->AddVert(Vert(b));
    path->AddPrim(Prim::Line, from, added);
    if (!(b == p)) {
        FinishPath();
        OpenPath(p);
    }
}

void PlotReader::FinishPath()
{
    std::unique_ptr<PathShape> done(path);
    path = nullptr;
    const QList<Vert>& verts = done->Verts.list;
    if (verts.size() < 2) return;
    // The shape and the points the budget did not hold yet.
    const qint64 points = verts.size() == 2 && SameVert(verts[0], verts[1]) ? 4 : verts.size() - held;
    if (!budget.Hold(ImportBudget::ShapeOverhead + std::max<qint64>(points, 0) * ImportBudget::PointBytes)
        || !budget.Spend(1 + points))
        return;
    if (verts.size() == 2 && SameVert(verts[0], verts[1])) {
        auto* dot = new EllipseShape;
        dot->SetLayer(done->GetLayer());
        dot->Rx = DotRadius;
        dot->Ry = DotRadius;
        Matrix2 m = Matrix2::Identity;
        m.SetTranslation(verts[0].pos);
        dot->SetTransform(m);
        // The group is invalidated once it is complete: each notification
        // walks every child, which for a plot of many strokes costs the
        // square of their number.
        group->AddChild(dot, false);
        return;
    }
    done->CloseGaps(0.001f, false);
    group->AddChild(done.release(), false);
}

GroupShape* PlotReader::Finish()
{
    if (path) FinishPath();
    const Preferences* prefs = theApp.preferences;
    Matrix2 m = Matrix2::Identity;
    m.Scale(prefs && prefs->mirrorX ? -1.0f : 1.0f, prefs && prefs->mirrorY ? -1.0f : 1.0f);
    group->SetTransform(m);
    if (group->CountDescendants() == 0) return nullptr;
    group->InvalidateAll();
    return owned.release();
}

} // namespace

Shape* HPGLTranslator::Import(const char* data, size_t size)
{
    if (!data || size == 0) return nullptr;
    ImportBudgetScope scope(*this, qint64(size));
    return scope.Run([&]() -> Shape* {
        ImportBudget& budget = scope.Budget();
        const Preferences* prefs = theApp.preferences;
        const float unitsPerInch = prefs && prefs->Hpgl_1000 ? 1000.0f : 1016.0f;
        PlotReader reader(25.4f / unitsPerInch, theApp.GetCurrentCutSetting(), budget);
        // Commands end at a semicolon or a line's end, read where they stand.
        const char* const end = data + size;
        for (const char* at = data; at < end && !budget.Stopped();) {
            const char* stop = at;
            while (stop < end && *stop != ';' && *stop != '\n' && *stop != '\r')
                ++stop;
            budget.SetPosition(at - data, qint64(size));
            if (!budget.Spend(1)) break;
            const QByteArrayView command = QByteArrayView(at, stop - at).trimmed();
            if (!command.isEmpty()) reader.Command(std::string_view(command.data(), size_t(command.size())));
            at = stop + 1;
        }
        // A stop the user asked for keeps nothing.
        if (budget.Reason() == ImportBudget::Stop::Cancelled) return nullptr;
        return reader.Finish();
    });
}
