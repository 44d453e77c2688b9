/*
 * Draws design shapes into a transparent image and can wrap the result in a new bitmap shape.
 * RenderShapesToImage unites the shapes' bounds, has the settings prepared from them, and hands a
 * painter to ShapeRasterizer. In outline mode the rasterizer walks groups and arrays and draws as
 * it goes; otherwise it first flattens the tree into entries per operation and then draws by layer
 * index. Outline points are mapped to pixels before drawing, so the painter's own transform stays
 * identity except inside DrawBitmap. MakeBitmapShapeFromShapes encodes the image as PNG, loads it
 * into a bitmap and moves that to the settings' bounds.
 */
#include "geometry/raster/RenderShapesToImage.h"

#include "core/CutSettingServices.h"
#include "core/Matrix2.h"
#include "geometry/raster/BitmapRenderSettings.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeContext.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace {

// Values compared with CutSettingServices::Type. In RenderByOperation an image operation draws
// only its bitmaps and a profile operation outlines; operations of other types draw nothing unless
// fill-all mode is on.
constexpr int ProfileOperation = 0;
constexpr int ImageOperation = 19;
// 2 to the 24th, or 4096 x 4096. Up to and including this size a pixel takes 4 bytes, above it 2:
// 5000 x 5000 pixels need 50 MB instead of 100.
constexpr qint64 FullColourPixelLimit = 16777216;
// Subdivision stops here whatever the tolerance (a curve with a huge or
// non-finite control point would never come out flat).
constexpr int MaxSubdivisionDepth = 16;

QPointF ToQ(const Point2& p)
{
    return QPointF(p.x, p.y);
}

// Draws shapes on a painter through the settings' design-to-pixel transform.
class ShapeRasterizer
{
public:
    // The image rectangle is copied from the settings here, so settings.Prepare must have run
    // before construction.
    ShapeRasterizer(BitmapRenderSettings& settings, QPainter& painter)
        : settings(settings)
        , painter(painter)
        , imageRect(QRectF(0, 0, settings.widthPx, settings.heightPx))
    {
    }

    void RenderPlain(const QList<Shape*>& shapes, const QList<Shape*>& all, const Matrix2& parent);
    void RenderByOperation(const QList<Shape*>& shapes);

private:
    struct Entry
    {
        Shape* shape;
        Matrix2 transform;
    };

    void Collect(const QList<Shape*>& shapes, const QList<Shape*>& all, const Matrix2& parent);
    void Record(Shape* shape, const Matrix2& t);
    // The copies of an array, each source of the array that is itself being
    // rendered placed by the call's parent transform and the copy's.
    template<typename F>
    void ForEachArrayCopy(ArrayShape* array, const QList<Shape*>& all, const Matrix2& parent, F&& f);

    void SetShapeTransform(const Matrix2& t) { shapeToPixel = t.ToQTransform() * settings.designToPixel; }
    void DrawOutline(Shape* shape);
    void DrawBitmap(BitmapShape* bitmap);
    void AddToPath(QPainterPath& path, Shape* shape);
    // Appends the cubic's points to the collected ones; one wholly off the
    // image becomes a jump to its end (breaking the outline when drawing).
    void FlattenCubic(
        const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3, bool outline);
    void Subdivide(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3,
        bool firstLevel, int depth);
    void FlushPolyline();
    void FlushToPath(QPainterPath& path);
    QColor ColourOf(const Layer* layer) const
    {
        return settings.useLayerColors && layer ? layer->colour : settings.color;
    }

    BitmapRenderSettings& settings;
    QPainter& painter;
    QRectF imageRect;
    // Shared by the drawing methods: SetShapeTransform must be called for a shape before
    // DrawOutline, DrawBitmap or AddToPath, or it is drawn with the previous shape's placement.
    QTransform shapeToPixel;
    QList<QPointF> points;

