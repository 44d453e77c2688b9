/*
 * Paints the design view into a kept image that two writers share: a QPainter and a hairline
 * rasterizer for simple thin lines. Render sizes the image and refreshes the view transform, then
 * BeginFrame derives the visible rectangle, tolerance and layer colours that later steps read.
 * Grid and work area are drawn under the scene transform, while labels and markers map their own
 * points and expect the painter at the identity. Opacity goes back to 1 after an overlay or the
 * shapes, because the painter would carry it into the next step.
 */
#include "editor/FrameRenderer.h"

#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/CutSettingServices.h"
#include "core/DashPatterns.h"
#include "editor/ToolPreferences.h"
#include "editor/UITool.h"
#include "editor/ViewTransform.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/Layer.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QElapsedTimer>
#include <QLineF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Decides where an overlay goes. At exactly 1 it is painted first and the grid is laid faintly
// over it; at a lower opacity it waits until grid and work area are done and is blended on top of
// them.
bool OpaqueOverlay(const BitmapShape* overlay, float opacity)
{
    return overlay && opacity == 1.0f;
}

Point2 OriginOffset()
{
    return theApp.project ? theApp.project->GetOriginOffset() : Point2(0, 0);
}

} // namespace

FrameRenderer::FrameRenderer(ViewTransform& view)
    : view(view)
{
}

// Needs the view's transform already updated, since the visible rectangle comes from mapping the
// widget's corners back to the scene. Slots without a layer get colour 0, so none keeps a colour
// from an earlier frame.
void FrameRenderer::BeginFrame(int width, int height)
{
    for (int i = 0; i < 32; ++i)
        layerColours[i] = i < theApp.layers.size() && theApp.layers[i] ? theApp.layers[i]->colour.rgba() : 0;
    const float tolerance = ToolPrefs().DisplayTolerance;
    toleranceSq = tolerance * tolerance;
    visibleSceneRect = Rect2::FromPoints(view.MapToScene(0, 0), view.MapToScene(width, height));
    widgetRect = QRectF(0, 0, width, height);
}

