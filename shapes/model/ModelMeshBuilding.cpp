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

uint64_t Fnv1a(float f)
{
    if (f == 0.0f) f = 0.0f; // -0.0 equals 0.0, so it must hash alike
    unsigned char bytes[sizeof f];
    std::memcpy(bytes, &f, sizeof f);
    uint64_t h = 14695981039346656037ull;
    for (unsigned char b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

// Rounds halves away from zero, in float as the grid is defined.
float OnGrid(float v)
{
    return std::round(v / 1e-6f) * 1e-6f;
}

} // namespace

size_t qHash(const ModelShape::VertexKey& key, size_t seed) noexcept
{
    for (float f : { key.p.x, key.p.y, key.p.z }) {
        const uint64_t h = Fnv1a(f);
        seed ^= size_t(h + 0x9e3779b9u + (seed << 6) + (seed >> 2));
    }
    return seed;
}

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

int32_t ModelShape::FindOrAddVertex(const Point3& p)
{
    // A mesh read from a file or shared with a clone comes without its index.
    if (VertexIndex.isEmpty() && !Vertices.isEmpty())
        for (qsizetype i = 0; i < Vertices.size(); ++i)
            VertexIndex.insert(VertexKey { Vertices[i] }, int32_t(i));
    const Point3 q(OnGrid(p.x), OnGrid(p.y), OnGrid(p.z));
    const VertexKey key { q };
    if (!VertexIndex.isEmpty()) {
        const auto found = VertexIndex.constFind(key);
        if (found != VertexIndex.constEnd()) return *found;
    }
    const auto index = int32_t(Vertices.size());
    Vertices.append(q);
    VertexIndex.insert(key, index);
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
