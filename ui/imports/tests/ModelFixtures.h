#pragma once

// Small meshes built in code for the 3-D model page and viewport tests.
#include "core/Point3.h"
#include "shapes/model/ModelShape.h"

#include <QList>

// A closed box from (0, 0, 0) to (w, h, d); with d = 0 only its flat
// bottom, two triangles.
inline ModelShape* MakeBoxModel(float w, float h, float d, ModelShape* into = nullptr)
{
    ModelShape* m = into ? into : new ModelShape;
    const Point3 p[8] = { { 0, 0, 0 }, { w, 0, 0 }, { w, h, 0 }, { 0, h, 0 }, { 0, 0, d }, { w, 0, d },
        { w, h, d }, { 0, h, d } };
    const auto quad = [m, &p](int a, int b, int c, int e) {
        m->AddTriangle(p[a], p[b], p[c], Point3(), 0);
        m->AddTriangle(p[a], p[c], p[e], Point3(), 0);
    };
    quad(0, 3, 2, 1);
    if (d > 0.0f) {
        quad(4, 5, 6, 7);
        quad(0, 1, 5, 4);
        quad(1, 2, 6, 5);
        quad(2, 3, 7, 6);
        quad(3, 0, 4, 7);
    }
    return m;
}

// A group of count boxes of 10 x 10 x 5 mm, each at its own place.
inline GroupModelShape* MakeBoxGroup(int count)
{
    auto* group = new GroupModelShape;
    QList<ModelShape*> meshes;
    QList<Matrix3> places;
    for (int i = 0; i < count; ++i) {
        meshes << MakeBoxModel(10, 10, 5);
        Matrix3 t = Matrix3::Identity;
        t.SetTranslation(Point3(float(i) * 40.0f, 0, 0));
        places << t;
    }
    group->SetMeshes(meshes, places);
    return group;
}