const QImage& FrameRenderer::Render(
    int width, int height, qreal ratio, UITool* tool, CutSetting* focusedOperation)
{
    Preferences& prefs = ToolPrefs();
    const qreal r = ratio > 0 ? ratio : 1.0;
    // Device pixels, truncated: 801 logical pixels at a ratio of 1.25 give 1001. A zero in either
    // direction ends in a null image, before a painter is opened on it.
    const QSize size(int(width * r), int(height * r));
    if (size.isEmpty()) {
        frame = QImage();
        return frame;
    }
    if (frame.isNull() || frame.size() != size || frame.devicePixelRatio() != r) {
        frame = QImage(size, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(r);
        RebuildDashPatterns(r);
    }
    devicePixelRatio = r;
    // The greys 72 and 232 return in DrawGrid as the base its finer lines fade from, so the two
    // places have to change together.
    frame.fill(prefs.DarkBackground ? QColor(72, 72, 72) : QColor(232, 232, 232));

    // The rasterizer takes the pixels before the painter does: taking them
    // later could detach the image from under the painter.
    hairlines.Begin(frame);
    QPainter painter(&frame);
    painter.setFont(font);
    view.SetWidgetSize(width, height);
    view.SetExtent(theApp.workArea);
    view.Update();
    stats = Statistics();
    BeginFrame(width, height);

    if (OpaqueOverlay(backgroundCapture, backgroundCaptureOpacity))
        DrawOverlayImage(painter, backgroundCapture, backgroundCaptureOpacity);
    if (OpaqueOverlay(secondOverlay, secondOverlayOpacity))
        DrawOverlayImage(painter, secondOverlay, secondOverlayOpacity);

    // Grid, work area and stock band are given in scene units from here on. Pens of width 0 are
    // cosmetic, so their lines stay one pixel wide at every zoom.
    painter.setTransform(view.sceneToWidget);
    DrawGrid(painter);

    const WorkArea& area = theApp.workArea;
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(-view.originX, -view.originY, view.extentWidth, view.extentHeight));

    if (area.useDeviceArea) {
        // The rectangle and the rounded one around it fill, by the odd-even
        // rule, only the 2 mm band between them.
        const QColor band(109, 162, 173, 127);
        painter.setPen(QPen(band, 0));
        painter.setBrush(band);
        const qreal sw = area.stockSize.width;
        const qreal sh = area.stockSize.height;
        QPainterPath path;
        path.addRect(QRectF(0, 0, sw, sh));
        path.addRoundedRect(QRectF(-2, -2, sw + 4, sh + 4), 2, 2);
        painter.drawPath(path);
        painter.setBrush(Qt::NoBrush);
    }

    painter.resetTransform();
    antialiasing = prefs.Antialiasing;
    // Antialiasing comes on only now: the grid lines above stay crisp, and DrawGrid hands its
    // lines to the rasterizer only while the hint is off.
    if (antialiasing) painter.setRenderHint(QPainter::Antialiasing, true);

    if (backgroundCapture && backgroundCaptureOpacity != 1.0f)
        DrawOverlayImage(painter, backgroundCapture, backgroundCaptureOpacity);
    if (secondOverlay && secondOverlayOpacity != 1.0f)
        DrawOverlayImage(painter, secondOverlay, secondOverlayOpacity);

    DrawEdgeLabels(painter);
    if (paintTargets) paintTargets(painter, view.sceneToWidget);

    if (Project* project = theApp.project) {
        QElapsedTimer timer;
        timer.start();
        CollectHighlights(focusedOperation);
        ProjectPage* page = project->CurrentPage();
        Shape* first = page ? static_cast<Shape*>(page->shapes.head) : nullptr;
        if (prefs.FilledView) {
            // The display list is for DrawPage alone: it would hold the
            // lists of shapes that may be edited or gone before it is used.
            ClearDisplayList();
            DrawShapesByLayer(painter, first);
        } else {
            DrawPage(painter);
        }
        // The frame's last shape may have left the painter at its opacity.
        painter.setOpacity(1.0);
        if (DebugLogEnabled.load(std::memory_order_relaxed)) {
            qDebug().noquote() << "Paint:" << timer.nsecsElapsed() / 1000 << "uSec"
                               << "Objs:" << stats.shapes << "Simple:" << stats.simple
                               << "Point:" << stats.pointShapes << "Skipped:" << stats.skipped
                               << "Bands:" << stats.bands << "penSetup:" << stats.penSetupNs / 1000;
        }
    }

    if (readoutValid && prefs.ShowFullSpanCursor) {
        const QPointF c = view.MapFromScene(readoutPoint);
        QPen pen(QColor(128, 128, 128), 1);
        pen.setDashPattern(FullSpanCursorDashes);
        painter.setPen(pen);
        painter.drawLine(QLineF(0, c.y(), 5000, c.y()));
        painter.drawLine(QLineF(c.x(), 0, c.x(), 5000));
    }

    DrawMachinePosition(painter);

    if (theApp.project) {
        const QPointF o = view.MapFromScene(OriginOffset());
        painter.setPen(QPen(QColor(64, 112, 64), 0));
        painter.setBrush(QColor(0, 192, 0, 128));
        painter.drawRect(QRectF(o.x() - 4, o.y() - 4, 8, 8));
        painter.setBrush(Qt::NoBrush);
    }

    if (tool) {
        tool->visibleSceneRect = visibleSceneRect;
        tool->Paint(&painter, view.sceneToWidget);
    }

    if (theApp.drawingDebug.enabled) {
        painter.resetTransform();
        painter.setPen(Qt::black);
        painter.drawText(QPointF(20, 20), QStringLiteral("Points: %1").arg(stats.points));
        painter.drawText(QPointF(20, 40), QStringLiteral("Shapes: %1").arg(stats.bitmaps));
    }
    // The painter is closed before the rasterizer lets go, the reverse of how they were opened,
    // since both work on the same image.
    painter.end();
    hairlines.End();
    return frame;
}

void FrameRenderer::CollectHighlights(CutSetting* operation)
{
    // Emptied before the early return, so that a frame without a focused operation shows no
    // highlight left from the last one.
    highlightedShapes.clear();
    highlightedLayer = nullptr;
    if (!operation || !theApp.project) return;
    if (CutRegistry* registry = theApp.cutRegistry) {
        QSet<Shape*> onPage;
        theApp.project->CollectCurrentPageShapes(onPage);
        for (Shape* s : registry->ShapesOf(operation))
            if (onPage.contains(s)) highlightedShapes.insert(s);
    }
    const CutSettingServices& services = CutSettingServices::Get();
    const int layer = services.autoUseLayer ? services.autoUseLayer(operation) : -1;
    if (layer >= 0 && layer < theApp.layers.size()) highlightedLayer = theApp.layers[layer];
}

