/*
 * Draws a flute cut as a picture with a shaded top view above a side view, with ramp labels and
 * dimensions. The constructor does all the measuring: it lays out the two views, builds the tool
 * path and its outlines in pixels, and computes one shading image for each view. render() then
 * paints those results onto the canvas and returns a copy. The steps depend on each other in that
 * order, since the paths need the layout and the shadings need the paths. Lengths in millimetres
 * become pixels through m_scale, except for depths in the side view, which use m_sideScale.
 */
#include "ui/preview/cncFluteDraw.h"

#include "app/Core_Theme.h"
#include "app/ThemeColorRole.h"
#include "app/UiStyle.h"
#include "cnc/CNCProjectSetup.h"
#include "cnc/Cut_Flute.h"
#include "cnc/ProjectOperationsBinding.h"
#include "cnc/RampProfile.h"
#include "core/AppContext.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>

#include <cmath>
#include <limits>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Colours of a theme role; a neutral stand-in while no theme is loaded.
QColor roleColor(int role)
{
    if (theApp.theme) return theApp.theme->color(role);
    switch (role) {
    case ImageTraceBackground:
        return QColor(250, 250, 250);
    case SuccessLine:
        return QColor(40, 140, 60);
    case BrandColorLow:
        return QColor(40, 70, 120);
    case BrandColorHigh:
        return QColor(220, 230, 245);
    case BrandColorBase:
        return QColor(90, 130, 190);
    case PreviewWorkpiece:
        return QColor(235, 220, 190);
    // The guide colour, GridMinor, also ends up here while no theme is loaded.
    default:
        return QColor(200, 200, 200);
    }
}

// The free function supplies the translation context cncFluteDraw, under which the texts of the
// drawing are looked up.
QString tr(const char* text)
{
    return QCoreApplication::translate("cncFluteDraw", text);
}

// Without a project the thickness of a default setup is used, so the picture can still be drawn.
float stockOfProject()
{
    if (const ProjectOperationsBinding* binding = ProjectOperationsBinding::Current())
        return binding->cncSetup.MaxDepth;
    return CNCProjectSetup().MaxDepth;
}

// Depth of a profile at x, held flat beyond its ends.
float profileDepthAt(const QList<DPoint2>& profile, double x)
{
    if (profile.isEmpty()) return 0.0f;
    // These two tests also protect the search below: with x strictly between the ends,
    // upper_bound() finds a point that is neither the first nor past the last, so the point before
    // it exists. The profile has to be sorted by x.
    if (x <= profile.first().x) return float(profile.first().y);
    if (x >= profile.last().x) return float(profile.last().y);
    const auto after = std::upper_bound(
        profile.cbegin(), profile.cend(), x, [](double v, const DPoint2& p) { return v < p.x; });
    const DPoint2& b = *after;
    const DPoint2& a = *(after - 1);
    const double span = b.x - a.x;
    if (span <= 0.0) return float(b.y);
    // Linear between the two neighbours: from (0, 0) to (10, 3), x = 5 gives 1.5.
    return float(a.y + (b.y - a.y) * (x - a.x) / span);
}

} // namespace

