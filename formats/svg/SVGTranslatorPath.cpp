#include "formats/svg/SVGTranslator.h"

#include "formats/svg/SvgPathData.h"
#include "formats/svg/SvgTree.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <algorithm>

namespace {

// The walk over one path's tokens: every sub-path becomes a shape of its own.
class PathWalker
{
public:
    // unfiled: the shapes stay out of the layer map.
    PathWalker(SVGTranslator& translator, ImportLayerMap& layerMap, const Matrix2& m, GroupShape* group,
        const QColor& colour, bool unfiled)
        : translator(translator)
        , layerMap(layerMap)
        , m(m)
        , group(group)
        , colour(colour)
        , unfiled(unfiled)
    {
    }

    void Run(QStringView data);

private:
    // Before a group is drawn: room for what it may add to a long sub-path.
    void MakeRoom(const SvgPathReader& reader, qsizetype length);
    // A sub-path done: a long one gives back the room it did not use.
    void Fit();
    void MoveTo(const Point2& p);
    // Makes sure a drawing command has an open end to start from.
    void BeginDrawing();
    void Line(const Point2& p);
    void Cubic(const Point2& c1, const Point2& c2, const Point2& end);
    void Arc(const float* v, const Point2& end);
    void Close();
    // At a moveto: a sub-path whose ends meet within 0.001 closes onto its start.
    void EndSubPath();
    void Finish();
    void Withdraw();
    // Holds the points the current path gained since the last hold, once
    // they are many or (all) when the path is done; false once stopped.
    bool HoldPoints(bool all);

    SVGTranslator& translator;
    ImportLayerMap& layerMap;
    const Matrix2& m;
    GroupShape* group;
    QColor colour;
    bool unfiled;

