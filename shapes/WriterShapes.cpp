#include "shapes/WriterShapes.h"

#include "shapes/ArrayShape.h"
#include "shapes/PathShape.h"
#include "shapes/Shape.h"

QList<Shape*> GetCopyList(ArrayShape* array)
{
    if (!array) return {};
    array->Rebuild(true);
    if (!array->Params.Materialize()) return {};
    QList<Shape*> copies = array->Params.MaterializedCopies;
    array->Params.MaterializedCopies.clear();
    return copies;
}

std::vector<std::unique_ptr<Shape>> GetCopyVector(ArrayShape* array)
{
    const QList<Shape*> copies = GetCopyList(array);
    std::vector<std::unique_ptr<Shape>> out;
    out.reserve(size_t(copies.size()));
    for (Shape* s : copies)
        out.emplace_back(s);
    return out;
}

std::vector<std::unique_ptr<PathShape>> GetWorldSubPaths(Shape* shape, float tolerance)
{
    QList<PathShape*> paths;
    if (shape) shape->CollectWorldSubPaths(paths, tolerance);
    std::vector<std::unique_ptr<PathShape>> out;
    out.reserve(size_t(paths.size()));
    for (PathShape* p : paths)
        out.emplace_back(p);
    return out;
}

std::vector<std::unique_ptr<PathShape>> GetSubPaths(const PathShape& path)
{
    std::vector<std::unique_ptr<PathShape>> out;
    if (!path.IsCompound()) return out;
    QList<PathShape*> runs;
    path.SplitSubPaths(runs);
    out.reserve(size_t(runs.size()));
    for (PathShape* p : runs)
        out.emplace_back(p);
    return out;
}

QList<CubicSegment> GetWorldCubics(const PathShape& path)
{
    const Matrix2 w = path.GetWorldTransform();
    const QList<Prim>& prims = path.prims();
    const QList<Vert>& verts = path.verts();
    QList<CubicSegment> out;
    out.reserve(prims.size());
    for (const Prim& p : prims) {
        const Vert& a = verts[p.p0];
        const Vert& b = verts[p.p1];
        const Point2 end = w.Map(b.pos);
        if (p.type == Prim::Bezier)
            out.append({ w.Map(a.pos), w.Map(a.c0), w.Map(b.c1), end });
        else
            out.append({ w.Map(a.pos), end, end, end });
    }
    return out;
}

bool IsLegacyDxfFormat(const QString& name)
{
    return name.contains(QStringLiteral("AutoCAD Legacy DXF"), Qt::CaseSensitive);
}
