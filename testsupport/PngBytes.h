#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

// The image as the bytes of a PNG file, as a file or a data: URL holds them.
inline QByteArray PngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
