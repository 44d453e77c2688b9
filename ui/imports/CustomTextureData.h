#pragma once

#include <QQuick3DTextureData>

// The workspace grid texture of the 3-D model viewport as Quick 3D texture
// data: opaque RGBA8, filled by the viewport with its painted image.
class CustomTextureData : public QQuick3DTextureData
{
    Q_OBJECT

public:
    CustomTextureData();
};