void FrameRenderer::DrawOverlayImage(QPainter& painter, BitmapShape* overlay, float opacity)
{
    if (opacity == 0.0f || !overlay || overlay->SourceImage.isNull()) return;
    SetShapeTransform(overlay->Transform);
    const QTransform saved = painter.transform();
    painter.setOpacity(opacity);
    // Qt applies the left factor first: the picture is shifted by its half sizes, so that its
    // centre lies on the shape's own origin, and only then transformed and mapped to the widget.
    // With half sizes of 50 and 30 the corner (0, 0) goes to (-50, -30).
    painter.setTransform(
        QTransform::fromTranslate(-overlay->HalfWidth, -overlay->HalfHeight) * ShapeToWidget());
    const QRectF target(0, 0, overlay->WidthMm, overlay->HeightMm);
    if (!overlay->FullPixmap.isNull())
        painter.drawPixmap(target, overlay->FullPixmap, QRectF(overlay->FullPixmap.rect()));
    else
        painter.drawImage(target, overlay->SourceImage, QRectF(overlay->SourceImage.rect()));
    painter.setTransform(saved);
    painter.setOpacity(1.0);
}

void FrameRenderer::DrawGrid(QPainter& painter)
{
    Preferences& prefs = ToolPrefs();
    const int shade = prefs.GetGridShade();
    const bool cross = prefs.ShowCenterCross;
    if (shade == 255 && !cross) return;
    const int alpha = OpaqueOverlay(backgroundCapture, backgroundCaptureOpacity)
            || OpaqueOverlay(secondOverlay, secondOverlayOpacity)
        ? 32
        : 255;
    const bool dark = prefs.DarkBackground;
    // On the dark background the shade becomes a step above 72: 232 gives 72 itself and 250 gives
    // 72 + 36 / 3 = 84. On the light one the lines are 16 darker than the shade, so 232 gives 216.
    const int major = dark ? 72 + (2 * shade - 464) / 3 : shade - 16;
    const int minorBase = dark ? 72 : 232;

    // The lower limit keeps the step positive: it is a divisor below, and with a step of 0 the
    // line loops would never pass the far edge.
    const double step = std::max(0.05f, prefs.GetGridSpacing());
    const double pitch
        = std::fabs(view.MapFromScene(Point2(float(step), 0)).x() - view.MapFromScene(Point2()).x());
    const int subdivisions = theApp.designUnits.type > 1 ? 8 : 10;

    const Rect2& v = visibleSceneRect;
    const double xs = std::max(double(v.x), -view.originX);
    const double xe = std::min(double(v.x + v.width), view.extentWidth - view.originX);
    const double ys = std::max(double(v.y), -view.originY);
    const double ye = std::min(double(v.y + v.height), view.extentHeight - view.originY);
    const Point2 o = OriginOffset();
    // Measured from the origin, not from the edge of the view, so that the lines stay put in the
    // scene while it pans: with a step of 10 and an origin at 5 they lie at 5, 15, 25.
    const double gx = std::trunc((xs - o.x) / step) * step + o.x;
    const double gy = std::trunc((ys - o.y) / step) * step + o.y;

    std::vector<QLineF> lines;
    const auto drawLines = [&](double spacing, const QColor& colour) {
        lines.clear();
        if (xe >= xs && ye >= ys) {
            // From k, never accumulated, so that far lines do not drift.
            for (qint64 k = 0;; ++k) {
                const double x = gx + double(k) * spacing;
                if (x > xe) break;
                lines.emplace_back(x, ys, x, ye);
            }
            for (qint64 k = 0;; ++k) {
                const double y = gy + double(k) * spacing;
                if (y > ye) break;
                lines.emplace_back(xs, y, xe, y);
            }
        }
        painter.setPen(QPen(colour, 0));
        if (lines.empty()) return;
        // The grid's hairlines straight into the frame, where nothing about
        // the painter changes them: the painter's line set-up costs as much
        // as the shapes of a large page.
        const QTransform& t = painter.transform();
        if (hairlines.Active() && t.type() <= QTransform::TxScale && !painter.hasClipping()
            && !painter.testRenderHint(QPainter::Antialiasing)
            && painter.compositionMode() == QPainter::CompositionMode_SourceOver) {
            hairlines.SetColour(colour.rgba(), painter.opacity());
            hairlines.SetAntialiased(false);
            for (const QLineF& line : lines) {
                const QPointF ends[2] = { t.map(line.p1()), t.map(line.p2()) };
                hairlines.DrawPolyline(ends, 2);
            }
            return;
        }
        painter.drawLines(lines.data(), int(lines.size()));
    };
    if (shade != 255) {
        if (pitch > 80) {
            // Finer lines fade in as the zoom grows. In the light view with shade 232 the major
            // grey is 216 and the midway grey 224: a pitch of 90 pixels gives t = 0.25 and grey
            // 230, and from 180 pixels on it stays 224.
            const double t = std::min((pitch - 60) / 120, 1.0);
            const int middle = (major + minorBase) / 2;
            const int grey = t >= 1 ? middle : int(std::lround((middle - minorBase) * t + minorBase));
            drawLines(step / subdivisions, QColor(grey, grey, grey, alpha));
        }
        // Drawn after the finer lines, which also run along the main ones and would otherwise lie
        // on top.
        drawLines(step, QColor(major, major, major, alpha));
    }
    if (cross) {
        QPen pen(dark ? Qt::white : Qt::black, 0);
        pen.setDashPattern(CentreCrossDashes);
        painter.setPen(pen);
        // The arms reach beyond the stock: a width of 301 puts the centre at 150.5 and gives arms
        // of trunc(180.6) = 180, which end 29.5 outside either edge.
        const double sw = theApp.workArea.stockSize.width;
        const double sh = theApp.workArea.stockSize.height;
        const double cx = sw * 0.5;
        const double cy = sh * 0.5;
        painter.drawLine(QLineF(cx, cy - std::trunc(sh * 0.6), cx, cy + std::trunc(sh * 0.6)));
        painter.drawLine(QLineF(cx - std::trunc(sw * 0.6), cy, cx + std::trunc(sw * 0.6), cy));
    }
}