    std::map<CutSetting*, std::vector<Entry>> entriesByOperation;
    // Iterated in ascending layer index, which sets the drawing order: later layers paint over
    // earlier ones.
    std::map<int, CutSetting*> operationByLayer;
    std::map<int, Layer*> layerByIndex;
};

// The skipped first copy is counted over the whole array, not per row: with 2 rows of 3 matrices,
// each listed source gets 5 calls. Sources absent from the list are left out.
template<typename F>
void ShapeRasterizer::ForEachArrayCopy(
    ArrayShape* array, const QList<Shape*>& all, const Matrix2& parent, F&& f)
{
    array->Rebuild(false);
    bool first = true;
    for (const QList<Matrix2>& row : array->GetTransformRows())
        for (const Matrix2& copy : row) {
            // The first copy is the source itself.
            if (std::exchange(first, false)) continue;
            for (Shape* source : std::as_const(array->Sources))
                if (all.contains(source)) f(source, source->Transform * parent * copy);
        }
}

void ShapeRasterizer::RenderPlain(
    const QList<Shape*>& shapes, const QList<Shape*>& all, const Matrix2& parent)
{
    for (Shape* s : shapes) {
        const Matrix2 t = s->Transform * parent;
        switch (s->GetType()) {
        case ShapeType::Group: {
            QList<Shape*> members;
            for (MinNode* n = static_cast<GroupShape*>(s)->Children.head; n; n = n->next)
                members.append(static_cast<Shape*>(n));
            RenderPlain(members, all, t);
            break;
        }
        case ShapeType::Bitmap:
            SetShapeTransform(t);
            DrawBitmap(static_cast<BitmapShape*>(s));
            break;
        case ShapeType::VirtualArray:
            // The copies take parent rather than t, so the array's own transform plays no part. A
            // source that is a group is unfolded here, because its members carry transforms of
            // their own that must be combined with the copy's.
            ForEachArrayCopy(static_cast<ArrayShape*>(s), all, parent, [&](Shape* source, const Matrix2& u) {
                if (source->GetType() == ShapeType::Group) {
                    QList<Shape*> members;
                    for (MinNode* n = static_cast<GroupShape*>(source)->Children.head; n; n = n->next)
                        members.append(static_cast<Shape*>(n));
                    RenderPlain(members, all, u);
                    return;
                }
                SetShapeTransform(u);
                if (source->GetType() == ShapeType::Bitmap)
                    DrawBitmap(static_cast<BitmapShape*>(source));
                else
                    DrawOutline(source);
            });
            break;
        default:
            SetShapeTransform(t);
            DrawOutline(s);
            break;
        }
    }
}

// Files the shape under its first operation, which may be null. The first shape seen on a layer
// index fixes that index's operation and layer; a shape without a layer counts as index 0.
void ShapeRasterizer::Record(Shape* shape, const Matrix2& t)
{
    CutSetting* operation = shape->GetFirstOperation();
    entriesByOperation[operation].push_back(Entry { shape, t });
    Layer* layer = shape->GetLayer();
    const int index = layer ? layer->index : 0;
    if (operationByLayer.count(index)) return;
    operationByLayer[index] = operation;
    layerByIndex[index] = layer;
}

void ShapeRasterizer::Collect(const QList<Shape*>& shapes, const QList<Shape*>& all, const Matrix2& parent)
{
    auto members = [](Shape* group) {
        QList<Shape*> list;
        for (MinNode* n = static_cast<GroupShape*>(group)->Children.head; n; n = n->next)
            list.append(static_cast<Shape*>(n));
        return list;
    };
    for (Shape* s : shapes) {
        const Matrix2 t = s->Transform * parent;
        if (s->GetType() == ShapeType::Group) {
            Collect(members(s), all, t);
        } else if (s->GetType() == ShapeType::VirtualArray) {
            ForEachArrayCopy(static_cast<ArrayShape*>(s), all, parent, [&](Shape* source, const Matrix2& u) {
                if (source->GetType() == ShapeType::Group)
                    Collect(members(source), all, u);
                else
                    Record(source, u);
            });
        } else {
            Record(s, t);
        }
    }
}

