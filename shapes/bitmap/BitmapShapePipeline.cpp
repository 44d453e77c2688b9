// The pixel pipeline of bitmap shapes: tone curve, unsharp-mask enhancement,
// crop and the display pixmaps.
#include "shapes/bitmap/BitmapShape.h"

#include "shapes/PathShape.h"
#include "shapes/ShapeContext.h"

#include <QDebug>
#include <QPainter>
#include <QPainterPath>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Turns SourceImage into what is shown, in a fixed order: the tone table fills AdjustedImage, the
// enhancement sharpens that image in place, the crop writes ProcessedImage, and three pixmaps are
// made from the result. GetProcessedImage drives the steps and does work only while NeedsAdjust or
// NeedsCrop is set; UpdatePixmaps sets both and discards the remembered settings first. The
// Applied values record which settings AdjustedImage holds, so the tone and enhancement steps can
// return early. A step that fails leaves a flag set, so the next request tries again.
bool IsSixteenBit(QImage::Format f)
{
    return f == QImage::Format_Grayscale16 || f == QImage::Format_RGBA64;
}

// The contrast factor of the tone curve, in 1/256 units.
int ContrastFactor(int16_t e)
{
    return int(float(e * 259 + 66045) / float(66045 - e * 255) * 256.0f);
}

// The grey level of every pixel as one channel: the image itself for grey
// formats, the first colour channel of the 32- and 64-bit ones (their colour
// channels are equal).
cv::Mat GreyChannel(const QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    switch (image.format()) {
    case QImage::Format_Grayscale8:
        // The Mat header only borrows the image's memory and row stride; clone gives the result
        // pixels of its own, which outlive the image and are never written through the cast
        // pointer.
        return cv::Mat(h, w, CV_8UC1, const_cast<uchar*>(image.constBits()), size_t(image.bytesPerLine()))
            .clone();
    case QImage::Format_Grayscale16:
        return cv::Mat(h, w, CV_16UC1, const_cast<uchar*>(image.constBits()), size_t(image.bytesPerLine()))
            .clone();
    case QImage::Format_ARGB32: {
        cv::Mat out(h, w, CV_8UC1);
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            auto* dst = out.ptr<uchar>(y);
            for (int x = 0; x < w; ++x)
                dst[x] = uchar(qBlue(row[x]));
        }
        return out;
    }
    case QImage::Format_RGBA64: {
        cv::Mat out(h, w, CV_16UC1);
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const QRgba64*>(image.constScanLine(y));
            auto* dst = out.ptr<quint16>(y);
            for (int x = 0; x < w; ++x)
                dst[x] = row[x].red();
        }
        return out;
    }
    default:
        // An empty matrix marks a format without a grey reading, and BlurOf turns it into a null
        // image.
        return {};
    }
}

QImage BlurOf(const QImage& adjusted, int radius)
{
    const cv::Mat grey = GreyChannel(adjusted);
    if (grey.empty()) return {};
    cv::Mat blurred;
    // Gives the odd kernel side GaussianBlur requires: radius 3 makes 5 x 5, and radius 1 makes 1
    // x 1, which leaves the image as it is. The radius must be at least 1. With both sigmas 0,
    // OpenCV derives them from the side.
    const int side = 2 * radius - 1;
    cv::GaussianBlur(grey, blurred, cv::Size(side, side), 0.0, 0.0, cv::BORDER_REFLECT_101);
    const bool wide = IsSixteenBit(adjusted.format());
    QImage out(
        adjusted.width(), adjusted.height(), wide ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
    if (out.isNull()) return {};
    // Only the pixels are copied, row by row, because QImage pads its rows to four bytes and the
    // matrix does not have to.
    const size_t rowBytes = size_t(adjusted.width()) * (wide ? 2 : 1);
    for (int y = 0; y < out.height(); ++y)
        memcpy(out.scanLine(y), blurred.ptr(y), rowBytes);
    return out;
}

// Compares size and format only. A new radius or new pixel values at the same size go unnoticed
// here and reach the blur only through BlurDirty.
bool BlurMatches(const QImage& blurred, const QImage& adjusted)
{
    const QImage::Format wanted
        = IsSixteenBit(adjusted.format()) ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8;
    return !blurred.isNull() && blurred.size() == adjusted.size() && blurred.format() == wanted;
}

} // namespace

