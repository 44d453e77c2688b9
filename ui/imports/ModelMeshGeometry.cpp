#include "ui/imports/ModelMeshGeometry.h"

#include "shapes/model/ModelShape.h"

#include <QVector3D>

ModelMeshGeometry::ModelMeshGeometry(QQuick3DObject* parent)
    : QQuick3DGeometry(parent)
{
}

ModelMeshGeometry* ModelMeshGeometry::MakeGeometry(ModelShape& model, QQuick3DObject* parent)
{
    auto* geometry = new ModelMeshGeometry(parent);
    // A QObject parent as well: the geometry then goes with the scene object
    // even while no scene manager holds it.
    geometry->setParent(parent);
    ModelViewBuffer buffer = model.BuildViewBuffer();
    geometry->coloured = buffer.coloured;
    geometry->count = buffer.stride > 0 ? int(buffer.vertices.size() / buffer.stride) : 0;
    // Quick 3D reads a colour as four floats; the buffer holds three, so the
    // last corner's colour would end one float past the data.
    if (buffer.coloured) buffer.vertices.append(QByteArray(sizeof(float), '\0'));
    geometry->setPrimitiveType(QQuick3DGeometry::PrimitiveType::Triangles);
    geometry->setStride(buffer.stride);
    geometry->addAttribute(
        QQuick3DGeometry::Attribute::PositionSemantic, 0, QQuick3DGeometry::Attribute::F32Type);
    geometry->addAttribute(QQuick3DGeometry::Attribute::NormalSemantic, 3 * int(sizeof(float)),
        QQuick3DGeometry::Attribute::F32Type);
    if (buffer.coloured)
        geometry->addAttribute(QQuick3DGeometry::Attribute::ColorSemantic, 6 * int(sizeof(float)),
            QQuick3DGeometry::Attribute::F32Type);
    geometry->setVertexData(buffer.vertices);
    geometry->setBounds(QVector3D(buffer.minimum.x, buffer.minimum.y, buffer.minimum.z),
        QVector3D(buffer.maximum.x, buffer.maximum.y, buffer.maximum.z));
    geometry->update();
    return geometry;
}
