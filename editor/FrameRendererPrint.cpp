// Printing the current page at true size, shrunk only to fit the page.
#include "editor/FrameRenderer.h"

#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/VariableTextSettings.h"
#include "editor/ToolHelpers.h"
#include "editor/ToolPreferences.h"
#include "editor/ViewTransform.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/text/TextShape.h"

#include <QPainter>
#include <QtDebug>

#include <algorithm>

// Prints the current page through the frame renderer by lending it a view made for the paper.
// PrintPage evaluates the variable text, measures the shapes with PrintBounds, has PrintTransform
// build the view's scene-to-pixel map, and puts the old view back once PrintShapes is done.
// PrintShapes sorts the shapes by layer and sets each one's transform before its outline or bitmap
// is drawn, because both read it through ShapeToWidget(). Outlines collect in the shared polyline,
// which must be empty between shapes.
QTransform FrameRenderer::PrintTransform(
    const Point2& centre, const Rect2& bounds, QSize pixels, QSizeF pageMm, bool mirrorX, bool mirrorY)
{
    // The larger of drawing and paper decides the scale on each axis. On 200 x 300 mm paper of
    // 2000 x 3000 pixels, a 400 x 100 mm drawing gives min(2000/400, 3000/300) = 5 pixels per mm,
    // half of true size; a drawing that fits gives 10.
    const double s = std::min(pixels.width() / std::max(double(bounds.width), pageMm.width()),
        pixels.height() / std::max(double(bounds.height), pageMm.height()));
    QTransform t;
    // Qt applies the last call first: a point is moved by the centre, scaled, then moved to the
    // middle of the paper.
    t.translate(pixels.width() * 0.5, pixels.height() * 0.5);
    t.scale(mirrorX ? -s : s, mirrorY ? s : -s);
    t.translate(-centre.x, -centre.y);
    return t;
}

// Returns false and leaves the caller's rectangle untouched when no shape is shown.
bool FrameRenderer::PrintBounds(Rect2& bounds)
{
    const Project* project = theApp.project;
    const ProjectPage* page = project ? project->CurrentPage() : nullptr;
    bool have = false;
    for (MinNode* n = page ? page->shapes.head : nullptr; n; n = n->next) {
        auto* s = static_cast<Shape*>(n);
        if (s->IsHidden()) continue;
        const Rect2 b = s->GetBounds();
        if (have) {
            bounds.Unite(b);
        } else {
            bounds = b;
            have = true;
        }
    }
    return have;
}

void FrameRenderer::PrintPage(QPainter& painter, QSize pixels, QSizeF pageMm, bool colour)
{
    Project* project = theApp.project;
    // Both sizes are divisors or factors of the scale, so an empty one would leave no invertible
    // transform.
    if (!project || pixels.isEmpty() || pageMm.isEmpty()) return;
    Preferences& prefs = ToolPrefs();
    if (DebugLogEnabled.load(std::memory_order_relaxed)) {
        const double dpmm = pixels.width() / pageMm.width();
        qDebug() << "Page DPmm:" << dpmm << "DPI:" << dpmm * 25.4;
    }
    // This comes before PrintBounds so that the shapes are measured as they will print.
    GlobalVariableText.OpenCsvFile(false, project->fileName);
    EvaluateVariableText = true;
    project->RefreshVariableShapes();

    const float savedZoom = view.zoom;
    const float savedX = view.centreX;
    const float savedY = view.centreY;
    Rect2 bounds;
    PrintBounds(bounds);
    view.centreX = bounds.x + bounds.width / 2;
    view.centreY = bounds.y + bounds.height / 2;
    view.sceneToWidget = PrintTransform(
        Point2(view.centreX, view.centreY), bounds, pixels, pageMm, prefs.mirrorX, prefs.mirrorY);
    view.widgetToScene = view.sceneToWidget.inverted();
    // Mirroring makes m11 negative, hence the absolute value.
    view.millimetresPerPixel = float(std::fabs(view.widgetToScene.m11()));
    view.pixelsPerMillimetre = 1.0f / view.millimetresPerPixel;
    stats = Statistics();
    BeginFrame(pixels.width(), pixels.height());

    const ProjectPage* page = project->CurrentPage();
    PrintShapes(painter, page ? static_cast<Shape*>(page->shapes.head) : nullptr, Matrix2(), colour);

    // The flag must be cleared first, or this refresh would evaluate the text again.
    EvaluateVariableText = false;
    project->RefreshVariableShapes();
    view.zoom = savedZoom;
    view.centreX = savedX;
    view.centreY = savedY;
    view.Update();
}

