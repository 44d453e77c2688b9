// Filling a model's mesh one triangle at a time, with vertices merged on a
// fine grid.
#include "shapes/model/ModelShape.h"

#include <cmath>
#include <cstring>

namespace {

Point3 Cross(const Point3& a, const Point3& b)
{
    return Point3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float Dot(const Point3& a, const Point3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

uint32_t Bits(float f)
{
    if (f == 0.0f) f = 0.0f; // -0.0 equals 0.0, so it must hash alike
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// The three coordinates' bits mixed so that neighbouring grid points spread
// over the whole table.
size_t PositionHash(const Point3& p)
{
    uint64_t h = (uint64_t(Bits(p.x)) << 32 | Bits(p.y)) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(Bits(p.z)) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return size_t(h ^ (h >> 29));
}

// Rounds halves away from zero, in float as the grid is defined.
float OnGrid(float v)
{
    return std::round(v / 1e-6f) * 1e-6f;
}

} // namespace

Point3 TriangleNormal(const Point3& a, const Point3& b, const Point3& c)
{
    const Point3 n = Cross(a - b, b - c);
    const float len = std::sqrt(Dot(n, n));
    return len > 0.0f ? n * (1.0f / len) : n;
}

bool IsDegenerateTriangle(const Point3& a, const Point3& b, const Point3& c)
{
    const Point3 n = Cross(b - a, c - a);
    return Dot(n, n) < 1e-12f;
}

void ModelShape::RebuildVertexIndex(qsizetype vertices)
{
    size_t slotCount = 16;
    while (slotCount < size_t(vertices) * 2)
        slotCount *= 2;
    vertexSlots.assign(slotCount, -1);
    const size_t mask = slotCount - 1;
    for (qsizetype v = 0; v < Vertices.size(); ++v) {
        size_t i = PositionHash(Vertices[v]) & mask;
        // Of equal positions the last one listed is the one found.
        while (vertexSlots[i] >= 0 && !(Vertices[vertexSlots[i]] == Vertices[v]))
            i = (i + 1) & mask;
        vertexSlots[i] = int32_t(v);
    }
    indexedVertices = Vertices.size();
}

void ModelShape::ReserveTriangles(qsizetype triangles)
{
    if (triangles <= 0) return;
    Faces.reserve(Faces.size() + triangles);
    // A closed mesh has about half as many vertices as triangles; a soup of
    // separate triangles three times as many, and the index grows for it.
    const qsizetype vertices = Vertices.size() + triangles;
    Vertices.reserve(vertices);
    if (size_t(vertices) * 2 > vertexSlots.size()) RebuildVertexIndex(vertices);
}

int32_t ModelShape::FindOrAddVertex(const Point3& p)
{
    if (indexedVertices != Vertices.size()) RebuildVertexIndex(Vertices.size());
    if (size_t(Vertices.size() + 1) * 2 > vertexSlots.size()) RebuildVertexIndex(Vertices.size() * 2 + 1);
    const Point3 q(OnGrid(p.x), OnGrid(p.y), OnGrid(p.z));
    const size_t mask = vertexSlots.size() - 1;
    size_t i = PositionHash(q) & mask;
    for (int32_t v; (v = vertexSlots[i]) >= 0; i = (i + 1) & mask)
        if (Vertices[v] == q) return v;
    const auto index = int32_t(Vertices.size());
    Vertices.append(q);
    vertexSlots[i] = index;
    ++indexedVertices;
    NormalsDirty = true;
    return index;
}

void ModelShape::AddTriangle(
    const Point3& p0, const Point3& p1, const Point3& p2, Point3 normal, uint16_t attributes)
{
    if (IsDegenerateTriangle(p0, p1, p2)) return;
    if (Dot(normal, normal) < 1e-12f) normal = TriangleNormal(p0, p1, p2);
    ModelFace face;
    face.i0 = FindOrAddVertex(p0);
    face.i1 = FindOrAddVertex(p1);
    face.i2 = FindOrAddVertex(p2);
    face.normal = normal * (1.0f / std::sqrt(Dot(normal, normal)));
    face.attributes = attributes;
    Faces.append(face);
    NormalsDirty = true;
}

void ModelShape::AppendTransformed(ModelShape* destination, const ModelShape* source, const Matrix3& t)
{
    if (!destination || !source) return;
    Matrix3 linear = t;
    linear.SetTranslation(Point3());
    const qsizetype n = source->Vertices.size();
    for (const ModelFace& f : source->Faces) {
        if (f.i0 < 0 || f.i1 < 0 || f.i2 < 0 || f.i0 >= n || f.i1 >= n || f.i2 >= n) continue;
        destination->AddTriangle(t.Map(source->Vertices[f.i0]), t.Map(source->Vertices[f.i1]),
            t.Map(source->Vertices[f.i2]), linear.Map(f.normal), f.attributes);
    }
}
