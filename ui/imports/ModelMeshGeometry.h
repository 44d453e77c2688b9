#pragma once

#include <QQuick3DGeometry>

class ModelShape;

// A model's mesh as Quick 3D geometry: a plain triangle list, three corners
// per face, each with its position (the mesh centred on its box) and the
// face normal, and the face colour when any face has one.
class ModelMeshGeometry : public QQuick3DGeometry
{
    Q_OBJECT

public:
    explicit ModelMeshGeometry(QQuick3DObject* parent = nullptr);

    // A new geometry of the model's mesh owned by parent.
    static ModelMeshGeometry* MakeGeometry(ModelShape& model, QQuick3DObject* parent);

    bool isColoured() const { return coloured; }
    int vertexCount() const { return count; }

private:
    bool coloured = false;
    int count = 0;
};