void FrameRenderer::PrintShapes(QPainter& painter, Shape* first, const Matrix2& parent, bool colour)
{
    // The print sets its own pens: none of the screen's outline pens may be
    // applied over them.
    ResetPainterState(painter);
    ClearLayerLists();
    CollectShapesByLayer(first, parent);
    painter.setBrush(Qt::NoBrush);
    for (const Layer* layer : std::as_const(layersByIndex)) {
        // ResetPainterState left no valid pen key, so ApplyPen returns early and this pen stays in
        // force.
        if (colour)
            painter.setPen(QPen(layer ? layer->colour : QColor(Qt::black), 0));
        else
            painter.setPen(QPen(Qt::black, 1));
        const QList<RenderItem>& items = layerItems[layer];
        for (const RenderItem& item : items) {
            if (item.shape->GetType() == ShapeType::Bitmap) continue;
            SetShapeTransform(item.transform);
            PrintShapeOutline(painter, item.shape);
        }
        // Bitmaps take a second pass, so they cover the outlines of their own layer.
        for (const RenderItem& item : items) {
            if (item.shape->GetType() != ShapeType::Bitmap) continue;
            SetShapeTransform(item.transform);
            PrintBitmapShape(painter, item.shape);
        }
    }
    ClearLayerLists();
}

void FrameRenderer::PrintShapeOutline(QPainter& painter, Shape* shape)
{
    if (shape->IsHidden()) return;
    PathShape* path = shape->GetPath();
    if (!path) return;
    const QList<Prim>& prims = path->prims();
    const QList<Vert>& verts = path->verts();
    int previousEnd = -1;
    for (qsizetype i = 0; i < prims.size(); ++i) {
        const Prim& p = prims[i];
        if (p.p0 < 0 || p.p1 < 0 || p.p0 >= verts.size() || p.p1 >= verts.size()) continue;
        // Primitives 0-1, 1-2 and 5-6 give a run of three points, then a new run from vertex 5.
        if (p.p0 != previousEnd) {
            FlushPolyline(painter);
            polyline.push_back(ShapeToWidget().map(QPointF(verts[p.p0].pos.x, verts[p.p0].pos.y)));
        }
        if (p.type == Prim::Bezier)
            DrawCubic(painter, *path, int(i));
        else
            polyline.push_back(ShapeToWidget().map(QPointF(verts[p.p1].pos.x, verts[p.p1].pos.y)));
        previousEnd = p.p1;
    }
    // Without this the last run would join the next shape's.
    FlushPolyline(painter);
}

void FrameRenderer::PrintBitmapShape(QPainter& painter, Shape* shape)
{
    auto* bitmap = static_cast<BitmapShape*>(shape);
    if (!bitmap->GetPath() || bitmap->IsHidden() || bitmap->SourceImage.isNull()) return;
    if (bitmap->PixmapsDirty) bitmap->UpdatePixmaps();
    const QTransform saved = painter.transform();
    // The image is drawn from its corner, so half its size is taken off to centre it on the
    // shape's origin.
    const QTransform t = QTransform::fromTranslate(-bitmap->HalfWidth, -bitmap->HalfHeight) * ShapeToWidget();
    bool smooth = false;
    const QPixmap& pixmap = ChooseBitmapPixmap(bitmap, t, smooth);
    // A turn too small to see makes printer drivers take the image as
    // transformed, which some of them need to scale it at all.
    QTransform turned;
    turned.rotate(0.00001);
    painter.setTransform(turned * t);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter.drawPixmap(QRectF(0, 0, bitmap->WidthMm, bitmap->HeightMm), pixmap, QRectF(pixmap.rect()));
    painter.setTransform(saved);
}