int FrameRenderer::EdgeLabelDecimals(double step)
{
    // At least what the step's size calls for, and then as many more as its
    // value needs: a step of 2.5 must not read 3, 5, 8.
    // Four are enough for a tenth of a micrometre or a 1/64 inch step;
    // longer labels would not fit between their neighbours.
    int decimals = step >= 2 ? 0 : (step >= 0.2 ? 1 : 2);
    constexpr int MaxDecimals = 4;
    // Tries one more digit until the step is whole at that scale. 2.5 starts at 0 digits, fails as
    // 2.5 and stops at 1, as 25; 0.3125 starts at 1, fails as 3.125, 31.25 and 312.5 and ends at
    // the limit of 4. The small allowance absorbs floating-point error.
    for (; decimals < MaxDecimals; ++decimals) {
        const double scaled = step * std::pow(10.0, decimals);
        if (std::abs(scaled - std::round(scaled)) <= 1e-6 * std::max(1.0, scaled)) break;
    }
    return decimals;
}

QList<FrameRenderer::EdgeLabel> FrameRenderer::EdgeLabels(const QFontMetricsF& metrics)
{
    QList<EdgeLabel> labels;
    Preferences& prefs = ToolPrefs();
    double c = std::max(0.05f, prefs.GetGridSpacing());
    double d = c * view.pixelsPerMillimetre;
    const double target = (prefs.units == 0 || prefs.units == 1) ? 50.0 : 50.8;
    // Doubles or halves the grid step until labels are between one and two targets apart: a step
    // of 10 at 1.5 pixels per millimetre goes from 15 to 30 to 60 pixels, so labels come every 40.
    // Zero and infinity are kept out because doubling or halving never changes them.
    if (d != 0 && std::isfinite(d)) {
        while (target > d) {
            d *= 2;
            c *= 2;
        }
        while (2 * target < d) {
            d /= 2;
            c /= 2;
        }
    }
    const double s = theApp.designUnits.distanceScale;
    const int decimals = EdgeLabelDecimals(c * s);
    const QLocale locale;
    const auto text = [&](double value) { return locale.toString(value * s, 'f', decimals); };

    const Point2 o = OriginOffset();
    const Rect2& v = visibleSceneRect;
    const double w = widgetRect.width();
    const double h = widgetRect.height();
    // Far more labels than fit would mean a broken scale; none are drawn then.
    constexpr double MaxLabels = 2000;
    // A label cut by the edge of the view would show another number ("2.5"
    // for 32.5), and one that runs into its neighbour none at all: both are
    // left out.
    const double gap = metrics.horizontalAdvance(QLatin1Char(' '));
    if ((v.width / c) < MaxLabels) {
        double lastRight = -1e9;
        // Starts at the first multiple at or after the left edge, counted from the origin: an edge
        // at -12 with the origin at 5 and a spacing of 10 gives ceil(-1.7) = -1, so u is -10 and
        // the label sits at scene -5.
        for (qint64 k = qint64(std::ceil((v.x - o.x) / c)); k * c <= v.x + v.width - o.x; ++k) {
            const double u = double(k) * c;
            const double px = view.MapFromScene(Point2(float(o.x + u), 0)).x();
            if (px < 0 || px > w) continue;
            const QString label = text(u);
            const double half = metrics.horizontalAdvance(label) / 2;
            if (px - half < 0 || px + half > w || px - half < lastRight + gap) continue;
            lastRight = px + half;
            labels.append({ QRectF(px - 32, 4, 64, 64), Qt::AlignTop | Qt::AlignHCenter, label });
            labels.append({ QRectF(px - 32, h - 4 - 64, 64, 64), Qt::AlignBottom | Qt::AlignHCenter, label });
        }
    }
    // The top and bottom rows keep the corners: a side label whose line
    // would reach into either row is left out.
    const double line = metrics.height();
    const double topRow = 4 + line;
    const double bottomRow = h - 4 - line;
    if ((v.height / c) < MaxLabels) {
        for (qint64 k = qint64(std::ceil((v.y - o.y) / c)); k * c <= v.y + v.height - o.y; ++k) {
            const double u = double(k) * c;
            const double py = view.MapFromScene(Point2(0, float(o.y + u))).y();
            if (py < 0 || py > h) continue;
            if (py - line / 2 < topRow || py + line / 2 > bottomRow) continue;
            const QString label = text(u);
            labels.append({ QRectF(4, py - 32, 64, 64), Qt::AlignLeft | Qt::AlignVCenter, label });
            labels.append({ QRectF(w - 4 - 64, py - 32, 64, 64), Qt::AlignRight | Qt::AlignVCenter, label });
        }
    }
    return labels;
}

