// The shapes a depth map becomes: a bitmap standing in for the model (with
// its traced outline when asked), or one bitmap per part of a model group.
#include "core/AppContext.h"
#include "geometry/BitmapTracer.h"
#include "geometry/raster/DepthMapConvert.h"
#include "shapes/GroupShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/model/ModelShape.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Recurses through nested groups but sets the layer on non-group shapes only, so makeBitmapShape
// sets the group's own in a separate call.
void SetLayerOnLeaves(Shape* shape, Layer* layer)
{
    if (!shape || !layer) return;
    if (shape->GetType() != ShapeType::Group) {
        shape->SetLayer(layer);
        return;
    }
    for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
        SetLayerOnLeaves(static_cast<Shape*>(n), layer);
}

// The finishing steps every new depth bitmap takes.
void Finish(BitmapShape* bitmap, Layer* layer, CutSetting* operation)
{
    bitmap->UpdateBounds(0);
    bitmap->SetLayer(layer);
    AttachShapeToOperation(bitmap, operation);
    bitmap->RegisterImageWithProject();
    bitmap->UpdatePixmaps();
}

} // namespace

// The list should arrive empty: the second test asks only whether it holds something, not whether
// this call added it.
bool TraceDepthMask(
    const QImage& mask, float width, float height, const Point2& halfExtents, QList<Shape*>& out)
{
    BitmapTracer tracer;
    tracer.threshold = 10;
    tracer.cutoff = 0;
    tracer.ignoreSize = 2;
    tracer.smoothness = 1.0f;
    tracer.optimize = 0.2f;
    tracer.traceTransparency = true;
    return tracer.Trace(mask, Matrix2(), width, height, halfExtents, out) && !out.isEmpty();
}

Shape* DepthMapConvert::makeBitmapShape(Layer* layer, CutSetting* operation)
{
    if (!shape) return nullptr;
    if (!layer) layer = theApp.GetCurrentCutSetting();
    const QImage image = outputImage();
    if (image.isNull()) return nullptr;
    auto bitmap = std::make_unique<BitmapShape>();
    // The delivered image starts with the largest Y and the bitmap with the smallest, so the rows
    // are flipped but not the columns.
    if (!bitmap->SetImage(image.mirrored(false, true), false, true)) return nullptr;
    bitmap->SetTransform(Matrix2());
    const Rect2 b = shape->GetBounds();
    bitmap->Translate(Point2(b.x + b.width * 0.5f, b.y + b.height * 0.5f));
    Finish(bitmap.get(), layer, operation);
    if (!outline) return bitmap.release();

    QList<Shape*> traced;
    // The mask takes the same flip as the image, or the outline would lie upside down on it. When
    // nothing is traced, the bitmap alone is returned rather than null.
    if (!TraceDepthMask(maskImage().mirrored(false, true), bitmap->WidthMm, bitmap->HeightMm,
            Point2(bitmap->HalfWidth, bitmap->HalfHeight), traced))
        return bitmap.release();
    auto* group = new GroupShape;
    // The traced paths are centred on the origin, as the bitmap is in its own coordinates. The
    // group therefore takes over the bitmap's placement and the bitmap goes back to identity;
    // keeping both would shift it twice.
    group->SetTransform(bitmap->Transform);
    bitmap->SetTransform(Matrix2());
    bitmap->UpdateBounds(0);
    group->AddChild(bitmap.release(), false);
    for (Shape* s : std::as_const(traced)) {
        if (layer) s->SetLayer(layer);
        group->AddChild(s, false);
    }
    SetLayerOnLeaves(group, layer);
    group->SetLayer(layer);
    group->UpdateBounds(0);
    return group;
}

