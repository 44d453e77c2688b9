#pragma once

// Pictures of their own for tests that carry them through files and the
// clipboard: a grey picture for every seed, and an SVG holding pictures.

#include "testsupport/PngBytes.h"

#include <QByteArray>
#include <QImage>
#include <QList>

inline constexpr int PictureWidth = 300, PictureHeight = 200;

// A grey picture of its own for every seed.
inline QImage Picture(int seed)
{
    QImage image(PictureWidth, PictureHeight, QImage::Format_Grayscale8);
    for (int y = 0; y < PictureHeight; ++y)
        for (int x = 0; x < PictureWidth; ++x)
            image.scanLine(y)[x] = uchar((x * 3 + y * seed + seed * 17) & 0xFF);
    return image;
}

inline QByteArray Samples(const QImage& image)
{
    QByteArray out;
    for (int y = 0; y < image.height(); ++y)
        out.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width());
    return out;
}

// An SVG holding the pictures of the seeds given, side by side.
inline QByteArray SvgOf(const QList<int>& seeds)
{
    QByteArray body;
    for (int k = 0; k < seeds.size(); ++k)
        body += "<image x=\"" + QByteArray::number(k * 40)
            + "\" width=\"30\" height=\"20\" href=\"data:image/png;base64,"
            + PngBytes(Picture(seeds[k])).toBase64() + "\"/>";
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200mm\" height=\"200mm\" viewBox=\"0 0 200 "
           "200\">"
        + body + "</svg>";
}
