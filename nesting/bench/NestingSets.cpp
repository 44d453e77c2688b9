/*
 * Supplies benchmarks with nesting instances, read from JSON files or generated from a seeded
 * random engine. Either way an outline ends up in integer units, length times the instance's
 * scale, inside a PieceType with a demand and a list of turns. Files go through
 * LoadPublishedInstance, which LoadStripInstances calls for a whole folder and LoadPublishedOrSkip
 * wraps so that a failure shows up as a skipped benchmark. Generated shapes depend on the order of
 * the draws: one extra draw shifts all later ones from the same engine.
 */
#include "nesting/bench/NestingSets.h"

#include "nesting/ContourHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

namespace nestbench {

using FullNest::Contour;
using FullNest::Path64;
using FullNest::Point64;

// Counts placed parts rather than kinds: two kinds with demands 3 and 5 give 8. An instance
// without pieces gives 0.
int NestingInstance::Copies() const
{
    int n = 0;
    for (const PieceType& p : pieces)
        n += p.demand;
    return n;
}

double NestingInstance::PieceArea() const
{
    double a = 0;
    // The absolute value makes the sum independent of winding. Areas grow with the square of the
    // scale: a 10 x 20 rectangle at scale 10000 with demand 3 adds 100000 * 200000 * 3 = 6e10.
    for (const PieceType& p : pieces)
        a += std::fabs(FullNest::ContoursArea(p.contours)) * p.demand;
    return a;
}

const std::vector<std::string>& PublishedInstanceNames()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const std::vector<std::string> names { "albano", "blaz1", "dagli", "fu", "jakobs1", "jakobs2",
        "mao", "marques", "shirts", "swim", "trousers" };
    return names;
}

QString NestingSetsFolder()
{
    // A variable that is set but empty counts as unset. The folder is not checked for existence
    // here; a missing one surfaces later as an "absent" error from the loader.
    const QByteArray env = qgetenv("QM_NESTING_SETS");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    // QM_SOURCE_DIR has to be a string literal, because it is joined to the rest of the path at
    // compile time.
    return QDir(QStringLiteral(QM_SOURCE_DIR "/../shared/nesting-sets")).absolutePath();
}

QString NestingCasesFolder()
{
    const QByteArray env = qgetenv("QM_NESTING_CASES");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    return QDir(QStringLiteral(QM_SOURCE_DIR "/../shared/cases")).absolutePath();
}

std::vector<NestingInstance> LoadStripInstances(const QString& folder)
{
    std::vector<NestingInstance> out;
    const QStringList files = QDir(folder).entryList({ QStringLiteral("*.json") }, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        NestingInstance instance;
        // completeBaseName removes just the last suffix, so "a.b.json" becomes "a.b" and the
        // loader puts ".json" back. Scale 0 asks for the exact scale, and the null error pointer
        // drops the reason for files that are passed over.
        if (LoadPublishedInstance(
                folder, QFileInfo(file).completeBaseName().toStdString(), 0, instance, nullptr))
            out.push_back(std::move(instance));
    }
    return out;
}

namespace {

// The coarsest power of two at which every number of the instance is a
// whole number of units (at most 2^40, never below 1).
double ExactScale(double height, const QJsonArray& items)
{
    // Grows across all the numbers and never shrinks: a value that is whole at one power of two is
    // whole at every higher one, so earlier values need no second look.
    int finest = 0;
    const auto see = [&](double v) {
        // Doubles the scale until v is whole. 0.375 gives 0.75, 1.5, then 3, so finest becomes 3
        // and the scale 8. A value such as 0.1, which has no short binary form, runs to the limit
        // of 40 and is rounded later.
        for (; finest < 40 && std::ldexp(v, finest) != std::floor(std::ldexp(v, finest)); ++finest) { }
    };
    see(height);
    for (const QJsonValue& v : items)
        for (const QJsonValue& p :
            v.toObject().value(QStringLiteral("shape")).toObject().value(QStringLiteral("data")).toArray())
            for (const QJsonValue& c : p.toArray())
                see(c.toDouble());
    return std::ldexp(1.0, finest);
}

} // namespace

