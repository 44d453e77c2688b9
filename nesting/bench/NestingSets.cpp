#include "nesting/bench/NestingSets.h"

#include "nesting/ContourHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

namespace nestbench {

using FullNest::Contour;
using FullNest::Path64;
using FullNest::Point64;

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
    for (const PieceType& p : pieces)
        a += std::fabs(FullNest::ContoursArea(p.contours)) * p.demand;
    return a;
}

const std::vector<std::string>& PublishedInstanceNames()
{
    static const std::vector<std::string> names { "albano", "blaz1", "dagli", "fu", "jakobs1", "jakobs2",
        "mao", "marques", "shirts", "swim", "trousers" };
    return names;
}

QString NestingSetsFolder()
{
    const QByteArray env = qgetenv("QM_NESTING_SETS");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    return QDir(QStringLiteral(QM_SOURCE_DIR "/../shared/nesting-sets")).absolutePath();
}

bool LoadPublishedInstance(
    const QString& folder, const std::string& name, double scale, NestingInstance& out, QString* error)
{
    const QString path = QDir(folder).filePath(QString::fromStdString(name) + QStringLiteral(".json"));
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
    const double height = root.value(QStringLiteral("strip_height")).toDouble(-1);
    const QJsonArray items = root.value(QStringLiteral("items")).toArray();
    if (!(height > 0) || items.isEmpty()) return fail(QStringLiteral("no strip height or no items"));

    out = NestingInstance();
    out.name = name;
    out.kind = NestingInstance::Kind::Strip;
    out.scale = scale;
    out.height = std::llround(height * scale);
    for (const QJsonValue& v : items) {
        const QJsonObject item = v.toObject();
        PieceType piece;
        piece.demand = item.value(QStringLiteral("demand")).toInt(0);
        for (const QJsonValue& a : item.value(QStringLiteral("allowed_orientations")).toArray())
            piece.angles.push_back(a.toDouble());
        if (piece.angles.empty()) piece.angles.push_back(0);
        Path64 ring;
        for (const QJsonValue& p :
            item.value(QStringLiteral("shape")).toObject().value(QStringLiteral("data")).toArray()) {
            const QJsonArray xy = p.toArray();
            if (xy.size() < 2) return fail(QStringLiteral("a point without two coordinates"));
            const Point64 q = FullNest::ScalePoint(xy[0].toDouble(), xy[1].toDouble(), scale);
            if (ring.empty() || !(ring.back() == q)) ring.push_back(q);
        }
        if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
        if (ring.size() < 3 || piece.demand < 1)
            return fail(QStringLiteral("an item without outline or demand"));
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
    const double dx = static_cast<double>(b.x - a.x), dy = static_cast<double>(b.y - a.y);
    const double length = std::hypot(dx, dy);
    const double ux = dx / length, uy = dy / length;
    const double nx = -uy * side, ny = ux * side;
    const double neck = 0.10 * length, head = 0.16 * length;
    const auto at = [&](double along, double out) {
        return Point64(std::llround(static_cast<double>(a.x) + ux * along + nx * out),
            std::llround(static_cast<double>(a.y) + uy * along + ny * out));
    };
    const double m = centre * length;
    return { a, at(m - neck, 0), at(m - head, depth), at(m + head, depth), at(m + neck, 0), b };
}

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

NestingInstance MakeJigsaw(int columns, int rows, std::uint32_t seed, double scale)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> coin(0, 1);
    std::uniform_real_distribution<double> centre(0.4, 0.6);
    const std::int64_t width = std::llround(1000 * scale), height = std::llround(500 * scale);
    const auto xAt = [&](int i) { return width * i / columns; };
    const auto yAt = [&](int j) { return height * j / rows; };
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
        const double r = size(rng);
        std::vector<double> angles(static_cast<std::size_t>(n));
        for (double& a : angles)
            a = unit(rng) * 2 * std::numbers::pi;
        std::sort(angles.begin(), angles.end());
        Path64 ring;
        for (const double a : angles) {
            const double radius = r * (0.5 + 0.5 * unit(rng));
            const Point64 p = FullNest::ScalePoint(radius * std::cos(a), radius * std::sin(a), scale);
            if (ring.empty() || !(ring.back() == p)) ring.push_back(p);
        }
        PieceType piece;
        piece.contours.push_back(Contour { std::move(ring), {} });
        piece.demand = pieces / types + (t < pieces % types ? 1 : 0);
        piece.angles = { 0, 90, 180, 270 };
        out.pieces.push_back(std::move(piece));
    }
    return out;
}

void RegisterAbsent(const std::string& what, const QString& why)
{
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
    if (LoadPublishedInstance(folder, name, 10000, out, &error)) return true;
    std::fprintf(stderr, "nesting set skipped: %s\n", qPrintable(error));
    RegisterAbsent(label, error);
    return false;
}

} // namespace nestbench