// Builds AdjustedImage from SourceImage through a 256-entry table, for Grayscale8 and ARGB32 only;
// GetProcessedImage picks the method by format. The early return also compares the enhancement
// settings, because AdjustedImage already contains the enhancement and can be changed only by
// starting again from the source.
bool BitmapShape::ApplyTone8()
{
    if (Brightness == AppliedBrightness && Contrast == AppliedContrast && Gamma == AppliedGamma
        && EnhanceAmount == AppliedAmount && EnhanceRadius == AppliedRadius
        && EnhanceDenoise == AppliedDenoise)
        return true;
    // Contrast beyond the property's range would divide by zero.
    const auto e = int16_t(std::clamp(int(Contrast * 255.0f), -255, 255));
    const int F = ContrastFactor(e);
    const auto b = int16_t(int(Brightness * 4095.0f));
    uchar table[256];
    for (int i = 0; i < 256; ++i) {
        // Raises the level to 1/2.2 and works in 12 bits, so that brightness and contrast act on
        // gamma-encoded values. Level 128 becomes 2993.
        const auto g = int16_t(int(std::pow(double(float(i) * 0.003921569f), double(0.45454544f)) * 4095.0));
        // Contrast stretches around 2048, then brightness shifts. With contrast 0 and brightness
        // 0.1, F is 256 and b is 409, so 2993 becomes 3402.
        const int v = std::clamp(F * (g - 2048) / 256 + b + 2048, 0, 4095);
        // Undoes the encoding before Gamma is applied, so a Gamma above 1 darkens the middle
        // levels while black and white stay. With Gamma 1, 3402 gives about 169.6, stored as 169.
        const double out = std::pow(std::pow(v / 4095.0, 2.2), double(Gamma)) * 255.0;
        table[i] = uchar(std::clamp(int(out), 0, 255));
    }
    QImage adjusted = SourceImage.copy();
    // Nothing has been recorded yet, so a failed copy leaves the previous AdjustedImage and its
    // settings matching each other.
    if (adjusted.isNull()) return false;
    if (adjusted.format() == QImage::Format_Grayscale8) {
        for (int y = 0; y < adjusted.height(); ++y) {
            uchar* row = adjusted.scanLine(y);
            for (int x = 0; x < adjusted.width(); ++x)
                row[x] = table[row[x]];
        }
    } else {
        for (int y = 0; y < adjusted.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(adjusted.scanLine(y));
            for (int x = 0; x < adjusted.width(); ++x) {
                const uchar v = table[qBlue(row[x])];
                // Writes the one grey value to all three channels, which keeps the rule
                // GreyChannel relies on; alpha passes through unchanged.
                row[x] = qRgba(v, v, v, qAlpha(row[x]));
            }
        }
    }
    AdjustedImage = adjusted;
    AppliedBrightness = Brightness;
    AppliedContrast = Contrast;
    AppliedGamma = Gamma;
    // The fresh image carries no enhancement. An applied amount of -1 differs from any amount of
    // zero or more, so ApplyEnhancement does not take its early return.
    AppliedAmount = -1.0f;
    return true;
}

