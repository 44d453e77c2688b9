#pragma once

#include <QByteArray>
#include <QImage>

class QRect;

// One pixel edit of an image kept small: only the pixels that differ inside
// the changed rectangle, as row runs, with both versions of their bytes. The
// run table (row advance, first column, length: three 32-bit integers a run,
// rows delta-coded) and the two pixel blocks are stored packed (PackPlanes).
class PixelPatch
{
public:
    PixelPatch() = default;
    // Images of different sizes give an empty patch.
    PixelPatch(const QImage& before, const QImage& after, const QRect& changed);

    // Nothing differed (or packing failed); callers drop such a patch.
    bool IsEmpty() const { return runCount == 0; }

    // The image with the pixels from before (in the original format when that
    // was a grayscale one, else in the work format) or after the edit (in the
    // work format) written in. Null when the image no longer has the edit's
    // size or the data does not unpack.
    QImage ApplyBefore(const QImage& image) const;
    QImage ApplyAfter(const QImage& image) const;

    // The format runs are recorded in: the edited image's, with sub-byte
    // formats worked in 8-bit grayscale.
    static QImage::Format WorkFormatFor(QImage::Format format);

    qint32 width = 0;
    qint32 height = 0;
    QImage::Format originalFormat = QImage::Format_Invalid;
    QImage::Format workFormat = QImage::Format_Invalid;
    qint32 bytesPerPixel = 0;
    qint32 runCount = 0;
    qint32 pixelCount = 0;
    QByteArray packedRuns;
    QByteArray packedOld;
    QByteArray packedNew;

private:
    QImage Apply(const QImage& image, const QByteArray& packedPixels, QImage::Format target) const;
};
