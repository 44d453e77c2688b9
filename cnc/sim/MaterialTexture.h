#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// The preview's material textures, made here rather than photographed: wood
// by species colour with growth rings and fibres, painted and plain colours,
// brushed metals and a few other stocks. Every texture tiles: the pattern is
// periodic over the picture, so the renderer can repeat it across the stock.
class MaterialTexture
{
public:
    // A power of two: the renderer wraps texture coordinates with a mask.
    static constexpr int Size = 256;

    // The texture a material's file name stands for ("MDF.jpg"), the same for
    // the same name every time; a null image for a name no material has.
    static QImage generate(const QString& file, int size = Size);
    // generate() once per name for the life of the process.
    static QImage cached(const QString& file);
    // The file names of every material, in no particular order.
    static QStringList names();
};