cncFluteDraw::cncFluteDraw(const cncToolDef& tool, float depth, float runLength, const RampSettings& entry,
    const RampSettings& exit, const QSize& size, double ratio, float margin, float markerRadius)
    : m_tool(tool)
    , m_depth(depth)
    , m_runLength(runLength)
    , m_entry(entry)
    , m_exit(exit)
    , m_size(size)
    , m_ratio(ratio > 0.0 ? ratio : 1.0)
    , m_margin(margin)
    , m_markerRadius(markerRadius)
{
    // Without a depth there is nothing to draw. The canvas stays null, and render() takes that as
    // the sign to return a null image.
    if (m_depth == 0.0f) return;

    m_background = roleColor(ImageTraceBackground);
    m_outline = roleColor(SuccessLine);
    m_dimension = roleColor(BrandColorLow);
    m_guide = roleColor(GridMinor).darker(200);

    // The canvas is sized in device pixels, and the ratio set below lets the painting code work in
    // logical ones. A size of 380 x 290 at ratio 2 gives 760 x 580 pixels.
    m_canvas = QImage(
        int(m_size.width() * m_ratio), int(m_size.height() * m_ratio), QImage::Format_ARGB32_Premultiplied);
    m_canvas.fill(m_background);
    m_canvas.setDevicePixelRatio(m_ratio);

    const UiStyle& style = theApp.uiStyle ? *theApp.uiStyle : UiStyle::global();
    // QFont accepts only pixel sizes above zero. The arrows are derived from the same size and so
    // grow with the text.
    const int pixelSize = std::max(1, int(style.baseFontSize()));
    m_font = QFont();
    m_font.setPixelSize(pixelSize);
    m_fontPixelSize = float(pixelSize);
    m_arrowWidth = 0.8f * m_fontPixelSize;
    m_arrowLength = 0.4f * m_fontPixelSize;

    const auto pen = [](const QColor& color, Qt::PenStyle penStyle) {
        QPen p(color, 2.0, penStyle);
        p.setCapStyle(Qt::RoundCap);
        p.setJoinStyle(Qt::RoundJoin);
        return p;
    };
    m_dimensionPen = pen(m_dimension, Qt::SolidLine);
    m_outlinePen = pen(m_outline, Qt::SolidLine);
    m_guidePen = pen(m_guide, Qt::DotLine);

    // Uses the font and the arrow length set above, and provides the rectangles that _buildPaths()
    // fits its scale to.
    _layout();
    _buildPaths();

    // Without a profile the shading images stay null, and fillShaded() then skips them.
    if (!m_profile.isEmpty()) {
        m_topShading = _buildWidthGradientImage();
        m_sideShading = _buildDepthGradientImage();
        // The images hold indices from 0 to 255, and one table turns them into colours for both
        // views.
        const QList<QRgb> table = colorTable();
        m_topShading.setColorTable(table);
        m_sideShading.setColorTable(table);
    }
}

bool cncFluteDraw::inchUnits() const
{
    return theApp.designUnits.type > 1;
}

float cncFluteDraw::fontHeight() const
{
    return float(QFontMetricsF(m_font).height());
}

// Splits the height below the header into two thirds for the top view and one third for the side
// view, each less a text line and a margin. With 240 px below the header, a text height of 15 and
// a margin of 10, the views get 135 and 55 px.
void cncFluteDraw::_layout()
{
    const QFontMetricsF metrics(m_font);
    const float fh = float(metrics.height());
    const bool inch = inchUnits();
    // The widest expected number reserves the column, so the views do not shift with the value
    // shown.
    const QString number = inch ? QStringLiteral("8.888") : QStringLiteral("88.88");
    const QString unit = inch ? QStringLiteral("in") : QStringLiteral("mm");
    m_labelColumnWidth
        = float(std::max(metrics.horizontalAdvance(number), metrics.horizontalAdvance(unit))) + 4.0f;
    m_headerHeight = m_arrowLength + 1.5f * fh;

    const float left = m_margin;
    const float width = float(m_size.width()) - 2.0f * m_margin;
    const float y0 = m_headerHeight + fh;
    const float a = float(m_size.height()) - m_headerHeight;
    m_topRect = QRectF(left, y0, width, 2.0f / 3.0f * a - fh - m_margin);
    m_sideRect = QRectF(left, y0 + 2.0f / 3.0f * a, width, a / 3.0f - fh - m_margin);
    // Both views give up room on the left for the height dimension and its text, and the same font
    // size on the right.
    for (QRectF* rect : { &m_topRect, &m_sideRect }) {
        rect->setLeft(rect->left() + m_fontPixelSize + m_labelColumnWidth);
        rect->setRight(rect->right() - m_fontPixelSize);
    }
}