bool LoadPublishedInstance(
    const QString& folder, const std::string& name, double scale, NestingInstance& out, QString* error)
{
    const QString path = QDir(folder).filePath(QString::fromStdString(name) + QStringLiteral(".json"));
    // Builds the message with the path in front and returns false, so each check can report and
    // leave in one statement. The error pointer may be null.
    const auto fail = [&](const QString& why) {
        if (error) *error = path + QStringLiteral(": ") + why;
        return false;
    };
    QFile file(path);
    if (!file.exists()) return fail(QStringLiteral("absent"));
    if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject()) return fail(parseError.errorString());
    const QJsonObject root = doc.object();
    // The default of -1 makes a missing or non-numeric height fail the same test as a height of
    // zero or less.
    const double height = root.value(QStringLiteral("strip_height")).toDouble(-1);
    const QJsonArray items = root.value(QStringLiteral("items")).toArray();
    if (!(height > 0) || items.isEmpty()) return fail(QStringLiteral("no strip height or no items"));

    // Has to be settled before the height and the points are converted, since both must use the
    // same scale. The negated test also sends a negative scale or NaN to ExactScale.
    if (!(scale > 0)) scale = ExactScale(height, items);
    // From here on the caller's instance is overwritten. A failure inside the item loop leaves the
    // items read so far in it, so its content counts only when the result is true.
    out = NestingInstance();
    out.name = name;
    out.kind = NestingInstance::Kind::Strip;
    out.scale = scale;
    out.height = std::llround(height * scale);
    for (const QJsonValue& v : items) {
        const QJsonObject item = v.toObject();
        PieceType piece;
        // A missing demand becomes 0 and is refused below, rather than falling back to the
        // PieceType default of 1.
        piece.demand = item.value(QStringLiteral("demand")).toInt(0);
        for (const QJsonValue& a : item.value(QStringLiteral("allowed_orientations")).toArray())
            piece.angles.push_back(a.toDouble());
        // An item that lists no orientations is allowed its drawn position only.
        if (piece.angles.empty()) piece.angles.push_back(0);
        Path64 ring;
        for (const QJsonValue& p :
            item.value(QStringLiteral("shape")).toObject().value(QStringLiteral("data")).toArray()) {
            const QJsonArray xy = p.toArray();
            if (xy.size() < 2) return fail(QStringLiteral("a point without two coordinates"));
            const Point64 q = FullNest::ScalePoint(xy[0].toDouble(), xy[1].toDouble(), scale);
            // Rounding can bring neighbouring points onto the same unit. Dropping the repeat
            // avoids edges of zero length and lets the size check below count real points.
            if (ring.empty() || !(ring.back() == q)) ring.push_back(q);
        }
        if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
        if (ring.size() < 3 || piece.demand < 1)
            return fail(QStringLiteral("an item without outline or demand"));
        // Gives the outline a positive area whichever way the file winds it, which is the
        // direction the generated pieces have too.
        if (ClipperLib::Area(ring) < 0) std::reverse(ring.begin(), ring.end());
        piece.contours.push_back(Contour { std::move(ring), {} });
        out.pieces.push_back(std::move(piece));
    }
    return true;
}

