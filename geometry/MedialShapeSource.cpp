/*
 * Turns shapes into plain world-space paths and passes these to the flattenSource and
 * buildMedialAxis overloads that take paths instead of shapes. The paths are locals of the
 * wrappers, so the pointers handed on are valid only until the call returns.
 */
#include "geometry/MedialShapeSource.h"

#include "geometry/MedialBuild.h"
#include "shapes/PathShape.h"
#include "shapes/Shape.h"

#include <vector>

MedialSourcePath medialSourceFromShape(Shape* shape)
{
    MedialSourcePath out;
    PathShape* path = shape ? shape->GetPath() : nullptr;
    if (!path) return out;
    const Matrix2 m = shape->GetWorldTransform();
    const QList<Vert>& verts = path->verts();
    out.verts.reserve(verts.size());
    for (const Vert& v : verts)
        out.verts.append({ DPoint2(m.Map(v.pos)), DPoint2(m.Map(v.c0)), DPoint2(m.Map(v.c1)) });
    const QList<Prim>& prims = path->prims();
    out.prims.reserve(prims.size());
    for (const Prim& p : prims)
        out.prims.append({ int(p.type), int(p.p0), int(p.p1) });
    return out;
}

FlatSource flattenSource(Shape* shape, int source, double tolerance)
{
    const MedialSourcePath path = medialSourceFromShape(shape);
    return flattenSource(&path, source, tolerance);
}

MedialAxis buildMedialAxis(Shape* outline, const QList<Shape*>& islands, voro::Quantization quantization,
    double discard, MedialProgressCB* progress)
{
    // A null outline ends here with a default axis, whereas a null island still adds an empty
    // path, so the inner paths keep the positions of islands.
    if (!outline) return MedialAxis();
    const MedialSourcePath outer = medialSourceFromShape(outline);
    std::vector<MedialSourcePath> inner;
    inner.reserve(size_t(islands.size()));
    QList<const MedialSourcePath*> innerPtrs;
    for (Shape* s : islands)
        inner.push_back(medialSourceFromShape(s));
    // Addresses are taken once inner has stopped growing, since a reallocation would leave earlier
    // pointers dangling.
    for (const MedialSourcePath& p : inner)
        innerPtrs.append(&p);
    return buildMedialAxis(&outer, innerPtrs, quantization, discard, progress);
}