// Turns the tool and the ramps into pixel positions and paths. An early return leaves the profile
// empty, and with it the shadings.
void cncFluteDraw::_buildPaths()
{
    const float D = m_tool.diameter;
    if (!(D > 0.0f) || m_topRect.width() <= 0.0 || m_topRect.height() <= 0.0) return;
    // The scale makes the tool's diameter take half the height of the top view. With 120 px and a
    // 6 mm tool that is 10 px per mm. A view 300 px wide then shows 30 mm, which leaves a run of
    // 24 mm after half a diameter at each end.
    const float s = float(m_topRect.height()) * 0.5f / D;
    m_scale = s;
    m_topBandHeight = 2.0f * s * D;
    const float L = float(m_topRect.width()) / s - D;
    m_runLength = L;

    m_profile.clear();
    BuildRampProfile(L, m_depth, m_entry, m_exit, m_profile);

    // D + L is the width of the view in millimetres, so g comes to twice the scale.
    const float g = 2.0f * float(m_topRect.width()) / (D + L);
    const float radiusAtDepth = m_tool.RadiusAtHeight(m_depth);
    // A tool without width at that depth still gets a finite section count.
    const float widthSteps
        = radiusAtDepth > 0.0f ? float(m_topRect.height()) / (2.0f * radiusAtDepth * g) : 1.0f;
    const float depthSteps = m_depth > 0.0f ? 2.0f * float(m_topRect.height()) / (g * m_depth) : 1.0f;
    Cut_Flute::GenerateFluteWidthPreview(m_tool, m_profile, m_widthPreview, g, widthSteps);
    Cut_Flute::GenerateFluteDepthPreview(m_tool, m_profile, m_depthPreview, g, depthSteps);

    m_cutWidth = std::max(2.0f * radiusAtDepth, 0.0f);
    m_depthExtent = std::max(m_depth, 0.0f);
    m_stockThickness = stockOfProject();
    // The side view keeps the scale of the top view while the depth fits. Otherwise only its
    // vertical scale shrinks: 6 mm at 10 px per mm needs 60 px, and a view of 45 px gives 7.5.
    m_sideScale = m_sideRect.height() >= m_depth * s || m_depthExtent <= 0.0f
        ? s
        : float(m_sideRect.height()) / m_depthExtent;

    if (m_profile.isEmpty() || m_depthPreview.isEmpty()) return;

    // The depth preview can begin before the profile, because the tool reaches past its own
    // centre. The start of the profile is moved right by that distance, which is why the previews
    // have to exist first.
    m_x0 = float(m_topRect.left() + (m_profile.first().x - m_depthPreview.first().x) * s);
    m_x3 = float(m_x0 + s * (m_profile.last().x - m_profile.first().x));
    const float E = m_x3 - m_x0;
    // A ramp given in percent takes its share of the whole run, one given as a length is cut off
    // at the whole run.
    const auto rampPixels = [&](const RampSettings& ramp) {
        return ramp.lengthType == 0 ? E * ramp.percent / 100.0f : std::min(s * ramp.length, E);
    };
    float H = rampPixels(m_entry);
    float I = rampPixels(m_exit);
    const bool entryPercent = m_entry.lengthType == 0;
    const bool exitPercent = m_exit.lengthType == 0;
    // Beside a ramp of fixed length, a percentage applies to what that ramp leaves over. With a
    // run of 200 px, an exit of 50 px and an entry of 60 percent, the entry gets 90 px and 60 px
    // stay flat.
    if (entryPercent && !exitPercent) H = (E - I) * m_entry.percent / 100.0f;
    if (exitPercent && !entryPercent) I = (E - H) * m_exit.percent / 100.0f;
    // Ramps that together exceed the run are shrunk in proportion and leave no flat part. Entry 80
    // and exit 40 percent of 200 px ask for 240 px and become about 133 and 67.
    if (H + I > E && H + I > 0.0f) {
        const float shrink = E / (H + I);
        H *= shrink;
        I *= shrink;
    }
    m_x1 = m_x0 + H;
    m_x2 = m_x3 - I;
    m_flatMiddle = (m_x1 + m_x2) / 2.0f;
    m_entryMiddle = m_x0 + H / 2.0f;
    m_exitMiddle = m_x3 - I / 2.0f;

    if (!m_widthPreview.isEmpty()) {
        // The preview gives one half of the outline. The path runs forward along it and back along
        // its mirror image, then closes.
        QPainterPath outline;
        outline.moveTo(m_widthPreview.first().x, m_widthPreview.first().y);
        for (const DPoint2& p : m_widthPreview)
            outline.lineTo(p.x, p.y);
        for (qsizetype i = m_widthPreview.size() - 1; i >= 0; --i)
            outline.lineTo(m_widthPreview[i].x, -m_widthPreview[i].y);
        outline.closeSubpath();
        // The scale applies to the points first and the shift after it, so x = 0 lands on m_x0 and
        // the centre line on the middle of the view.
        m_topOutline = QTransform().translate(m_x0, m_topRect.center().y()).scale(s, s).map(outline);
    }

    // The region runs along the surface at 0 and back along the cut's lower edge. Depth grows
    // downwards just as the painter's y does, so nothing has to be flipped.
    QPainterPath region;
    region.moveTo(m_depthPreview.first().x, 0.0);
    region.lineTo(m_depthPreview.last().x, 0.0);
    for (qsizetype i = m_depthPreview.size() - 1; i >= 0; --i)
        region.lineTo(m_depthPreview[i].x, m_depthPreview[i].y);
    region.closeSubpath();
    const QTransform side = QTransform().translate(m_x0, m_sideRect.top()).scale(s, m_sideScale);
    m_sideRegion = side.map(region);
    QPainterPath line;
    line.moveTo(m_profile.first().x, m_profile.first().y);
    for (const DPoint2& p : m_profile)
        line.lineTo(p.x, p.y);
    m_profileLine = side.map(line);

    const float U = m_depthExtent * m_sideScale;
    const float top = float(m_sideRect.top());
    m_entryArrow
        = QPointF(m_x0 + H / 2.0f, top + RampShapeValue(m_entry, 0.5f) * m_depthExtent * m_sideScale);
    // The arrow follows the steeper of two directions: the straight line across the ramp and the
    // curve's slope at its middle. With U and H both 30 px and a slope of 1.5 these are 45 and
    // about 56 degrees, and the arrow gets 56. The exit does the same with the sign reversed,
    // because it rises.
    m_entryAngle = float(std::max(std::atan(U / H), std::atan(RampShapeSlope(m_entry, 0.5f) * U / H)));
    m_flatArrow = QPointF(m_flatMiddle, top + U);
    m_exitArrow = QPointF(m_x3 - I / 2.0f, top + RampShapeValue(m_exit, 0.5f) * m_depthExtent * m_sideScale);
    m_exitAngle = -float(std::max(std::atan(U / I), std::atan(RampShapeSlope(m_exit, 0.5f) * U / I)));
}

