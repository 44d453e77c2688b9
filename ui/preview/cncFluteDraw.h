#pragma once

#include "cnc/RampSettings.h"
#include "cnc/cncToolDef.h"
#include "core/DPoint2.h"

#include <QColor>
#include <QFont>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QRgb>
#include <QSize>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <vector>

class QPainter;

// The picture of a flute: a straight groove cut by a tool down to a depth,
// entered and left through two ramps, seen from above (shaded by the depth
// of the cut) and from the side (shaded by the width of the groove). Build
// one per picture, render it and read back the run length it chose; the
// constructor computes the shading in bands on the global thread pool and
// waits for them. Lengths are millimetres, positions logical pixels.
class cncFluteDraw
{
public:
    cncFluteDraw(const cncToolDef& tool, float depth, float runLength, const RampSettings& entry,
        const RampSettings& exit, const QSize& size, double ratio, float margin, float markerRadius);
    cncFluteDraw(const cncFluteDraw&) = delete;
    cncFluteDraw& operator=(const cncFluteDraw&) = delete;

    // Null when the depth is 0.
    QImage render();
    // The run the layout fitted to the picture's width.
    float runLength() const { return m_runLength; }

    // What the picture is made of, for its tests.
    struct Positions
    {
        float start = 0, end = 0, entryEnd = 0, exitStart = 0;
    };
    Positions positions() const { return { m_x0, m_x3, m_x1, m_x2 }; }
    const QImage& topShading() const { return m_topShading; }
    const QImage& sideShading() const { return m_sideShading; }
    float stockThickness() const { return m_stockThickness; }
    float sideScale() const { return m_sideScale; }

    // A label above the top view: its centre and half width, and whether a
    // later label pushed it left (it is then drawn with a trailing ",").
    struct Label
    {
        QString text;
        float centre = 0;
        float half = 0;
        bool pushed = false;
    };
    // Places labels over their spans (a, b) left to right; an earlier label
    // that a later one would overlap moves left, 4 pixels clear of it.
    static QList<Label> placeLabels(
        const QList<QString>& texts, const QList<QPair<float, float>>& spans, const QList<float>& halfWidths);
    // The texts of the entry, flat and exit labels; empty where none shows.
    QList<QString> labelTexts() const;

    // One column per sample along the flute: position x (mm from the flute
    // start) and the profile depth there.
    struct SamplePlan
    {
        std::vector<float> xs;
        std::vector<float> depths;
        float samplesPerMm = 0;
        int columns() const { return int(xs.size()); }
    };
    SamplePlan _planSamples(const QRectF& box) const;
    // The shading of the top view (depth of cut, stock thickness 255) and of
    // the side view (half width of the groove, tool radius 255).
    QImage _buildWidthGradientImage() const;
    QImage _buildDepthGradientImage() const;
    // Fills a width x height indexed bitmap with rule(row, column) scaled
    // into 0..255, bands of 32 rows on the global pool. Interior columns are
    // computed every second column.
    template<typename Rule> static QImage _buildGradientImage(int width, int height, float scale, Rule rule);
    static QList<QRgb> colorTable();

private:
    void _layout();
    void _buildPaths();
    void _drawGuides(QPainter& painter) const;
    void _drawTopView(QPainter& painter) const;
    void _drawSideView(QPainter& painter) const;
    void _drawRampLabels(QPainter& painter) const;
    void _drawSpan(QPainter& painter, float a, float b, float y) const;
    void _drawHeightDimension(QPainter& painter, float value, float centreY, float length) const;
    QPainterPath _arrowPath(const QPointF& point, float angle, bool centred, bool closed) const;
    void fillShaded(QPainter& painter, const QPainterPath& path, const QImage& shading) const;
    bool inchUnits() const;
    float fontHeight() const;

    cncToolDef m_tool;
    float m_depth = 0;
    float m_runLength = 0;
    RampSettings m_entry;
    RampSettings m_exit;
    QSize m_size;
    double m_ratio = 1.0;
    float m_sampleDensity = 2.0f;
    float m_margin = 10.0f;
    float m_markerRadius = 4.0f;
    QFont m_font;
    float m_arrowWidth = 0, m_arrowLength = 0, m_labelColumnWidth = 0, m_fontPixelSize = 0,
          m_headerHeight = 0;
    QColor m_background, m_outline, m_dimension, m_guide;
    QPen m_dimensionPen, m_outlinePen, m_guidePen;
    QRectF m_topRect, m_sideRect;
    float m_scale = 0, m_sideScale = 0;
    float m_cutWidth = 0, m_depthExtent = 0, m_stockThickness = 0, m_topBandHeight = 0;
    QList<DPoint2> m_profile, m_widthPreview, m_depthPreview;
    float m_x0 = 0, m_x3 = 0, m_x1 = 0, m_x2 = 0, m_flatMiddle = 0, m_entryMiddle = 0, m_exitMiddle = 0;
    QImage m_canvas, m_topShading, m_sideShading;
    QPainterPath m_topOutline, m_sideRegion, m_profileLine;
    QPointF m_entryArrow, m_flatArrow, m_exitArrow;
    float m_entryAngle = 0, m_exitAngle = 0;
};

template<typename Rule>
QImage cncFluteDraw::_buildGradientImage(int width, int height, float scale, Rule rule)
{
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_Indexed8);
    image.setColorCount(256);
    image.fill(0);
    if (width <= 0 || height <= 0) return image;
    const auto index = [scale](float value) -> uchar {
        if (!(value > 0.0f)) return 0;
        return uchar(int(std::min(value * scale, 255.0f)));
    };
    const auto band = [&](int first, int last) {
        for (int j = first; j < last; ++j) {
            uchar* line = image.scanLine(j);
            const int head = std::min(10, width);
            for (int i = 0; i < head; ++i)
                line[i] = index(rule(j, i));
            // Neighbouring interior columns differ by less than a shade.
            for (int i = 10; i < width - 10; i += 2) {
                const uchar v = index(rule(j, i));
                line[i] = v;
                if (i + 1 < width - 10) line[i + 1] = v;
            }
            for (int i = std::max(width - 10, 10); i < width; ++i)
                line[i] = index(rule(j, i));
        }
    };
    // The bands write disjoint rows of one bitmap; everything else is read.
    QList<QFuture<void>> futures;
    for (int start = 0; start < height; start += 32)
        futures.append(
            QtConcurrent::run(QThreadPool::globalInstance(), band, start, std::min(start + 32, height)));
    for (QFuture<void>& future : futures)
        future.waitForFinished();
    return image;
}
