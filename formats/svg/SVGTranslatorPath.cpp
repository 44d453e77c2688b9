#include "formats/svg/SVGTranslator.h"

#include "formats/svg/SvgPathData.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <QDomElement>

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

    void Run(const QStringList& tokens);

private:
    bool Number(float& out)
    {
        if (i >= tokens->size()) return false;
        const QString& t = tokens->at(i);
        if (t.isEmpty() || t.at(0).isLetter()) return false;
        bool ok = false;
        out = t.toFloat(&ok);
        if (!ok) return false;
        ++i;
        return true;
    }
    bool NumberFollows() const
    {
        if (i >= tokens->size()) return false;
        const QString& t = tokens->at(i);
        return !t.isEmpty() && !t.at(0).isLetter();
    }
    bool Read(float* out, int count)
    {
        const qsizetype start = i;
        for (int k = 0; k < count; ++k) {
            if (!Number(out[k])) {
                i = start;
                return false;
            }
        }
        return true;
    }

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

    SVGTranslator& translator;
    ImportLayerMap& layerMap;
    const Matrix2& m;
    GroupShape* group;
    QColor colour;
    bool unfiled;

    const QStringList* tokens = nullptr;
    qsizetype i = 0;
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
};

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
    if (!translator.Spend(0, verts.size())) stopped = true;
    group->AddChild(path, false);
    path = nullptr;
}

void PathWalker::MoveTo(const Point2& p)
{
    EndSubPath();
    if (!translator.Spend(1)) {
        stopped = true;
        return;
    }
    path = new PathShape;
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
    path->CloseGaps(0.001f, false);
    group->AddChild(path, false);
    path = nullptr;
}

void PathWalker::Run(const QStringList& list)
{
    tokens = &list;
    i = 0;
    while (i < list.size() && !stopped) {
        const QString& t = list.at(i);
        if (t.isEmpty() || !t.at(0).isLetter()) {
            ++i;
            continue;
        }
        const QChar letter = t.at(0);
        const QChar command = letter.toUpper();
        const bool relative = letter != command;
        ++i;
        bool first = true;
        // Every command repeats while numbers follow; Z takes none.
        do {
            const qsizetype at = i;
            float v[7];
            const Point2 base = relative ? current : Point2(0.0f, 0.0f);
            switch (command.unicode()) {
            case 'M':
                if (!Read(v, 2)) break;
                if (first)
                    MoveTo(base + Point2(v[0], v[1]));
                else if (path)
                    Line(base + Point2(v[0], v[1]));
                break;
            case 'L':
                if (!Read(v, 2) || !path) break;
                Line(base + Point2(v[0], v[1]));
                break;
            case 'H':
                if (!Read(v, 1) || !path) break;
                Line(Point2((relative ? current.x : 0.0f) + v[0], current.y));
                break;
            case 'V':
                if (!Read(v, 1) || !path) break;
                Line(Point2(current.x, (relative ? current.y : 0.0f) + v[0]));
                break;
            case 'C': {
                if (!Read(v, 6) || !path) break;
                const Point2 c1 = base + Point2(v[0], v[1]);
                const Point2 c2 = base + Point2(v[2], v[3]);
                const Point2 e = base + Point2(v[4], v[5]);
                lastCubic = c2;
                if (current == c1 && current == c2 && current == e) break;
                Cubic(c1, c2, e);
                break;
            }
            case 'S': {
                if (!Read(v, 4) || !path) break;
                const QChar p = first ? previous : QLatin1Char('S');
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
                if (!Read(v, 4) || !path) break;
                const Point2 q = base + Point2(v[0], v[1]);
                const Point2 e = base + Point2(v[2], v[3]);
                lastQuad = q;
                Cubic(current + (q - current) * (2.0f / 3.0f), e + (q - e) * (2.0f / 3.0f), e);
                break;
            }
            case 'T': {
                if (!Read(v, 2) || !path) break;
                const QChar p = first ? previous : QLatin1Char('T');
                const bool smooth = p == QLatin1Char('Q') || p == QLatin1Char('q') || p == QLatin1Char('T')
                    || p == QLatin1Char('t');
                const Point2 q = smooth ? current * 2.0f - lastQuad : current;
                const Point2 e = base + Point2(v[0], v[1]);
                lastQuad = q;
                Cubic(current + (q - current) * (2.0f / 3.0f), e + (q - e) * (2.0f / 3.0f), e);
                break;
            }
            case 'A':
                if (!Read(v, 7) || !path) break;
                Arc(v, base + Point2(v[5], v[6]));
                break;
            case 'Z':
                Close();
                break;
            default:
                break;
            }
            first = false;
            if (command == QLatin1Char('Z') || i == at) break;
        } while (NumberFollows() && !stopped);
        // Numbers a command could not use are passed over.
        while (NumberFollows())
            ++i;
        previous = letter;
    }
    if (stopped) {
        if (path) Withdraw();
        return;
    }
    Finish();
}

} // namespace

void SVGTranslator::ImportPath(
    const QDomElement& element, const Matrix2& matrix, GroupShape* group, const QColor& inherited)
{
    Matrix2 m;
    QColor colour = inherited;
    bool painted = false;
    if (!BeginShape(element, matrix, m, colour, painted)) return;
    QStringList tokens;
    SplitSvgPathData(element.attribute(QStringLiteral("d")), tokens);
    TrimPathTokens(tokens);
    if (tokens.isEmpty() || tokens.first().toUpper() != QLatin1String("M")) return;
    // While defining, a path is filed only when it has paint of its own, as
    // the other shapes are; copies of the others take the paint of the use.
    PathWalker walker(*this, layerMap, m, group, colour, definitionMode && !painted);
    walker.Run(tokens);
}