void ShapeRasterizer::RenderByOperation(const QList<Shape*>& shapes)
{
    Collect(shapes, shapes, Matrix2());
    bool missingOperation = false;
    std::vector<CutSetting*> drawn;
    for (const auto& [index, operation] : operationByLayer) {
        if (!operation) {
            missingOperation = true;
            continue;
        }
        // An operation on several layers is drawn once.
        if (std::find(drawn.begin(), drawn.end(), operation) != drawn.end()) continue;
        drawn.push_back(operation);
        const std::vector<Entry>& entries = entriesByOperation[operation];
        const int type = CutSettingServices::Type(operation);
        if (type == ImageOperation) {
            for (const Entry& e : entries)
                if (e.shape->GetType() == ShapeType::Bitmap) {
                    SetShapeTransform(e.transform);
                    DrawBitmap(static_cast<BitmapShape*>(e.shape));
                }
        } else if (settings.renderMode == BitmapRenderSettings::RenderFillAll) {
            // The closed shapes of the operation share one path, so the default odd-even rule
            // applies across them: a circle inside a rectangle becomes a hole, where separate
            // paths would paint over it.
            QPainterPath path;
            for (const Entry& e : entries) {
                if (!e.shape->IsClosed()) continue;
                SetShapeTransform(e.transform);
                AddToPath(path, e.shape);
            }
            painter.setPen(Qt::NoPen);
            painter.setBrush(ColourOf(layerByIndex[index]));
            painter.drawPath(path);
        } else if (type == ProfileOperation) {
            for (const Entry& e : entries) {
                SetShapeTransform(e.transform);
                DrawOutline(e.shape);
            }
        }
    }
    // Raised once after the loop, however many layers lack an operation; the image is still
    // delivered with what the other layers drew.
    if (missingOperation) {
        ShapeContext::ShowCritical(QCoreApplication::translate("QObject", "Convert to bitmap Error"),
            QCoreApplication::translate(
                "QObject", "Shape must be assigned to an operation to convert properly"));
    }
}

void ShapeRasterizer::FlushPolyline()
{
    if (points.size() >= 2) painter.drawPolyline(points.constData(), int(points.size()));
    points.clear();
}

void ShapeRasterizer::FlushToPath(QPainterPath& path)
{
    for (const QPointF& p : std::as_const(points))
        path.lineTo(p);
    points.clear();
}

void ShapeRasterizer::DrawOutline(Shape* shape)
{
    PathShape* path = shape->GetPath();
    if (!path) return;
    QColor colour(255, 255, 0);
    if (shape->GetFirstOperation()) {
        if (shape->IsHidden()) return;
        colour = ColourOf(shape->GetLayer());
    }
    QPen pen(colour);
    pen.setWidthF(settings.penWidth);
    pen.setCosmetic(settings.cosmeticPen);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);

    const QList<Vert>& V = path->verts();
    int previousEnd = -1;
    points.clear();
    for (const Prim& p : path->prims()) {
        // Consecutive primitives that share a vertex index form one polyline. For 0-1, 1-2, 5-6
        // the third starts afresh because 5 is not the previous end 2; -1 matches no vertex index,
        // so the first primitive starts one too.
        if (p.p0 != previousEnd) {
            FlushPolyline();
            points.append(shapeToPixel.map(ToQ(V[p.p0].pos)));
        }
        const QPointF end = shapeToPixel.map(ToQ(V[p.p1].pos));
        // The handles sit on the vertices: c0 of the start vertex and c1 of the end vertex. They
        // are mapped before flattening so that the tolerance is compared in pixels at any design
        // scale.
        if (p.type == Prim::Bezier)
            FlattenCubic(shapeToPixel.map(ToQ(V[p.p0].pos)), shapeToPixel.map(ToQ(V[p.p0].c0)),
                shapeToPixel.map(ToQ(V[p.p1].c1)), end, true);
        else
            points.append(end);
        previousEnd = p.p1;
    }
    FlushPolyline();
}