// The same curve as ApplyTone8 at 16 bits, for Grayscale16 and RGBA64, with 32768 as the middle
// and brightness in steps of 65535.
bool BitmapShape::ApplyTone16()
{
    if (Brightness == AppliedBrightness && Contrast == AppliedContrast && Gamma == AppliedGamma
        && EnhanceAmount == AppliedAmount && EnhanceRadius == AppliedRadius
        && EnhanceDenoise == AppliedDenoise)
        return true;
    const float C = std::min(Contrast * 255.0f, 255.0f);
    const auto e = int16_t(int(std::max(C, -255.0f)));
    const int F = ContrastFactor(e);
    const float B = std::min(Brightness * 65535.0f, 65535.0f);
    const int b = int(std::max(B, -65535.0f));
    std::vector<quint16> table(65536);
    for (int i = 0; i < 65536; ++i) {
        const int g = int(std::pow(i / 65535.0, double(0.45454544f)) * 65535.0);
        // At full contrast F is 33152, so an encoded level more than 253 steps from 32768 is
        // clamped to black or white.
        const int v = std::clamp(int(b + 32768 - qint64(32768 - g) * F / 256), 0, 65535);
        const double out = std::pow(std::pow(v / 65535.0, 2.2), double(Gamma)) * 65535.0;
        table[size_t(i)] = quint16(std::clamp(int(out), 0, 65535));
    }
    QImage adjusted = SourceImage.copy();
    if (adjusted.isNull()) return false;
    if (adjusted.format() == QImage::Format_Grayscale16) {
        for (int y = 0; y < adjusted.height(); ++y) {
            auto* row = reinterpret_cast<quint16*>(adjusted.scanLine(y));
            for (int x = 0; x < adjusted.width(); ++x)
                row[x] = table[row[x]];
        }
    } else {
        for (int y = 0; y < adjusted.height(); ++y) {
            auto* row = reinterpret_cast<QRgba64*>(adjusted.scanLine(y));
            for (int x = 0; x < adjusted.width(); ++x) {
                const quint16 v = table[row[x].red()];
                row[x] = QRgba64::fromRgba64(v, v, v, row[x].alpha());
            }
        }
    }
    adjusted.setDotsPerMeterX(SourceImage.dotsPerMeterX());
    adjusted.setDotsPerMeterY(SourceImage.dotsPerMeterY());
    AdjustedImage = adjusted;
    AppliedBrightness = Brightness;
    AppliedContrast = Contrast;
    AppliedGamma = Gamma;
    AppliedAmount = -1.0f;
    return true;
}

// Unsharp mask, written over AdjustedImage. Running it twice on the same pixels would sharpen
// twice, so it relies on the tone step, or the plain assignment in GetProcessedImage, having
// restored unenhanced pixels whenever a setting differs. Radius 0 or another format changes no
// pixel but still counts as applied.
bool BitmapShape::ApplyEnhancement()
{
    if (EnhanceRadius == AppliedRadius && EnhanceAmount == AppliedAmount && EnhanceDenoise == AppliedDenoise)
        return true;
    const QImage::Format format = AdjustedImage.format();
    const bool known = format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16
        || format == QImage::Format_ARGB32 || format == QImage::Format_RGBA64;
    if (EnhanceRadius > 0 && known) {
        // The blur is taken before the loop overwrites AdjustedImage, and is kept for later runs.
        if (BlurDirty || !BlurMatches(BlurredImage, AdjustedImage)) {
            BlurredImage = BlurOf(AdjustedImage, EnhanceRadius);
            BlurDirty = false;
        }
        // A failed blur stops here, before any pixel or Applied value changes. The null image
        // fails the match next time too, so it is computed again even though BlurDirty is now
        // false.
        if (!BlurMatches(BlurredImage, AdjustedImage)) return false;
        const bool wide = IsSixteenBit(format);
        const int maximum = wide ? 65535 : 255;
        // Scales the 8-bit threshold to 16 bits, as 255 * 257 = 65535: a denoise of 10 becomes
        // 2570.
        const int threshold = wide ? EnhanceDenoise * 257 : EnhanceDenoise;
        const bool every = format == QImage::Format_Grayscale8 && EnhanceDenoise < 1;
        const float amount = EnhanceAmount;
        // Adds the difference from the blur, times the amount, where it exceeds the threshold.
        // With level 120, blur 100 and amount 0.5, a denoise of 10 gives 130; a denoise of 20
        // leaves 120, since the difference must be larger, not equal.
        auto enhance = [&](int adjusted, int blurred, bool& changed) {
            const int d = adjusted - blurred;
            changed = every || std::abs(d) > threshold;
            return changed ? std::clamp(int(std::lround(d * amount + adjusted)), 0, maximum) : adjusted;
        };
        uchar* bits = AdjustedImage.bits(); // detaches from the source image
        if (!bits) return false;
        for (int y = 0; y < AdjustedImage.height(); ++y) {
            const uchar* blurredRow = BlurredImage.constScanLine(y);
            uchar* row = AdjustedImage.scanLine(y);
            bool changed = false;
            for (int x = 0; x < AdjustedImage.width(); ++x) {
                switch (format) {
                case QImage::Format_Grayscale8:
                    row[x] = uchar(enhance(row[x], blurredRow[x], changed));
                    break;
                case QImage::Format_Grayscale16: {
                    auto* p = reinterpret_cast<quint16*>(row) + x;
                    *p = quint16(enhance(*p, reinterpret_cast<const quint16*>(blurredRow)[x], changed));
                    break;
                }
                case QImage::Format_ARGB32: {
                    auto* p = reinterpret_cast<QRgb*>(row) + x;
                    const int v = enhance(qBlue(*p), blurredRow[x], changed);
                    if (changed) *p = qRgba(v, v, v, qAlpha(*p));
                    break;
                }
                default: {
                    auto* p = reinterpret_cast<QRgba64*>(row) + x;
                    const int v = enhance(p->red(), reinterpret_cast<const quint16*>(blurredRow)[x], changed);
                    if (changed) *p = QRgba64::fromRgba64(quint16(v), quint16(v), quint16(v), p->alpha());
                    break;
                }
                }
            }
        }
    }
    AppliedRadius = EnhanceRadius;
    AppliedAmount = EnhanceAmount;
    AppliedDenoise = EnhanceDenoise;
    return true;
}

