#pragma once

// Small meshes built in code for the depth-map tests. Coordinates are the
// raw vertices; the model centres its box on the origin.
#include "core/Point3.h"
#include "shapes/model/ModelShape.h"

// A closed box from (x0, y0, z0) to (x1, y1, z1); with z0 == z1 only its
// flat face, two triangles.
inline void AddBox(ModelShape& m, float x0, float y0, float z0, float x1, float y1, float z1)
{
    const Point3 p[8] = { { x0, y0, z0 }, { x1, y0, z0 }, { x1, y1, z0 }, { x0, y1, z0 }, { x0, y0, z1 },
        { x1, y0, z1 }, { x1, y1, z1 }, { x0, y1, z1 } };
    const auto quad = [&m, &p](int a, int b, int c, int e) {
        m.AddTriangle(p[a], p[b], p[c], Point3(), 0);
        m.AddTriangle(p[a], p[c], p[e], Point3(), 0);
    };
    quad(0, 3, 2, 1);
    if (z1 == z0) return;
    quad(4, 5, 6, 7);
    quad(0, 1, 5, 4);
    quad(1, 2, 6, 5);
    quad(2, 3, 7, 6);
    quad(3, 0, 4, 7);
}

// A flat rectangle at height z.
inline void AddFlat(ModelShape& m, float x0, float y0, float x1, float y1, float z)
{
    m.AddTriangle(Point3(x0, y0, z), Point3(x1, y0, z), Point3(x1, y1, z), Point3(), 0);
    m.AddTriangle(Point3(x0, y0, z), Point3(x1, y1, z), Point3(x0, y1, z), Point3(), 0);
}
