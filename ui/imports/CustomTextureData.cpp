#include "ui/imports/CustomTextureData.h"

CustomTextureData::CustomTextureData()
{
    setSize(QSize(10, 10));
    setFormat(QQuick3DTextureData::RGBA8);
    setHasTransparency(false);
}