void ShapeRasterizer::AddToPath(QPainterPath& path, Shape* shape)
{
    PathShape* outline = shape->GetPath();
    if (!outline || shape->IsHidden()) return;
    const QList<Vert>& V = outline->verts();
    int previousEnd = -1;
    points.clear();
    for (const Prim& p : outline->prims()) {
        const QPointF start = shapeToPixel.map(ToQ(V[p.p0].pos));
        if (p.p0 != previousEnd) {
            // Pending points belong to the previous contour and must be added before moveTo;
            // afterwards they would be joined to the new one.
            FlushToPath(path);
            path.moveTo(start);
        }
        const QPointF end = shapeToPixel.map(ToQ(V[p.p1].pos));
        if (p.type == Prim::Bezier)
            FlattenCubic(
                start, shapeToPixel.map(ToQ(V[p.p0].c0)), shapeToPixel.map(ToQ(V[p.p1].c1)), end, false);
        else
            points.append(end);
        previousEnd = p.p1;
    }
    FlushToPath(path);
}

void ShapeRasterizer::FlattenCubic(
    const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3, bool outline)
{
    // A cubic stays inside the box of its four control points, so a box off the image proves the
    // curve is off it too. The box may overlap while the curve misses, which only costs some extra
    // points.
    const double minX = std::min({ p0.x(), p1.x(), p2.x(), p3.x() });
    const double maxX = std::max({ p0.x(), p1.x(), p2.x(), p3.x() });
    const double minY = std::min({ p0.y(), p1.y(), p2.y(), p3.y() });
    const double maxY = std::max({ p0.y(), p1.y(), p2.y(), p3.y() });
    const bool offImage = maxX < imageRect.left() || minX > imageRect.right() || maxY < imageRect.top()
        || minY > imageRect.bottom();
    if (offImage) {
        // When drawing, the line is broken and resumes at p3. A fill instead keeps one straight
        // edge to p3: curve and chord both lie beyond the same image side, so the area within the
        // image is unchanged.
        if (outline) FlushPolyline();
        points.append(p3);
        return;
    }
    points.append(p0);
    Subdivide(p0, p1, p2, p3, true, 0);
    points.append(p3);
}

void ShapeRasterizer::Subdivide(
    const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3, bool firstLevel, int depth)
{
    const QPointF m01 = (p0 + p1) / 2, m12 = (p1 + p2) / 2, m23 = (p2 + p3) / 2;
    const QPointF m012 = (m01 + m12) / 2, m123 = (m12 + m23) / 2;
    const QPointF mid = (m012 + m123) / 2;
    const QPointF chordMid = (p0 + p3) / 2;
    const QPointF off = mid - chordMid;
    const QPointF chord = p3 - p0;
    const double tolSq = settings.toleranceSq;
    const bool flat = off.x() * off.x() + off.y() * off.y() <= tolSq;
    // Flatness is the distance from the curve's middle to the chord's middle. Points (0,0), (0,4),
    // (8,4), (8,0) give middles (4,3) and (4,0), so 9 is compared with toleranceSq. With (8,-4) as
    // third point an S-curve passes through the chord's middle and looks flat; the first-level
    // chord test still splits it when the chord is long enough.
    const bool split = !flat || (firstLevel && chord.x() * chord.x() + chord.y() * chord.y() > 2 * tolSq);
    // At the depth limit a cubic has at most 65536 leaves and 65535 splits, each adding its
    // middle: 131071 points.
    if (split && depth < MaxSubdivisionDepth) {
        Subdivide(p0, m01, m012, mid, false, depth + 1);
        points.append(mid);
        Subdivide(mid, m123, m23, p3, false, depth + 1);
    } else {
        points.append(mid);
    }
}