namespace {

// The shared edge of two jigsaw pieces from a to b (axis-parallel), with a dovetail
// tab of depth `depth` on the left (side +1) or right (side -1) of the direction of
// travel, centred at `centre` (a fraction of the edge). Both end points included.
Path64 TabbedEdge(const Point64& a, const Point64& b, int side, double centre, double depth)
{
    // The end points must differ, because the direction is divided by the length.
    const double dx = static_cast<double>(b.x - a.x), dy = static_cast<double>(b.y - a.y);
    const double length = std::hypot(dx, dy);
    const double ux = dx / length, uy = dy / length;
    // The left normal of the direction, flipped by side. Going up, the direction is (0, 1) and the
    // normal for side +1 is (-1, 0), so the tab points towards smaller x.
    const double nx = -uy * side, ny = ux * side;
    // Half widths of the tab. The head is wider than the neck, which makes the dovetail undercut:
    // two joined pieces cannot be pulled apart straight across the edge.
    const double neck = 0.10 * length, head = 0.16 * length;
    const auto at = [&](double along, double out) {
        return Point64(std::llround(static_cast<double>(a.x) + ux * along + nx * out),
            std::llround(static_cast<double>(a.y) + uy * along + ny * out));
    };
    const double m = centre * length;
    // For an edge from (0, 0) to (0, 1000) with side 1, centre 0.5 and depth 50, the inner points
    // are (0, 400), (-50, 340), (-50, 660) and (0, 600).
    return { a, at(m - neck, 0), at(m - head, depth), at(m + head, depth), at(m + neck, 0), b };
}

// Adds an edge to a ring, in stored or opposite order, leaving out its first point in that order
// unless the ring is still empty. Consecutive edges must therefore meet in an identical point.
void Append(Path64& ring, const Path64& edge, bool reversed)
{
    // each edge's first point is the previous edge's last
    if (reversed) {
        for (auto it = edge.rbegin(); it != edge.rend(); ++it)
            if (it != edge.rbegin() || ring.empty()) ring.push_back(*it);
    } else {
        for (auto it = edge.begin(); it != edge.end(); ++it)
            if (it != edge.begin() || ring.empty()) ring.push_back(*it);
    }
}

} // namespace

// Makes each inner edge once and lets both neighbours use it, one of them backwards. Their
// outlines share the same rounded points, so the pieces fill the sheet without gaps or overlaps.
// Columns and rows must be at least 1.
NestingInstance MakeJigsaw(int columns, int rows, std::uint32_t seed, double scale)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> coin(0, 1);
    std::uniform_real_distribution<double> centre(0.4, 0.6);
    const std::int64_t width = std::llround(1000 * scale), height = std::llround(500 * scale);
    // Multiplies before dividing so that the last line falls exactly on the sheet's border: three
    // columns over 10000000 units give 0, 3333333, 6666666 and 10000000.
    const auto xAt = [&](int i) { return width * i / columns; };
    const auto yAt = [&](int j) { return height * j / rows; };
    // Keeps the tabs of one piece clear of each other. With centres from 0.4 to 0.6 and a half
    // head of 0.16, a tab lies between 0.24 and 0.76 of its edge, while a tab from an adjoining
    // edge reaches in by at most 0.2 of that length.
    const double depth
        = 0.2 * std::min(static_cast<double>(width) / columns, static_cast<double>(height) / rows);

    // vertical[i][j]: the edge at x(i) from y(j) to y(j + 1); horizontal[i][j]: the
    // edge at y(j) from x(i) to x(i + 1). Outer edges are straight.
    std::vector<std::vector<Path64>> vertical(columns + 1, std::vector<Path64>(rows));
    std::vector<std::vector<Path64>> horizontal(columns, std::vector<Path64>(rows + 1));
    for (int i = 0; i <= columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            const Point64 a(xAt(i), yAt(j)), b(xAt(i), yAt(j + 1));
            vertical[i][j] = (i == 0 || i == columns)
                ? Path64 { a, b }
                : TabbedEdge(a, b, coin(rng) ? 1 : -1, centre(rng), depth);
        }
    }
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j <= rows; ++j) {
            const Point64 a(xAt(i), yAt(j)), b(xAt(i + 1), yAt(j));
            horizontal[i][j] = (j == 0 || j == rows)
                ? Path64 { a, b }
                : TabbedEdge(a, b, coin(rng) ? 1 : -1, centre(rng), depth);
        }
    }

    NestingInstance out;
    out.name = "jigsaw" + std::to_string(columns) + "x" + std::to_string(rows);
    out.kind = NestingInstance::Kind::Sheet;
    out.width = width;
    out.height = height;
    out.scale = scale;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            // counter-clockwise: bottom, right, top (backwards), left (backwards)
            Path64 ring;
            // Each tabbed edge adds five points to the closed ring and each straight one adds a
            // single point, so a piece with four tabbed edges has 20 and one with two has 12.
            Append(ring, horizontal[i][j], false);
            Append(ring, vertical[i + 1][j], false);
            Append(ring, horizontal[i][j + 1], true);
            Append(ring, vertical[i][j], true);
            ring.pop_back(); // the start again
            PieceType piece;
            piece.contours.push_back(Contour { std::move(ring), {} });
            piece.angles = { 0, 180 };
            out.pieces.push_back(std::move(piece));
        }
    }
    return out;
}