QList<BitmapShape*> DepthMapConvert::makePartBitmapShapes(
    const QList<Rect2>& partRects, Layer* layer, CutSetting* operation)
{
    QList<BitmapShape*> result;
    if (!shape || !(res > 0.0f) || W <= 0 || H <= 0) return result;
    const QImage image = outputImage();
    if (image.isNull()) return result;
    if (!layer) layer = theApp.GetCurrentCutSetting();
    const QImage& alpha = mask; // brought up to date by outputImage()
    const Rect2 b = shape->GetBounds();
    const double s = res;
    const bool mapped = parts.size() == qsizetype(W) * qsizetype(H) && !alpha.isNull();
    const auto clampTo = [](long v, int hi) { return int(std::clamp<long>(v, 0, hi)); };
    for (int t = 0; t < partRects.size(); ++t) {
        const Rect2& p = partRects[t];
        if (!(p.width > 0.0f) || !(p.height > 0.0f)) continue;
        // Columns and rows are half-open and clamped to the raster, so a rectangle wholly outside
        // comes out empty and is skipped. Rows count down from the largest Y. At 10 cells per mm
        // and H = 100, a part 3 mm square lying 2 mm from the box's left and bottom edges gets
        // columns 20 to 50 and rows 49 to 79.
        int c0 = clampTo(std::lround((double(p.x) - box.x) * s), W);
        int c1 = clampTo(std::lround((double(p.x) + p.width - box.x) * s), W);
        int r0 = clampTo(std::lround((H - 1) - (double(p.y) + p.height - box.y) * s), H);
        int r1 = clampTo(std::lround((H - 1) - (double(p.y) - box.y) * s), H);
        if (c1 <= c0 || r1 <= r0) continue;
        QImage crop;
        if (mapped) {
            // Only the part's own cells that reach the cut-off plane.
            QImage own(c1 - c0, r1 - r0, QImage::Format_Grayscale8);
            if (own.isNull()) continue;
            own.fill(0);
            // Starts as an inverted range, so a part with no matching cell leaves maxC below minC
            // and is dropped.
            int minC = c1, maxC = c0 - 1, minR = r1, maxR = r0 - 1;
            for (int r = r0; r < r1; ++r) {
                // The mask and the delivered image carry a one-pixel border that the part map
                // lacks, so their indices are one higher on both axes.
                const uchar* inside = alpha.constScanLine(r + 1);
                uchar* out = own.scanLine(r - r0);
                for (int c = c0; c < c1; ++c) {
                    if (parts.at(qsizetype(r) * W + c) != t || !inside[c + 1]) continue;
                    out[c - c0] = 255;
                    minC = std::min(minC, c);
                    maxC = std::max(maxC, c);
                    minR = std::min(minR, r);
                    maxR = std::max(maxR, r);
                }
            }
            if (maxC < minC) continue;
            // Must be cut out before c0 and r0 move to the trimmed range, because own is still
            // indexed from the old corner.
            const QImage ownMask = own.copy(minC - c0, minR - r0, maxC - minC + 1, maxR - minR + 1);
            c0 = minC;
            c1 = maxC + 1;
            r0 = minR;
            r1 = maxR + 1;
            crop = image.copy(c0 + 1, r0 + 1, c1 - c0, r1 - r0)
                       .convertToFormat(sixteen ? QImage::Format_RGBA64 : QImage::Format_ARGB32);
            crop.setAlphaChannel(ownMask);
        } else {
            crop = image.copy(c0 + 1, r0 + 1, c1 - c0, r1 - r0);
        }
        if (crop.isNull()) continue;
        const int dpm = int(std::lround(s * 1000.0));
        crop.setDotsPerMeterX(dpm);
        crop.setDotsPerMeterY(dpm);
        auto bitmap = std::make_unique<BitmapShape>();
        if (!bitmap->SetImage(crop.mirrored(false, true), false, true)) continue;
        bitmap->SetTransform(Matrix2());
        // The range's middle is taken relative to the raster box's centre and added to the centre
        // of the shape's bounds, which may lie elsewhere. In the example above, column middle 35
        // is 3.5 mm from the left edge, and row middle 64 is (99 - 64) / 10 = 3.5 mm from the
        // bottom.
        const double cx = (c0 + c1) / 2.0 / s - box.width / 2.0 + b.x + b.width / 2.0;
        const double cy = ((H - 1) - (r0 + r1) / 2.0) / s - box.height / 2.0 + b.y + b.height / 2.0;
        bitmap->Translate(Point2(float(cx), float(cy)));
        Finish(bitmap.get(), layer, operation);
        result.append(bitmap.release());
    }
    return result;
}