void ShapeRasterizer::DrawBitmap(BitmapShape* bitmap)
{
    if (!bitmap->GetPath() || bitmap->IsHidden()) return;
    QImage image = bitmap->GetProcessedImage();
    if (image.isNull()) image = bitmap->SourceImage;
    if (image.isNull()) return;
    // The processed image is what the design view's pixmaps show; drawing it
    // directly needs no display connection.
    const QTransform saved = painter.transform();
    // Puts the bitmap's centre at the local origin, then maps to pixels. The old transform must
    // come back afterwards, because outlines are handed over as pixel points and would otherwise
    // be transformed twice.
    painter.setTransform(QTransform::fromTranslate(-bitmap->HalfWidth, -bitmap->HalfHeight) * shapeToPixel);
    painter.setOpacity(1.0);
    painter.drawImage(QRectF(0, 0, bitmap->WidthMm, bitmap->HeightMm), image, QRectF(image.rect()));
    painter.setTransform(saved);
}

} // namespace

// Null for an empty list or when no image of the prepared size can be made. The settings object is
// passed on to Prepare, and MakeBitmapShapeFromShapes reads its bounds afterwards.
QImage RenderShapesToImage(BitmapRenderSettings& settings, const QList<Shape*>& shapes)
{
    if (shapes.isEmpty()) {
        qDebug() << "Unable to create bitmap buffer";
        return QImage();
    }
    Rect2 bounds = shapes.first()->GetBounds();
    for (qsizetype i = 1; i < shapes.size(); ++i)
        bounds.Unite(shapes[i]->GetBounds());
    settings.Prepare(bounds);
    const qint64 pixels = qint64(settings.widthPx) * qint64(settings.heightPx);
    // Stays null unless both sides are at least 1 and below 1e6; the upper limit also keeps the
    // casts to int in range, and a NaN size fails the comparisons.
    QImage image;
    // QImage refuses sizes past its own limits and returns a null image.
    if (settings.widthPx >= 1 && settings.heightPx >= 1 && settings.widthPx < 1e6f
        && settings.heightPx < 1e6f)
        image = QImage(int(settings.widthPx), int(settings.heightPx),
            pixels <= FullColourPixelLimit ? QImage::Format_ARGB32 : QImage::Format_ARGB4444_Premultiplied);
    if (image.isNull()) {
        qDebug() << "Unable to create bitmap buffer";
        return QImage();
    }
    // A new QImage holds uninitialised pixels, so this is what makes untouched areas transparent.
    image.fill(QColor(255, 255, 255, 0));
    // Dots per inch to dots per metre: 300 dpi gives 11811.
    const int dpm = int(settings.dpi * 39.37008);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    ShapeRasterizer rasterizer(settings, painter);
    if (settings.renderMode == BitmapRenderSettings::RenderOutlines)
        rasterizer.RenderPlain(shapes, shapes, Matrix2());
    else
        rasterizer.RenderByOperation(shapes);
    painter.end();
    return image;
}

BitmapShape* MakeBitmapShapeFromShapes(
    BitmapRenderSettings& settings, const QList<Shape*>& shapes, Layer* layer)
{
    const QImage image = RenderShapesToImage(settings, shapes);
    if (image.isNull()) return nullptr;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        qDebug() << "Unable to create bitmap buffer";
        return nullptr;
    }
    auto* bitmap = new BitmapShape;
    AttachShapeToOperation(bitmap, nullptr);
    bitmap->SetLayer(layer);
    bitmap->PixmapsDirty = true;
    // The rendering's top row is the design's top; loading turns it into the
    // stored orientation under the same mirror flags.
    if (!bitmap->LoadImageData(png, true, false)) {
        delete bitmap;
        return nullptr;
    }
    const Rect2 own = bitmap->GetBounds();
    // Shifts by the difference of the corners, laying the bitmap over the shapes it was drawn
    // from: own.x = -20 and settings.bounds.x = 5 move it by 25.
    bitmap->Translate(Point2(settings.bounds.x - own.x, settings.bounds.y - own.y));
    return bitmap;
}