// Demands add up to pieces, while the instance holds one PieceType per type. types must be at
// least 1, as it is used as a divisor.
NestingInstance MakeRandomConcave(int pieces, int types, std::uint32_t seed, double scale)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> vertices(20, 100);
    std::uniform_real_distribution<double> size(20, 60), unit(0, 1);
    NestingInstance out;
    out.name = "concave" + std::to_string(pieces);
    out.kind = NestingInstance::Kind::Strip;
    out.height = std::llround(400 * scale);
    out.scale = scale;
    for (int t = 0; t < types; ++t) {
        // a star-shaped ring: angles in order, radii between half and all of R
        const int n = vertices(rng);
        // With a radius of at most 60 no piece is more than 120 across, so each fits the 400 strip
        // at any turn.
        const double r = size(rng);
        std::vector<double> angles(static_cast<std::size_t>(n));
        for (double& a : angles)
            a = unit(rng) * 2 * std::numbers::pi;
        // Sorting makes the ring visit its points counter-clockwise about the origin; in drawn
        // order the edges would cross.
        std::sort(angles.begin(), angles.end());
        Path64 ring;
        for (const double a : angles) {
            const double radius = r * (0.5 + 0.5 * unit(rng));
            const Point64 p = FullNest::ScalePoint(radius * std::cos(a), radius * std::sin(a), scale);
            if (ring.empty() || !(ring.back() == p)) ring.push_back(p);
        }
        PieceType piece;
        piece.contours.push_back(Contour { std::move(ring), {} });
        // The remainder goes to the first kinds: 50 pieces in 8 types give 7, 7 and then six times
        // 6.
        piece.demand = pieces / types + (t < pieces % types ? 1 : 0);
        piece.angles = { 0, 90, 180, 270 };
        out.pieces.push_back(std::move(piece));
    }
    return out;
}