// Paints AdjustedImage through the crop outline onto opaque white, so the area outside the outline
// is white and transparent pixels blend with white. A null result means failure, and ApplyCrop
// then keeps the earlier image.
QImage BitmapShape::RenderProcessedImage()
{
    const QImage& adjusted = AdjustedImage;
    QImage out(
        adjusted.size(), ImageBitsPerChannel(adjusted) == 16 ? QImage::Format_RGBA64 : QImage::Format_ARGB32);
    if (out.isNull() || !CropShape || HalfWidth == 0.0f || HalfHeight == 0.0f) {
        if (out.isNull()) qDebug() << "Unable to create bitmap buffer";
        return {};
    }
    out.setDotsPerMeterX(adjusted.dotsPerMeterX());
    out.setDotsPerMeterY(adjusted.dotsPerMeterY());
    out.fill(Qt::white);

    // World outline -> this bitmap's local frame -> pixel columns and rows
    // (row 0 at local y = -HalfHeight).
    const float sx = float(adjusted.width()) / (2.0f * HalfWidth);
    const float sy = float(adjusted.height()) / (2.0f * HalfHeight);
    // With HalfWidth 50 and 200 columns, sx is 2 and the offset 100: local x -50 maps to column 0
    // and 50 to 200. The zero test above protects both divisions.
    const Matrix2 toPixels = Matrix2::Multiply(
        GetWorldTransform().Inverted(), Matrix2(sx, 0.0f, 0.0f, sy, HalfWidth * sx, HalfHeight * sy));
    // Half of the finer pixel step in local units, but at least 0.001: scales of 2 and 4 give
    // 0.125.
    const float pixelMm = std::max(0.001f, 0.5f / std::max(sx, sy));
    QList<PathShape*> parts;
    CropShape->CollectWorldSubPaths(parts, pixelMm);
    QPainterPath clip;
    // Odd-even filling makes an outline nested inside another one a hole.
    clip.setFillRule(Qt::OddEvenFill);
    for (PathShape* part : std::as_const(parts)) {
        const QList<Vert>& V = part->verts();
        int last = -1;
        for (const Prim& prim : part->prims()) {
            const Point2 a = toPixels.Map(V[prim.p0].pos);
            const Point2 b = toPixels.Map(V[prim.p1].pos);
            // A primitive that does not start at the vertex where the last one ended opens a new
            // run; the initial -1 makes the first one do so. Each primitive adds a straight line
            // between its end points.
            if (prim.p0 != last) clip.moveTo(a.x, a.y);
            clip.lineTo(b.x, b.y);
            last = prim.p1;
        }
        clip.closeSubpath();
        // The collected parts belong to this method; each is freed only after its vertex and
        // primitive lists have been read.
        delete part;
    }
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(clip);
    painter.drawImage(0, 0, adjusted);
    painter.end();
    return out;
}

