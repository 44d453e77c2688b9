/*
 * Records a pixel edit as row runs of differing pixels and can write either version back into an
 * image of the same size. The constructor compares both images in one work format, gathers a run
 * table with the old and new bytes, and packs the three blocks. Apply unpacks the table and one
 * pixel block and replays the runs in recording order. Both walks share the record layout and row
 * deltas, so a change to one needs the same change in the other.
 */
#include "undo/bitmap/PixelPatch.h"

#include "undo/bitmap/PackedPlanes.h"

#include <QRect>

#include <cstring>

QImage::Format PixelPatch::WorkFormatFor(QImage::Format format)
{
    if (format == QImage::Format_Invalid) return format;
    // Runs are addressed in whole bytes, so a 1-bit format is worked as Grayscale8 while a 32-bit
    // one stays as it is.
    return QImage::toPixelFormat(format).bitsPerPixel() < 8 ? QImage::Format_Grayscale8 : format;
}

PixelPatch::PixelPatch(const QImage& before, const QImage& after, const QRect& changed)
    : width(after.width())
    , height(after.height())
    , originalFormat(before.format())
    , workFormat(WorkFormatFor(after.format()))
{
    if (workFormat == QImage::Format_Invalid) return;
    bytesPerPixel = QImage::toPixelFormat(workFormat).bitsPerPixel() / 8;
    // This and the other early returns leave runCount at 0, which IsEmpty reports.
    if (before.size() != after.size() || bytesPerPixel <= 0) return;
    const QImage old = before.convertToFormat(workFormat);
    const QImage now = after.format() == workFormat ? after : after.convertToFormat(workFormat);
    // Clipping keeps the row and column indexes below inside both images.
    const QRect area = changed.intersected(QRect(0, 0, width, height));
    if (area.isEmpty()) return;

    const int bpp = bytesPerPixel;
    QByteArray runs, oldPixels, newPixels;
    int previousRow = 0;
    qint32 runTotal = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* a = old.constScanLine(y);
        const uchar* b = now.constScanLine(y);
        int x = area.left();
        while (x <= area.right()) {
            if (std::memcmp(a + x * bpp, b + x * bpp, size_t(bpp)) == 0) {
                ++x;
                continue;
            }
            const int start = x;
            while (x <= area.right() && std::memcmp(a + x * bpp, b + x * bpp, size_t(bpp)) != 0)
                ++x;
            // The row is stored relative to the previous run: runs at row 5 columns 3 to 6, row 5
            // column 10 and row 8 column 2 give {5,3,4}, {0,10,1} and {3,2,1}.
            const qint32 record[3] = { y - previousRow, start, x - start };
            previousRow = y;
            runs.append(reinterpret_cast<const char*>(record), sizeof record);
            oldPixels.append(reinterpret_cast<const char*>(a + start * bpp), (x - start) * bpp);
            newPixels.append(reinterpret_cast<const char*>(b + start * bpp), (x - start) * bpp);
            ++runTotal;
        }
    }
    if (runTotal == 0) return;
    QByteArray r = PackPlanes(runs, 4);
    QByteArray o = PackPlanes(oldPixels, bpp);
    QByteArray n = PackPlanes(newPixels, bpp);
    // The members are filled only once all three blocks have packed, so a failure leaves an empty
    // patch, not a partial one.
    if (r.isEmpty() || o.isEmpty() || n.isEmpty()) return;
    packedRuns = std::move(r);
    packedOld = std::move(o);
    packedNew = std::move(n);
    runCount = runTotal;
    pixelCount = qint32(oldPixels.size() / bpp);
}

QImage PixelPatch::Apply(const QImage& image, const QByteArray& packedPixels, QImage::Format target) const
{
    if (runCount == 0 || image.width() != width || image.height() != height) return {};
    const QByteArray runs = UnpackPlanes(packedRuns, runCount * 12, 4);
    const QByteArray pixels = UnpackPlanes(packedPixels, pixelCount * bytesPerPixel, bytesPerPixel);
    if (runs.isEmpty() || pixels.isEmpty()) return {};
    QImage result = image.convertToFormat(workFormat);
    const char* from = pixels.constData();
    const char* const end = from + pixels.size();
    int row = 0;
    for (qint32 i = 0; i < runCount; ++i) {
        qint32 record[3];
        std::memcpy(record, runs.constData() + i * sizeof record, sizeof record);
        row += record[0];
        const qint32 x = record[1];
        const qint32 length = record[2];
        const qsizetype bytes = qsizetype(length) * bytesPerPixel;
        // A run outside the image or past the end of the pixel block gives up the whole result, so
        // no half-patched image is returned.
        if (row < 0 || row >= height || x < 0 || length < 0 || x + length > width || from + bytes > end)
            return {};
        // scanLine detaches the shared pixel data first, so the caller's image keeps its pixels.
        std::memcpy(result.scanLine(row) + x * bytesPerPixel, from, size_t(bytes));
        from += bytes;
    }
    if (target != workFormat) result = result.convertToFormat(target);
    return result;
}

QImage PixelPatch::ApplyBefore(const QImage& image) const
{
    const bool gray
        = originalFormat == QImage::Format_Grayscale8 || originalFormat == QImage::Format_Grayscale16;
    // If a Grayscale8 image became ARGB32 in the edit, undoing returns Grayscale8 again.
    return Apply(image, packedOld, gray ? originalFormat : workFormat);
}

QImage PixelPatch::ApplyAfter(const QImage& image) const
{
    return Apply(image, packedNew, workFormat);
}