namespace {

using Outline = std::vector<std::array<double, 2>>;

// Points of the arc about (cx, cy) from angle a0 by sweep (radians), the
// chord never further than tolerance from the arc; the end point left out.
void Arc(Outline& out, double cx, double cy, double r, double a0, double sweep, double tolerance = 0.1)
{
    // A chord spanning the angle s leaves the arc by r * (1 - cos(s / 2)); solving that for the
    // tolerance gives the step. For r = 10 and 0.1 the step is about 0.283, so a quarter turn
    // takes 6 chords. Radii within the tolerance use quarter turns, which keeps acos in its
    // domain.
    const double step = r > tolerance ? 2 * std::acos(1 - tolerance / r) : std::numbers::pi / 2;
    // At least one point is written, even for a very short sweep. The sign of sweep sets the
    // direction, negative being clockwise.
    const int n = std::max(1, int(std::ceil(std::fabs(sweep) / step)));
    for (int i = 0; i < n; ++i) {
        const double a = a0 + sweep * i / n;
        out.push_back({ cx + r * std::cos(a), cy + r * std::sin(a) });
    }
}

// The polygon with every corner rounded by radius (where its edges allow).
Outline Filleted(const Outline& corners, double radius)
{
    Outline out;
    const std::size_t n = corners.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto& p = corners[i];
        const auto& a = corners[(i + n - 1) % n];
        const auto& b = corners[(i + 1) % n];
        // u and v point from the corner to its neighbours. Neighbouring corners must be distinct,
        // since both vectors are divided by their lengths.
        double ux = a[0] - p[0], uy = a[1] - p[1], vx = b[0] - p[0], vy = b[1] - p[1];
        const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
        ux /= lu, uy /= lu, vx /= lv, vy /= lv;
        // Rounding can push the dot product slightly past 1 or -1, where acos would return NaN.
        const double alpha = std::acos(std::clamp(ux * vx + uy * vy, -1.0, 1.0));
        // Limits the cut on either edge to 0.45 of the shorter one, so the fillets at both ends of
        // an edge cannot meet. With a right angle, edges 10 and 4 and radius 3, r becomes 0.45 * 4
        // * 1 = 1.8.
        const double r = std::min(radius, 0.45 * std::min(lu, lv) * std::tan(alpha / 2));
        // Tiny fillets are not worth their points, and on a nearly straight corner u + v comes
        // close to zero, leaving no usable bisector. Such corners stay as they are.
        if (r <= 0.2 || alpha > 3.1) {
            out.push_back(p);
            continue;
        }
        // t is the distance from the corner to the tangent points along the edges, h the distance
        // to the arc's centre along the bisector. For a right angle with r = 1.8, t is 1.8 and h
        // about 2.55.
        const double t = r / std::tan(alpha / 2), h = r / std::sin(alpha / 2);
        double bx = ux + vx, by = uy + vy;
        const double lb = std::hypot(bx, by);
        bx /= lb, by /= lb;
        const double cx = p[0] + h * bx, cy = p[1] + h * by;
        const double a0 = std::atan2(p[1] + t * uy - cy, p[0] + t * ux - cx);
        const double a1 = std::atan2(p[1] + t * vy - cy, p[0] + t * vx - cx);
        // Reduced below to the short way round: from 170 to -170 degrees the difference of -340
        // becomes 20. The sign then follows the corner, so in a counter-clockwise outline convex
        // corners turn left and reflex ones right.
        double sweep = a1 - a0;
        while (sweep > std::numbers::pi)
            sweep -= 2 * std::numbers::pi;
        while (sweep < -std::numbers::pi)
            sweep += 2 * std::numbers::pi;
        Arc(out, cx, cy, r, a0, sweep);
    }
    return out;
}

// An annular sector from a0 over sweep with round ends: C, U and crescent
// glyphs.
Outline Sector(double r, double w, double a0, double sweep)
{
    Outline out;
    // The middle of the band, where the round ends are centred. For r = 10 and w = 4 that is 8,
    // with an inner radius of 6 and ends of radius 2. w must stay below r.
    const double mid = r - w / 2;
    // The four arcs run outer side, far end, inner side backwards, near end. Each starts where the
    // one before it stops, so the end point Arc leaves out is supplied by its successor and the
    // ring closes.
    Arc(out, 0, 0, r, a0, sweep);
    Arc(out, mid * std::cos(a0 + sweep), mid * std::sin(a0 + sweep), w / 2, a0 + sweep, std::numbers::pi);
    Arc(out, 0, 0, r - w, a0 + sweep, -sweep);
    Arc(out, mid * std::cos(a0), mid * std::sin(a0), w / 2, a0 + std::numbers::pi, std::numbers::pi);
    return out;
}

// r(a) sampled at n points, the outline moved by (dx, dy).
template<class Radius> Outline Polar(int n, double dx, double dy, Radius radius)
{
    Outline out;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        // Called exactly once per point and in order of angle, which matters for a radius function
        // that draws random numbers.
        const double r = radius(a);
        out.push_back({ dx + r * std::cos(a), dy + r * std::sin(a) });
    }
    return out;
}

// Turns an outline in source lengths into a PieceType: scales and rounds the points, drops repeats
// and a closing point, and winds the ring to a positive area. The outline may therefore contain
// touching duplicates and run either way.
PieceType Piece(const Outline& outline, int demand, std::vector<double> angles, double scale)
{
    Path64 ring;
    for (const auto& [x, y] : outline) {
        const Point64 p = FullNest::ScalePoint(x, y, scale);
        if (ring.empty() || !(ring.back() == p)) ring.push_back(p);
    }
    while (ring.size() > 1 && ring.back() == ring.front())
        ring.pop_back();
    if (FullNest::ContourArea(Contour { ring, {} }) < 0) std::reverse(ring.begin(), ring.end());
    PieceType piece;
    piece.contours.push_back(Contour { std::move(ring), {} });
    piece.demand = demand;
    piece.angles = std::move(angles);
    return piece;
}