QImage cncFluteDraw::render()
{
    if (m_canvas.isNull()) return QImage();
    QPainter painter(&m_canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setFont(m_font);
    const QColor workpiece = roleColor(PreviewWorkpiece);
    const float width = float(m_size.width());
    // The band reaches 10 px past both sides, so that its ends do not show in the picture.
    painter.fillRect(
        QRectF(-10.0, m_topRect.center().y() - m_topBandHeight / 2.0, width + 20.0, m_topBandHeight),
        workpiece);
    painter.fillRect(
        QRectF(-10.0, m_sideRect.top(), width + 20.0, m_stockThickness * m_sideScale), workpiece);
    // The guides come before the views, so that the shading and the outlines lie on top of them.
    _drawGuides(painter);
    // A cut below 0.01 mm in both width and depth shows only the workpiece and the guides.
    if (m_cutWidth >= 0.01f || m_depthExtent >= 0.01f) {
        _drawRampLabels(painter);
        _drawTopView(painter);
        _drawSideView(painter);
    }
    // Painting has to end before the canvas is copied. The copy shares nothing with this object,
    // so the caller may keep it longer.
    painter.end();
    return m_canvas.copy();
}

// The vertical lines mark the ends of the two ramps through both views. The horizontal ones mark
// the edges of the cut above, and the surface and full depth below.
void cncFluteDraw::_drawGuides(QPainter& painter) const
{
    painter.setPen(m_guidePen);
    const double height = m_size.height();
    const double width = m_size.width();
    for (float x : { m_x0, m_x1, m_x2, m_x3 })
        painter.drawLine(QPointF(x, 0.0), QPointF(x, height));
    const double cy = m_topRect.center().y();
    const double half = m_cutWidth * m_scale / 2.0;
    const double sideTop = m_sideRect.top();
    for (double y : { cy - half, cy + half, sideTop, sideTop + m_depthExtent * m_sideScale })
        painter.drawLine(QPointF(0.0, y), QPointF(width, y));
}

// Stretches the shading over the bounding box of the path. A box of 300 x 120 with an image of 600
// x 240 is scaled by 0.5 in both directions. The image has to be built from the same path's box,
// or the shading would not line up with the outline.
void cncFluteDraw::fillShaded(QPainter& painter, const QPainterPath& path, const QImage& shading) const
{
    if (shading.isNull() || path.isEmpty()) return;
    const QRectF box = path.boundingRect();
    QBrush brush(shading);
    brush.setTransform(QTransform()
                           .translate(box.left(), box.top())
                           .scale(box.width() / shading.width(), box.height() / shading.height()));
    painter.fillPath(path, brush);
}

void cncFluteDraw::_drawTopView(QPainter& painter) const
{
    QFont bold = m_font;
    bold.setBold(true);
    painter.setPen(m_dimensionPen);
    painter.setFont(bold);
    painter.drawText(QPointF(m_x0 + m_margin, m_topRect.top() - m_margin / 2.0), tr("Top View"));
    painter.setFont(m_font);

    fillShaded(painter, m_topOutline, m_topShading);
    const double cy = m_topRect.center().y();
    painter.setPen(m_outlinePen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(m_topOutline);
    painter.drawLine(QPointF(m_x0, cy), QPointF(m_x3, cy));

    painter.setPen(Qt::NoPen);
    painter.setBrush(m_outline);
    for (float x : { m_x0, m_x1, m_x2, m_x3 })
        painter.drawEllipse(QPointF(x, cy), m_markerRadius, m_markerRadius);
    const struct
    {
        float middle, length;
    } segments[]
        = { { m_entryMiddle, m_x1 - m_x0 }, { m_flatMiddle, m_x2 - m_x1 }, { m_exitMiddle, m_x3 - m_x2 } };
    // A part shorter than the arrow is wide gets no arrow, as it would cover the markers at both
    // ends.
    for (const auto& segment : segments)
        if (segment.length >= m_arrowWidth)
            painter.fillPath(_arrowPath(QPointF(segment.middle, cy), 0.0f, true, true), m_outline);
    painter.setBrush(Qt::NoBrush);

    // The dimension takes the value in millimetres for its text and the length in pixels for its
    // line.
    _drawHeightDimension(painter, m_cutWidth, float(cy), m_cutWidth * m_scale);
}

void cncFluteDraw::_drawSideView(QPainter& painter) const
{
    QFont bold = m_font;
    bold.setBold(true);
    painter.setPen(m_dimensionPen);
    painter.setFont(bold);
    painter.drawText(QPointF(m_x0 + m_margin, m_sideRect.top() - m_margin / 2.0), tr("Side View"));
    painter.setFont(m_font);

    // The shading is clipped to the stock, so a cut deeper than the material is not filled below
    // its underside. The clip is lifted before the outlines, which are drawn to their full depth.
    painter.save();
    painter.setClipRect(QRectF(0.0, m_sideRect.top(), m_size.width(), m_stockThickness * m_sideScale));
    fillShaded(painter, m_sideRegion, m_sideShading);
    painter.restore();

    painter.setPen(m_outlinePen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(m_sideRegion);
    painter.drawPath(m_profileLine);

    const float U = m_depthExtent * m_sideScale;
    const float top = float(m_sideRect.top());
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_outline);
    for (const QPointF& p :
        { QPointF(m_x0, top), QPointF(m_x1, top + U), QPointF(m_x2, top + U), QPointF(m_x3, top) })
        painter.drawEllipse(p, m_markerRadius, m_markerRadius);
    // On a ramp the sloped length decides whether the arrow fits, not its horizontal extent.
    if (std::hypot(m_x1 - m_x0, U) >= m_arrowWidth)
        painter.fillPath(_arrowPath(m_entryArrow, m_entryAngle, true, true), m_outline);
    if (m_x2 - m_x1 >= m_arrowWidth) painter.fillPath(_arrowPath(m_flatArrow, 0.0f, true, true), m_outline);
    if (std::hypot(m_x3 - m_x2, U) >= m_arrowWidth)
        painter.fillPath(_arrowPath(m_exitArrow, m_exitAngle, true, true), m_outline);
    painter.setBrush(Qt::NoBrush);

    _drawHeightDimension(painter, m_depthExtent, top + U / 2.0f, U);
}

// Returns three texts, for the entry, the flat part and the exit, and leaves a text empty where
// there is nothing to show. The positions must stay fixed, because _drawRampLabels() pairs them
// with the three spans. A 25 mm ramp reads 25.00 mm or 0.984 in.
QList<QString> cncFluteDraw::labelTexts() const
{
    const bool inch = inchUnits();
    const auto rampText = [inch](const RampSettings& ramp) {
        const bool distance = ramp.lengthType != 0;
        const float value = distance ? ramp.length : ramp.percent;
        if (!(value > 0.0f)) return QString();
        if (!distance) return QString::number(std::lround(value)) + QLatin1Char('%');
        return inch ? QString::number(value / 25.4, 'f', 3) + QStringLiteral(" in")
                    : QString::number(value, 'f', 2) + QStringLiteral(" mm");
    };
    const long flat = std::lround(100.0f - m_entry.percent - m_exit.percent);
    const bool anyPercent = m_entry.lengthType == 0 || m_exit.lengthType == 0;
    const QString flatText = flat != 0 && anyPercent ? QString::number(flat) + QLatin1Char('%') : QString();
    return { rampText(m_entry), flatText, rampText(m_exit) };
}

// The three lists are read by the same index, so they must be equally long. Empty texts are
// skipped, which means the result can be shorter.
QList<cncFluteDraw::Label> cncFluteDraw::placeLabels(
    const QList<QString>& texts, const QList<QPair<float, float>>& spans, const QList<float>& halfWidths)
{
    QList<Label> placed;
    for (qsizetype k = 0; k < texts.size(); ++k) {
        if (texts[k].isEmpty()) continue;
        const float a = spans[k].first;
        const float b = spans[k].second;
        const float t = halfWidths[k];
        float centre = (a + b) / 2.0f;
        const float low = a + t + 4.0f;
        const float high = b - t - 4.0f;
        if (low <= high) centre = std::clamp(centre, low, high);
        const float left = centre - t;
        const float right = centre + t;
        // An earlier label that would come closer than 4 px to the new one is moved to the left.
        // For spans 0 to 20 and 20 to 60 with half widths of 15, the centres start at 10 and 40.
        // The first label ends at 25 where the second begins, so its centre moves to 6 and it ends
        // at 21.
        for (Label& earlier : placed) {
            if (earlier.centre + earlier.half > left - 4.0f && earlier.centre - earlier.half < right + 4.0f
                && earlier.centre < centre) {
                earlier.centre = left - 4.0f - earlier.half;
                earlier.pushed = true;
            }
        }
        placed.append(Label { texts[k], centre, t, false });
    }
    return placed;
}

void cncFluteDraw::_drawRampLabels(QPainter& painter) const
{
    const QFontMetricsF metrics(m_font);
    const float fh = float(metrics.height());
    const QList<QString> texts = labelTexts();
    const QList<QPair<float, float>> spans { { m_x0, m_x1 }, { m_x1, m_x2 }, { m_x2, m_x3 } };
    QList<float> halves;
    for (const QString& text : texts)
        halves.append(float(metrics.horizontalAdvance(text)) / 2.0f);
    const float y = float(m_topRect.top()) - m_margin / 2.0f - fh;
    const float baseline = y - 0.6f * fh;
    painter.setPen(m_dimensionPen);
    for (const Label& label : placeLabels(texts, spans, halves)) {
        // A label that was moved aside gets a comma to separate it from its neighbour, and its
        // width is measured again with it.
        const QString text = label.pushed ? label.text + QLatin1Char(',') : label.text;
        const float width = float(metrics.horizontalAdvance(text));
        painter.drawText(QPointF(label.centre - width / 2.0f, baseline), text);
    }
    for (const auto& span : spans)
        _drawSpan(painter, span.first, span.second, y);
}

void cncFluteDraw::_drawSpan(QPainter& painter, float a, float b, float y) const
{
    painter.setPen(m_dimensionPen);
    // Both heads have to fit into the span. In a shorter one only the line is drawn.
    if (b - a >= 2.0f * m_arrowLength) {
        QPen thin(m_dimension, 1.5);
        thin.setCapStyle(Qt::RoundCap);
        thin.setJoinStyle(Qt::RoundJoin);
        painter.setPen(thin);
        painter.drawPath(_arrowPath(QPointF(a, y), float(Pi), false, false));
        painter.drawPath(_arrowPath(QPointF(b, y), 0.0f, false, false));
    }
    painter.drawLine(QPointF(a, y), QPointF(b, y));
}

void cncFluteDraw::_drawHeightDimension(QPainter& painter, float value, float centreY, float length) const
{
    const QFontMetricsF metrics(m_font);
    const float fh = float(metrics.height());
    const bool inch = inchUnits();
    // Values come in millimetres: 3.175 is shown as 3.17 or 3.18 in millimetres depending on
    // rounding, and as 0.125 in inches.
    const QString number = inch ? QString::number(value / 25.4, 'f', 3) : QString::number(value, 'f', 2);
    const QString unit = inch ? QStringLiteral("in") : QStringLiteral("mm");
    painter.setPen(m_dimensionPen);
    const float cx = m_margin + m_labelColumnWidth / 2.0f;
    painter.drawText(QPointF(cx - metrics.horizontalAdvance(number) / 2.0, centreY - fh / 8.0f), number);
    painter.drawText(QPointF(cx - metrics.horizontalAdvance(unit) / 2.0, centreY + fh / 2.0f), unit);
    const float x = m_margin + m_labelColumnWidth + m_fontPixelSize / 2.0f;
    const QPointF top(x, centreY - length / 2.0f);
    const QPointF bottom(x, centreY + length / 2.0f);
    if (length >= 2.0f * m_arrowLength) {
        QPen thin(m_dimension, 1.5);
        thin.setCapStyle(Qt::RoundCap);
        thin.setJoinStyle(Qt::RoundJoin);
        painter.setPen(thin);
        // The painter's y grows downwards, so -Pi / 2 points the head up and Pi / 2 points it
        // down.
        painter.drawPath(_arrowPath(top, float(-Pi / 2.0), false, false));
        painter.drawPath(_arrowPath(bottom, float(Pi / 2.0), false, false));
    }
    painter.drawLine(top, bottom);
}

// Builds a head whose tip lies at the point, or whose middle does when centred. h is the length of
// one slanted side and phi the half angle at the tip. For a length of 4, a width of 8 and angle 0,
// h is about 5.66 and phi 45 degrees, so the sides end at (-4, 4) and (-4, -4) from the tip.
QPainterPath cncFluteDraw::_arrowPath(const QPointF& point, float angle, bool centred, bool closed) const
{
    const double W = m_arrowWidth;
    const double L = m_arrowLength;
    const double h = std::sqrt(L * L + (W / 2.0) * (W / 2.0));
    const double phi = h > 0.0 ? std::asin((W / 2.0) / h) : 0.0;
    QPointF tip = point;
    if (centred) tip += QPointF(L / 2.0 * std::cos(angle), L / 2.0 * std::sin(angle));
    const QPointF first = tip + h * QPointF(std::cos(angle + Pi - phi), std::sin(angle + Pi - phi));
    const QPointF second = tip + h * QPointF(std::cos(angle + Pi + phi), std::sin(angle + Pi + phi));
    QPainterPath path(first);
    path.lineTo(tip);
    path.lineTo(second);
    if (closed) path.closeSubpath();
    return path;
}

// Chooses the x position and cutting depth of each image column: outside left, entry, flat, exit,
// outside right. Positions are in millimetres from the start of the profile and rise from left to
// right, which the search windows of both shadings rely on. Without a positive scale the plan is
// empty.
cncFluteDraw::SamplePlan cncFluteDraw::_planSamples(const QRectF& box) const
{
    SamplePlan plan;
    const float s = m_scale;
    const float k = m_sampleDensity;
    if (!(s > 0.0f)) return plan;
    const auto rampColumns = [k](float pixels, float millimetres) {
        const int columns = int(std::floor(pixels * k));
        // A ramp only a few pixels long still gets five columns, so that its shape is not lost.
        return std::max(columns, millimetres > 0.01f ? 5 : 1);
    };
    const float e = (m_x1 - m_x0) / s;
    const int t = rampColumns(m_x1 - m_x0, e);
    const float f = (m_x2 - m_x1) / s;
    const int F = std::max(int(std::floor((m_x2 - m_x1) * k)), 1);
    const float c = (m_x3 - m_x2) / s;
    const int u = rampColumns(m_x3 - m_x2, c);

    // Short ramps can be sampled more densely than the rest, and the window sizes need the densest
    // value. At 10 px per mm and 2 samples per pixel the base is 20 per mm. A ramp of 0.1 mm
    // covers 1 px, gets five columns and raises it to 50.
    float perMm = k * s;
    if (e > 0.01f) perMm = std::max(perMm, float(t) / e);
    if (c > 0.01f) perMm = std::max(perMm, float(u) / c);
    plan.samplesPerMm = perMm;

    const auto outside = [k](double pixels) {
        const int N = int(std::ceil(pixels * k));
        return N >= 2 ? N - 1 : 0;
    };
    const bool valid = box.isValid();
    const int n = valid ? outside(m_x0 - box.left()) : 0;
    const int B = valid ? outside(box.right() - m_x3) : 0;
    const int C = n + t + F + u + B;
    plan.xs.assign(size_t(C), 0.0f);
    plan.depths.assign(size_t(C), 0.0f);

    const float d = 1.0f / (s * k);
    // Columns outside the profile keep depth 0. The tool's centre does not go there, but its
    // radius can still cut there.
    for (int i = 0; i < n; ++i)
        plan.xs[size_t(i)] = float(i - n) * d;
    for (int i = 0; i < t + F + u; ++i) {
        float x;
        if (i < t)
            x = float(i) * e / float(t);
        else if (i < t + F)
            x = e + float(i - t) / float(F) * f;
        else
            x = e + f + float(i - t - F) / float(u) * c;
        plan.xs[size_t(n + i)] = x;
        plan.depths[size_t(n + i)] = profileDepthAt(m_profile, x);
    }
    for (int i = 0; i < B; ++i)
        plan.xs[size_t(n + t + F + u + i)] = e + f + c + float(i + 1) * d;
    return plan;
}

// Gives each pixel of the top view the depth cut at that spot: the deepest result among the tool
// positions within reach. The tool's depth table must have been built beforehand, as an empty one
// leaves the depth at 0 everywhere.
QImage cncFluteDraw::_buildWidthGradientImage() const
{
    const QRectF box = m_topOutline.boundingRect();
    const int rows = std::max(int(box.height() * 2.0), 1);
    const SamplePlan plan = _planSamples(box);
    const int columns = plan.columns();
    const float s = m_scale;
    // There are two rows to a pixel, so a row is 1 / (2 * s) mm high. The factor is squared
    // because distances are compared as squares.
    const float a = (1.0f / (s * 2.0f)) * (1.0f / (s * 2.0f));
    // Positions farther away than the tool's radius cannot reach the pixel. The extra one makes up
    // for rounding.
    const int window = int(std::ceil(m_tool.diameter / 2.0f * plan.samplesPerMm)) + 1;
    const std::vector<float>& table = m_tool.depthTable;
    const int T = int(table.size());
    const std::vector<float>& xs = plan.xs;
    const std::vector<float>& depths = plan.depths;
    const auto rule = [&](int j, int i) -> float {
        const int y = j - rows / 2;
        const float q = float(y * y) * a;
        // A row this far from the centre line is out of the tool's reach at any column.
        if (int(1000.0f * q) > T) return 0.0f;
        float best = 0.0f;
        const int last = std::min(columns - 1, i + window);
        for (int m = std::max(0, i - window); m <= last; ++m) {
            if (!(depths[size_t(m)] > 0.001f)) continue;
            const float dx = xs[size_t(i)] - xs[size_t(m)];
            // The table is indexed by the squared distance from the tool's axis, in thousandths of
            // a square millimetre. With dx = 1 mm and a row 1 mm off the centre line the index is
            // 2000. The entry is how far the cutter stands above its tip there, so it is taken off
            // the depth.
            const int n = int((dx * dx + q) * 1000.0f);
            if (n < 0 || n >= T) continue;
            best = std::max(best, depths[size_t(m)] - table[size_t(n)]);
        }
        return best;
    };
    const float scale
        = m_stockThickness > 0.0f ? 255.0f / m_stockThickness : std::numeric_limits<float>::infinity();
    return _buildGradientImage(columns, rows, scale, rule);
}

// Gives each pixel of the side view the half width of the cut at that place and depth, so wider
// places get a higher index.
QImage cncFluteDraw::_buildDepthGradientImage() const
{
    const QRectF box = m_sideRegion.boundingRect();
    const int rows = std::max(int(box.height() * 2.0), 1);
    const SamplePlan plan = _planSamples(box);
    const int columns = plan.columns();
    // Dividing by rows - 1 puts the last row at the full depth, and the lower limit of 1 avoids a
    // division by zero for a single row.
    const float z = m_depthExtent / float(std::max(1, rows - 1));
    const float radius = m_tool.diameter / 2.0f;
    const int window = int(std::ceil(radius * plan.samplesPerMm)) + 1;
    const std::vector<float>& xs = plan.xs;
    const std::vector<float>& depths = plan.depths;
    const cncToolDef& tool = m_tool;
    const auto rule = [&](int j, int i) -> float {
        const float h = float(j) * z;
        float best = 0.0f;
        const int last = std::min(columns - 1, i + window);
        for (int m = std::max(0, i - window); m <= last; ++m) {
            const float depth = depths[size_t(m)];
            // A position that cuts less deep than this row does not touch it.
            if (!(depth > 0.001f) || depth < h) continue;
            const float rho = tool.RadiusAtHeight(depth - h);
            const float delta = std::abs(xs[size_t(i)] - xs[size_t(m)]);
            if (rho < delta) continue;
            // Half the chord of the tool's circle at this height: a radius of 5 mm seen 3 mm off
            // its axis gives 4 mm.
            best = std::max(best, std::sqrt(rho * rho - delta * delta));
        }
        return best;
    };
    const float scale = radius > 0.0f ? 255.0f / radius : std::numeric_limits<float>::infinity();
    return _buildGradientImage(columns, rows, scale, rule);
}

QList<QRgb> cncFluteDraw::colorTable()
{
    const QColor hi = roleColor(BrandColorHigh);
    const QColor base = roleColor(BrandColorBase);
    const QColor lo = roleColor(BrandColorLow).darker(200);
    QList<QRgb> table;
    table.reserve(256);
    for (int i = 0; i < 256; ++i) {
        const float t = float(i) / 255.0f;
        const bool first = t < 0.5f;
        const QColor& from = first ? hi : base;
        const QColor& to = first ? base : lo;
        const float f = first ? 2.0f * t : 2.0f * (t - 0.5f);
        const auto mix = [f](int a, int b) { return a + int(float(b - a) * f); };
        table.append(qRgba(
            mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()), 255));
    }
    return table;
}