    Point2 current { 0.0f, 0.0f };
    Point2 start { 0.0f, 0.0f };
    Point2 lastCubic { 0.0f, 0.0f };
    Point2 lastQuad { 0.0f, 0.0f };
    QChar previous;
    PathShape* path = nullptr;
    // After a Z the shape has no open end until something is drawn.
    bool closedSinceDraw = false;
    bool needsStart = false;
    bool stopped = false;
    // The current path's points the budget holds already.
    qsizetype counted = 0;
    // Where the current sub-path's data begins.
    qsizetype subPathBegin = 0;
    // The points and primitives of the last sub-path of the data, which the
    // next one reserves (sub-paths of one data are often alike), and what
    // the current one reserved.
    qsizetype lastVerts = 0;
    qsizetype lastPrims = 0;
    qsizetype reservedVerts = 0;
    qsizetype reservedPrims = 0;
};

// A sub-path of this many points grows by what its data's rest may make of
// it, as the data has made points so far: a uniform sub-path of millions
// of points takes its room in a few steps, the last of them what it needs.
// A shorter one grows as its lists do.
constexpr qsizetype LongSubPath = 4096;

// The points and primitives one group of numbers may add at most: an arc
// of four curves and the start a drawing after a close takes.
constexpr qsizetype GroupRoom = 8;

// The points a path may grow by before the budget hears of them: a sub-path
// of millions of points is held as it grows.
constexpr qsizetype PointsPerHold = 4096;

template<typename T> void GrowFor(QList<T>& list, qsizetype read, qsizetype left)
{
    const qsizetype size = list.size();
    if (size < LongSubPath || list.capacity() - size >= GroupRoom) return;
    // The rest at the rate so far and a little over, but by an eighth at
    // least (so that data that turns terse takes few steps) and four times
    // at most (so that a long sub-path ending early costs no more than that).
    const double rate = read > 0 ? double(size) / double(read) : 1.0;
    const double rest = rate * double(left);
    const qsizetype more = qsizetype(std::min(rest + rest / 64, double(4 * size))) + GroupRoom;
    list.reserve(size + std::max(more, size / 8));
}

// A long list that grew past what it holds by more than an eighth, or one
// that reserved that much more, is squeezed; a short one that grew keeps
// what its growth gave it.
template<typename T> void FitList(QList<T>& list, qsizetype reserved, qsizetype& last)
{
    const qsizetype size = list.size();
    last = size;
    const qsizetype slack = size / 8 + 16;
    if ((size >= LongSubPath || reserved > size + slack) && list.capacity() - size > slack) list.squeeze();
}

void PathWalker::MakeRoom(const SvgPathReader& reader, qsizetype length)
{
    const qsizetype at = reader.Position();
    GrowFor(path->Verts.list, at - subPathBegin, length - at);
    GrowFor(path->Prims.list, at - subPathBegin, length - at);
}

void PathWalker::Fit()
{
    FitList(path->Verts.list, reservedVerts, lastVerts);
    FitList(path->Prims.list, reservedPrims, lastPrims);
}

void PathWalker::Withdraw()
{
    if (!unfiled) layerMap.RemoveShapeOfColor(colour, path);
    delete path;
    path = nullptr;
}

void PathWalker::EndSubPath()
{
    if (!path) return;
    QList<Prim>& prims = path->Prims.list;
    if (prims.isEmpty()) {
        Withdraw();
        return;
    }
    const QList<Vert>& verts = path->Verts.list;
    const Point2 a = verts[prims.first().p0].pos;
    const Point2 b = verts[prims.last().p1].pos;
    if (prims.last().p1 != prims.first().p0 && (a - b).Length() < 0.001f) {
        const int first = prims.first().p0;
        path->Verts.list[first].c1 = verts[prims.last().p1].c1;
        prims.last().p1 = first;
    }
    // The path was counted when it began; its points hold memory too.
    if (!HoldPoints(true)) stopped = true;
    Fit();
    group->AddChild(path, false);
    path = nullptr;
}

bool PathWalker::HoldPoints(bool all)
{
    const qsizetype more = path->Verts.list.size() - counted;
    if (more <= 0 || (!all && more < PointsPerHold)) return true;
    counted += more;
    return translator.Spend(0, more);
}

void PathWalker::MoveTo(const Point2& p)
{
    EndSubPath();
    if (!translator.Spend(1)) {
        stopped = true;
        return;
    }
    path = new PathShape;
    // Room for what the last sub-path held, or for a quadrilateral at once:
    // the lists grow to that in their first steps anyway.
    reservedVerts = std::clamp<qsizetype>(lastVerts, 4, LongSubPath);
    reservedPrims = std::clamp<qsizetype>(lastPrims, 4, LongSubPath);
    path->Verts.list.reserve(reservedVerts);
    path->Prims.list.reserve(reservedPrims);
    counted = 0;
    if (!unfiled) layerMap.AddShape(colour, path);
    path->AddVert(Vert(m.Map(p)));
    start = p;
    current = p;
    closedSinceDraw = false;
    needsStart = false;
}

void PathWalker::BeginDrawing()
{
    if (needsStart) {
        path->AddVert(Vert(m.Map(start)));
        needsStart = false;
    }
}

void PathWalker::Line(const Point2& p)
{
    BeginDrawing();
    const qsizetype before = path->Prims.list.size();
    AppendSvgLine(p, m, *path);
    if (path->Prims.list.size() != before) closedSinceDraw = false;
    current = p;
}

void PathWalker::Cubic(const Point2& c1, const Point2& c2, const Point2& end)
{
    BeginDrawing();
    AppendSvgCubic(c1, c2, end, m, *path);
    closedSinceDraw = false;
    current = end;
}

void PathWalker::Arc(const float* v, const Point2& end)
{
    BeginDrawing();
    const qsizetype before = path->Prims.list.size();
    AppendSvgArc(current, end, Point2(v[0], v[1]), v[2], v[3], v[4], m, *path);
    if (path->Prims.list.size() != before) closedSinceDraw = false;
    current = end;
}

void PathWalker::Close()
{
    if (path && !path->Prims.list.isEmpty() && !closedSinceDraw) {
        QList<Prim>& prims = path->Prims.list;
        QList<Vert>& verts = path->Verts.list;
        if (current.x == start.x && current.y == start.y) {
            verts[0].c1 = verts.last().c1;
            verts.removeLast();
            prims.last().p1 = 0;
        } else {
            prims.append(Prim { Prim::Line, int(verts.size()) - 1, 0 });
        }
        closedSinceDraw = true;
        needsStart = true;
    }
    current = start;
}

void PathWalker::Finish()
{
    if (!path) return;
    if (path->Prims.list.isEmpty()) {
        Withdraw();
        return;
    }
    if (!HoldPoints(true)) {
        Withdraw();
        return;
    }
    path->CloseGaps(0.001f, false);
    Fit();
    group->AddChild(path, false);
    path = nullptr;
}

void PathWalker::Run(QStringView data)
{
    SvgPathReader reader(data);
    SvgPathGroup g;
    // The letter of the command being read, and of the one before it.
    QChar letter;
    bool started = false;
    while (!stopped && reader.Next(g)) {
        // Path data begins with a moveto, or draws nothing.
        if (!started && g.command != QLatin1Char('M')) return;
        started = true;
        if (g.first) {
            previous = letter;
            letter = g.letter;
        }
        const QChar command = g.command;
        const bool relative = g.letter != command;
        const float* v = g.values;
        const Point2 base = relative ? current : Point2(0.0f, 0.0f);
        const bool moveTo = command == QLatin1Char('M') && g.first;
        if (path && !moveTo) MakeRoom(reader, data.size());
        switch (command.unicode()) {
        case 'M':
            if (moveTo) {
                MoveTo(base + Point2(v[0], v[1]));
                subPathBegin = reader.Position();
            } else if (path) {
                Line(base + Point2(v[0], v[1]));
            }
            break;
        case 'L':
            if (!path) break;
            Line(base + Point2(v[0], v[1]));
            break;
        case 'H':
            if (!path) break;
            Line(Point2((relative ? current.x : 0.0f) + v[0], current.y));
            break;
        case 'V':
            if (!path) break;
            Line(Point2(current.x, (relative ? current.y : 0.0f) + v[0]));
            break;
        case 'C': {
            if (!path) break;
            const Point2 c1 = base + Point2(v[0], v[1]);
            const Point2 c2 = base + Point2(v[2], v[3]);
            const Point2 e = base + Point2(v[4], v[5]);
            lastCubic = c2;
            if (current == c1 && current == c2 && current == e) break;
            Cubic(c1, c2, e);
            break;
        }
        case 'S': {
            if (!path) break;
            const QChar p = g.first ? previous : QLatin1Char('S');
            const bool smooth = p == QLatin1Char('C') || p == QLatin1Char('c') || p == QLatin1Char('S')
                || p == QLatin1Char('s');
            const Point2 c1 = smooth ? current * 2.0f - lastCubic : current;
            const Point2 c2 = base + Point2(v[0], v[1]);
            const Point2 e = base + Point2(v[2], v[3]);
            lastCubic = c2;
            if (current == c1 && current == c2 && current == e) break;
            Cubic(c1, c2, e);
            break;
        }
        case 'Q': {
            if (!path) break;
            const Point2 q = base + Point2(v[0], v[1]);
            const Point2 e = base + Point2(v[2], v[3]);
            lastQuad = q;
            Cubic(current + (q - current) * (2.0f / 3.0f), e + (q - e) * (2.0f / 3.0f), e);
            break;
        }
        case 'T': {
            if (!path) break;
            const QChar p = g.first ? previous : QLatin1Char('T');
            const bool smooth = p == QLatin1Char('Q') || p == QLatin1Char('q') || p == QLatin1Char('T')
                || p == QLatin1Char('t');
            const Point2 q = smooth ? current * 2.0f - lastQuad : current;
            const Point2 e = base + Point2(v[0], v[1]);
            lastQuad = q;
            Cubic(current + (q - current) * (2.0f / 3.0f), e + (q - e) * (2.0f / 3.0f), e);
            break;
        }
        case 'A':
            if (!path) break;
            Arc(v, base + Point2(v[5], v[6]));
            break;
        case 'Z':
            Close();
            break;
        default:
            break;
        }
        if (path && !stopped && !HoldPoints(false)) stopped = true;
    }
    if (stopped) {
        if (path) Withdraw();
        return;
    }
    Finish();
}

} // namespace

void SVGTranslator::ImportPath(
    const SvgElement& element, const Matrix2& matrix, GroupShape* group, const QColor& inherited)
{
    Matrix2 m;
    QColor colour = inherited;
    bool painted = false;
    if (!BeginShape(element, matrix, m, colour, painted)) return;
    // While defining, a path is filed only when it has paint of its own, as
    // the other shapes are; copies of the others take the paint of the use.
    PathWalker walker(*this, layerMap, m, group, colour, definitionMode && !painted);
    const QString data = element.attribute(QStringLiteral("d"));
    walker.Run(data);
}