// An empty strip for the caller to fill. The width stays 0, and the pieces added must be built
// with the same scale.
NestingInstance Strip(const std::string& name, double height, double scale)
{
    NestingInstance out;
    out.name = name;
    out.kind = NestingInstance::Kind::Strip;
    out.scale = scale;
    out.height = std::llround(height * scale);
    return out;
}

} // namespace

std::vector<NestingInstance> MakeWorkSet(double scale)
{
    // One engine with a fixed seed feeds all four instances in turn, so a change to the letters
    // also changes the gaskets, panels and traced blobs.
    std::mt19937 rng(2027);
    std::uniform_real_distribution<double> unit(0, 1);
    const auto between = [&](double lo, double hi) { return lo + (hi - lo) * unit(rng); };
    std::vector<NestingInstance> set;

    // Glyphs 8 to 40 high in a strip 44 high: 24 kinds, 120 copies.
    NestingInstance letters = Strip("work-letters", 44, scale);
    for (int k = 0; k < 24; ++k) {
        const double h = between(8, 40), w = h * between(0.5, 0.8), s = h * between(0.12, 0.2);
        Outline o;
        switch (k % 4) {
        case 0: // L
            o = Filleted({ { 0, 0 }, { w, 0 }, { w, s }, { s, s }, { s, h }, { 0, h } }, s / 3);
            break;
        case 1: // T
            o = Filleted({ { w / 2 - s / 2, 0 }, { w / 2 + s / 2, 0 }, { w / 2 + s / 2, h - s }, { w, h - s },
                             { w, h }, { 0, h }, { 0, h - s }, { w / 2 - s / 2, h - s } },
                s / 3);
            break;
        case 2: // C
            o = Sector(h / 2, s, between(0.5, 0.9), 2 * std::numbers::pi - between(1.2, 1.8));
            break;
        default: // U
            // The radius w / 2 is at least 0.25 h and the stroke s at most 0.2 h, so the inner
            // radius stays positive.
            o = Sector(w / 2, s, std::numbers::pi * between(1.0, 1.1), std::numbers::pi * between(0.8, 1.0));
            break;
        }
        letters.pieces.push_back(Piece(o, 5, { 0, 90, 180, 270 }, scale));
    }
    set.push_back(std::move(letters));

    // Flange gaskets of radius 40 to 150 with 3 to 8 ears: 10 kinds, 60 copies.
    NestingInstance gaskets = Strip("work-gaskets", 600, scale);
    for (int k = 0; k < 10; ++k) {
        const double r = between(40, 150), ear = r * between(0.15, 0.3), squash = between(0.6, 1.0);
        const int ears = 3 + k % 6;
        const int n = int(between(400, 900));
        gaskets.pieces.push_back(Piece(Polar(n, 0, 0,
                                           [&](double a) {
                                               // Peaks where ears * a is a whole turn, giving one
                                               // narrow ear per count. Without the max, the even
                                               // power would turn the negative half waves into ears
                                               // as well and double their number.
                                               const double bump
                                                   = std::pow(std::max(0.0, std::cos(ears * a)), 8);
                                               // Stretching the sine makes the body an ellipse with
                                               // half axes r and r * squash: for r = 100 and squash
                                               // 0.6 the radius is 100 at 0 degrees and 60 at 90.
                                               const double c = std::cos(a), s = std::sin(a) / squash;
                                               return r / std::hypot(c, s) + ear * bump;
                                           }),
            6, { 0, 90, 180, 270 }, scale));
    }
    set.push_back(std::move(gaskets));

    // Panels 300 to 1,200 by 200 to 800 with corner radii and arc notches,
    // drawn where they lay in a drawing at 20,000 to 40,000: 20 kinds, 100 copies.
    NestingInstance panels = Strip("work-furniture", 2800, scale);
    for (int k = 0; k < 20; ++k) {
        const double w = between(300, 1200), h = between(200, 800), r = between(20, 50);
        const double x0 = between(20000, 40000), y0 = between(20000, 30000);
        // At most a quarter of the shorter side, so at least w / 4, or 75, of the bottom edge
        // remains on each side of the notch, clear of corner radii of up to 50.
        const double notch = std::min(w, h) * between(0.1, 0.25);
        Outline o;
        Arc(o, x0 + r, y0 + r, r, std::numbers::pi, std::numbers::pi / 2);
        // the notch, an arc cut into the bottom edge
        o.push_back({ x0 + w / 2 - notch, y0 });
        // The negative sweep runs clockwise over the top, into the panel. Its first point repeats
        // the one just added, and Piece drops it when both round to the same units.
        Arc(o, x0 + w / 2, y0, notch, std::numbers::pi, -std::numbers::pi);
        // Closes the notch on the bottom edge, since Arc does not write its end point.
        o.push_back({ x0 + w / 2 + notch, y0 });
        Arc(o, x0 + w - r, y0 + r, r, -std::numbers::pi / 2, std::numbers::pi / 2);
        Arc(o, x0 + w - r, y0 + h - r, r, 0, std::numbers::pi / 2);
        Arc(o, x0 + r, y0 + h - r, r, std::numbers::pi / 2, std::numbers::pi / 2);
        panels.pieces.push_back(Piece(o, 5, { 0, 90, 180, 270 }, scale));
    }
    set.push_back(std::move(panels));

    // Ragged blobs 1,500 to 4,000 across traced from scans, at their own
    // place 10,000 to 30,000 out: 8 kinds, 64 copies, 300 to 1,000 points.
    NestingInstance traced = Strip("work-traced", 20000, scale);
    for (int k = 0; k < 8; ++k) {
        const double r = between(750, 2000), dx = between(10000, 30000), dy = between(10000, 30000);
        // Six waves of 2 to 7 periods a turn, weaker as they get finer. Their amplitudes add up to
        // at most 0.12 * 2.45 = 0.294, so even with the jitter the radius stays above 0.7 r and
        // the outline cannot cross itself.
        double amp[6], phase[6];
        for (int j = 0; j < 6; ++j)
            amp[j] = between(0, 0.12) / (1 + j), phase[j] = between(0, 6.3);
        const int n = int(between(300, 1000));
        std::uniform_real_distribution<double> jitter(-0.004, 0.004);
        traced.pieces.push_back(Piece(Polar(n, dx, dy,
                                          [&](double a) {
                                              double f = 1;
                                              for (int j = 0; j < 6; ++j)
                                                  f += amp[j] * std::sin((j + 2) * a + phase[j]);
                                              return r * (f + jitter(rng));
                                          }),
            8, { 0, 180 }, scale));
    }
    set.push_back(std::move(traced));
    return set;
}

void RegisterAbsent(const std::string& what, const QString& why)
{
    // The benchmark body runs long after this call has returned, so it captures its own copy of
    // the text. Registration has to happen before the benchmarks are run.
    const std::string reason = why.toStdString();
    benchmark::RegisterBenchmark(what.c_str(), [reason](benchmark::State& state) {
        for (auto _ : state) { }
        state.SkipWithError(("skipped, " + reason).c_str());
    })->Iterations(1);
}

bool LoadPublishedOrSkip(
    const QString& folder, const std::string& name, const std::string& label, NestingInstance& out)
{
    QString error;
    // The scale is fixed at 10000 here, not fitted to the file, so coordinates are rounded to four
    // decimals: 1.23456 becomes 12346 units.
    if (LoadPublishedInstance(folder, name, 10000, out, &error)) return true;
    std::fprintf(stderr, "nesting set skipped: %s\n", qPrintable(error));
    RegisterAbsent(label, error);
    return false;
}

} // namespace nestbench