void BitmapShape::ApplyCrop()
{
    if (AdjustedImage.isNull()) {
        NeedsCrop = true;
        return;
    }
    if (CropShape) {
        // A clean outline lets the next change of the crop shape reach this
        // bitmap again (dependents with a dirty outline count as told).
        GetPath();
        const QImage rendered = RenderProcessedImage();
        if (rendered.isNull()) {
            NeedsCrop = true;
            return;
        }
        ProcessedImage = rendered;
    } else {
        // Without a crop shape both members share the same pixels until one is written to.
        ProcessedImage = AdjustedImage;
    }
    NeedsCrop = false;
}

QImage BitmapShape::GetProcessedImage()
{
    if ((NeedsAdjust || NeedsCrop) && !SourceImage.isNull()) {
        const QImage::Format f = SourceImage.format();
        const bool toneFormat = f == QImage::Format_ARGB32 || f == QImage::Format_Grayscale8
            || f == QImage::Format_RGBA64 || f == QImage::Format_Grayscale16;
        // Neutral settings bypass the table, whose rounding is not exact: level 128 would come
        // back as 127.
        if (toneFormat && (Brightness != 0.0f || Contrast != 0.0f || Gamma != 1.0f)) {
            const bool toned = IsSixteenBit(f) ? ApplyTone16() : ApplyTone8();
            // Both flags stay set, so the caller gets the earlier image and the next call retries.
            if (!toned) return ProcessedImage;
        } else {
            // Shares the source's pixels until the enhancement detaches them. This also runs when
            // only the crop changed, so the enhancement is then redone, with the kept blur if it
            // is still valid.
            AdjustedImage = SourceImage;
            AppliedBrightness = Brightness;
            AppliedContrast = Contrast;
            AppliedGamma = Gamma;
            AppliedAmount = -1.0f;
        }
        const bool enhanced = ApplyEnhancement();
        // If the enhancement fails, an earlier result is kept; with none, the unenhanced image is
        // cropped so there is something to show. NeedsAdjust stays true in both cases.
        if (enhanced || ProcessedImage.isNull()) {
            NeedsAdjust = !enhanced;
            ApplyCrop();
        } else {
            NeedsAdjust = true;
        }
    }
    return ProcessedImage;
}

void BitmapShape::UpdatePixmaps()
{
    // These values are chosen to match no current setting, so the early returns cannot keep
    // results made from earlier pixels. They must be set before GetProcessedImage is called.
    AppliedBrightness = AppliedContrast = AppliedGamma = 1e26f;
    AppliedRadius = -1;
    NeedsAdjust = NeedsCrop = BlurDirty = true;
    const QImage processed = GetProcessedImage();
    FullPixmap = QPixmap::fromImage(processed);
    const int w = processed.width();
    const int h = processed.height();
    auto reduce = [](const QImage& image, int width, int height) {
        // A side that would shrink below one pixel gives a null image, which passes on through the
        // next reduction.
        if (image.isNull() || width < 1 || height < 1) return QImage();
        return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    // Smooth scaling turns an 8-bit image into the 32-bit pixels the full
    // pixmap already holds, a copy as large as the pixmap itself: the
    // reductions start from the pixmap's pixels when they are those.
    QImage start = processed;
    if (ImageBitsPerChannel(processed) == 8) {
        const QImage shown = FullPixmap.toImage();
        const QImage::Format wanted
            = processed.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
        if (shown.format() == wanted && shown.size() == processed.size()) start = shown;
    }
    // Halving in steps takes 1000 columns to 500, 250 and then 125. An image 6 pixels square has a
    // quarter of 1 x 1 but no eighth, so EighthPixmap falls back to the quarter; at 3 pixels
    // square both fall back to the full pixmap.
    const QImage quarter = reduce(reduce(start, w / 2, h / 2), w / 4, h / 4);
    const QImage eighth = reduce(quarter, w / 8, h / 8);
    QuarterPixmap = quarter.isNull() ? FullPixmap : QPixmap::fromImage(quarter);
    EighthPixmap = eighth.isNull() ? QuarterPixmap : QPixmap::fromImage(eighth);
    // Stays dirty after a failed step so that the update can be repeated. Without a source the
    // flags remain set as well, but there is nothing to retry.
    PixmapsDirty = !SourceImage.isNull() && (NeedsAdjust || NeedsCrop);
}