void FrameRenderer::DrawEdgeLabels(QPainter& painter)
{
    painter.setPen(QPen(QColor(130, 130, 130), 0));
    // Measured with the font and device the painter draws with; other metrics would make
    // EdgeLabels drop or keep the wrong labels.
    for (const EdgeLabel& label : EdgeLabels(QFontMetricsF(painter.font(), painter.device())))
        painter.drawText(label.box, label.alignment, label.text);
}

void FrameRenderer::DrawMachinePosition(QPainter& painter)
{
    if (!machineMarkerShown) return;
    Point2 p = machinePosition;
    if (const Project* project = theApp.project) {
        const float sw = theApp.workArea.stockSize.width;
        const float sh = theApp.workArea.stockSize.height;
        // The shift takes the position from the project's origin to scene coordinates. On a 300 by
        // 200 stock, (-10, -20) becomes (290, 180) with origin type 4 and (140, 80) with type 2;
        // types other than 1 to 4 add nothing.
        const int origin = project->OriginType();
        if (origin == 1 || origin == 4) p.x += sw;
        if (origin == 3 || origin == 4) p.y += sh;
        if (origin == 2) p = p + Point2(sw / 2, sh / 2);
    }
    const QPointF c = view.MapFromScene(p);
    painter.setPen(QPen(QColor(255, 0, 0, 128), 0));
    painter.setBrush(QColor(128, 0, 0, 128));
    painter.drawRect(QRectF(c.x() - 2, c.y() - 2, 4, 4));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 128), 0));
    const QLineF ticks[4]
        = { { c.x() + 6, c.y(), c.x() + 12, c.y() }, { c.x() - 6, c.y(), c.x() - 12, c.y() },
              { c.x(), c.y() + 6, c.x(), c.y() + 12 }, { c.x(), c.y() - 6, c.x(), c.y() - 12 } };
    painter.drawLines(ticks, 4);
}
