/*
 * Draws a side view of a milling tool, tip down, into a QImage, with an optional grid, scale bar
 * and dimensions. render works out the layout first: the pixels per millimetre, the centre line,
 * and the heights where the cutting part starts and where the tip ends. The background, the tool
 * and the dimensions are then painted in that order from this shared state. The order also carries
 * data, since the background step chooses the grid cell that the dimensions use for their spacing.
 * Tool sizes stay in millimetres until they are multiplied by m_scale.
 */
#include "cnc/sim/cncToolDraw.h"

#include "app/Core_Theme.h"
#include "cnc/cncToolDef.h"
#include "core/AppContext.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Deg = Pi / 180.0;

// Falls back to a default theme, built on first use and kept, when the application has not set
// one.
const Core_Theme& Theme()
{
    if (theApp.theme) return *theApp.theme;
    static const Core_Theme builtIn;
    return builtIn;
}

// Works in screen coordinates, where y grows downwards: Dir(Pi / 2) points down. Angle is its
// inverse. The arc functions of Qt and OnCircle count the other way, so angles must be converted
// between the two groups.
QPointF Dir(double theta)
{
    return QPointF(std::cos(theta), std::sin(theta));
}

double Angle(QPointF v)
{
    return std::atan2(v.y(), v.x());
}

double Length(QPointF v)
{
    return std::hypot(v.x(), v.y());
}

// A point of a circle at a Qt angle (counter-clockwise on screen, degrees).
QPointF OnCircle(QPointF c, double r, double degrees)
{
    return QPointF(c.x() + r * std::cos(degrees * Deg), c.y() - r * std::sin(degrees * Deg));
}

QRectF CircleBox(QPointF c, double r)
{
    return QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r);
}

// Keeps hue, saturation and alpha and replaces only the lightness, clamped to 0..1.
QColor WithLightness(const QColor& c, double l)
{
    return QColor::fromHslF(c.hslHueF(), c.hslSaturationF(), std::clamp(l, 0.0, 1.0), c.alphaF());
}

// Tints by scaling the channels. Only the upper end is capped, so the factors must not be
// negative.
QColor Scaled(const QColor& c, double r, double g, double b)
{
    return QColor::fromRgbF(std::min(1.0f, float(c.redF() * r)), std::min(1.0f, float(c.greenF() * g)),
        std::min(1.0f, float(c.blueF() * b)), c.alphaF());
}

} // namespace

cncToolDraw::cncToolDraw()
{
    const Core_Theme& t = Theme();
    struct Style
    {
        int line;
        int width;
        int fill; // -1: none
    };
    // The rows are indexed by Element, so their order has to follow that enum. A line or fill of
    // -1 leaves the element's colour as it was initialised.
    const Style styles[ElementCount] = {
        { -1, 0, WorkspaceBackground },
        { GridMajor, 2, -1 },
        { GridMinor, 1, -1 },
        { WorkspaceForeground, 1, WorkspaceForeground },
        { BrandColorHigh, 2, BrandColorHigh },
        { WorkspaceForeground, 2, WorkspaceForeground },
        { HandleBezierFill, 3, HandleBezierFill },
        { DragConstrainXLine, 2, -1 },
        { DragConstrainYLine, 2, -1 },
        { GridMajor, 2, -1 },
    };
    for (int e = 0; e < ElementCount; ++e) {
        const Style& s = styles[e];
        if (s.line >= 0) m_lineColor[e] = t.color(s.line);
        m_lineWidth[e] = s.width;
        if (s.fill >= 0) {
            m_fillColor[e] = t.color(s.fill);
            m_brush[e] = QBrush(m_fillColor[e]);
        }
    }
    // Replaces the flat brushes set in the loop, and so has to come after it.
    m_brush[Shank] = _shadedBrush(m_fillColor[Shank]);
    m_brush[CuttingPart] = _shadedBrush(m_fillColor[CuttingPart]);
    m_font = QGuiApplication::font();
}

void cncToolDraw::setFontPixelSize(int pixels)
{
    if (pixels > 0) m_font.setPixelSize(pixels);
}

// Width and length are checked separately; a value of 0 or less keeps the current one.
void cncToolDraw::setArrowSize(QSize size)
{
    if (size.width() > 0) m_arrowWidth = size.width();
    if (size.height() > 0) m_arrowLength = size.height();
}

QPen cncToolDraw::_elementPen(Element e) const
{
    return QPen(m_lineColor[e], m_lineWidth[e]);
}

// Imitates the light on a cylinder with a gradient from left to right, darkest at the sides,
// slightly red on the left and blue on the right.
QBrush cncToolDraw::_shadedBrush(const QColor& colour)
{
    QColor c = colour;
    double L = c.lightnessF();
    // The stops are fractions of the lightness, so a dark colour would show no shading. It is
    // lifted first: 0.2 becomes 0.64, and black becomes 0.8.
    if (L < 0.5) {
        c = WithLightness(c, (1.0 - L) * 0.8);
        L = c.lightnessF();
    }
    // The coordinates are fractions of the shape being filled. Running from -0.2 to 1.2 puts the
    // darkest stops outside it, so the edges never reach full darkness.
    QLinearGradient g(-0.2, 0.0, 1.2, 0.0);
    g.setCoordinateMode(QGradient::ObjectMode);
    g.setInterpolationMode(QGradient::ColorInterpolation);
    g.setColorAt(0.0, Scaled(WithLightness(c, 0.2 * L), 1.15, 1.0, 1.0));
    g.setColorAt(0.25, WithLightness(c, 0.9 * L));
    g.setColorAt(0.5, c);
    g.setColorAt(0.75, Scaled(WithLightness(c, 0.6 * L), 1.0, 1.0, 1.2));
    g.setColorAt(1.0, Scaled(WithLightness(c, 0.1 * L), 1.0, 1.0, 1.35));
    return QBrush(g);
}

// Finds the power of ten, up to 1000, that brings v above 0.25, for rounding a grid step to a
// sensible decimal place: 0.5 gives 1, 0.04 gives 10 and 0.01 gives 100.
int cncToolDraw::_gridDecade(double v)
{
    if (v > 0.25) return 1;
    if (10.0 * v > 0.25) return 10;
    if (100.0 * v > 0.25) return 100;
    return 1000;
}

QString cncToolDraw::scaleLabel(double v, int k)
{
    const double q = 0.25;
    const double per = v / double(k);
    if (per > q)
        return QStringLiteral("%1 ").arg(v)
            + QCoreApplication::translate("QObject", "mm", "Unit of length measurement - millimeters");
    if (10.0 * per > q)
        return QStringLiteral("%1 ").arg(v * 1000.0)
            + QCoreApplication::translate("QObject", "\u03bcm", "Unit of length measurement - micrometers");
    if (100.0 * per > q)
        return QStringLiteral("%1 ").arg(v * 1000000.0)
            + QCoreApplication::translate("QObject", "nm", "Unit of length measurement - nanometers");
    return QStringLiteral("%1 ").arg(v)
        + QCoreApplication::translate("QObject", "mm", "Unit of length measurement - millimeters");
}

QString cncToolDraw::dimensionText(double mm) const
{
    // Sizes are held in millimetres and converted only for display: 3.175 mm on an inch tool reads
    // 0.125 in. Without a tool the text is metric.
    if (!m_tool || m_tool->metricTool)
        return QStringLiteral("%1 %2").arg(mm).arg(
            QCoreApplication::translate("QObject", "mm", "abbreviation for millimeters"));
    return QStringLiteral("%1 %2").arg(mm / 25.4).arg(
        QCoreApplication::translate("QObject", "in", "abbreviation for inches"));
}

QImage cncToolDraw::render(QSize size)
{
    m_size = size;
    // The record of what was drawn describes one call, so it is cleared before any early return.
    m_drawn.clear();
    m_scaleBarDrawn = false;
    m_scaleBarText.clear();
    const double w = size.width();
    const double h = size.height();
    // The rectangle holds left, top, right and bottom margins in its x, y, width and height.
    // Percentages become pixels here, 10 % of 400 giving 40, and the flag is cleared so that the
    // next render does not scale them again.
    if (percentMargins) {
        m_margins = QRectF(m_margins.x() * w / 100.0, m_margins.y() * h / 100.0,
            m_margins.width() * w / 100.0, m_margins.height() * h / 100.0);
        percentMargins = false;
    }
    const double left = m_margins.x(), top = m_margins.y(), right = m_margins.width(),
                 bottom = m_margins.height();
    m_rect = QRect(int(left), int(top), int(w - (right + left)), int(h - (bottom + top)));
    // Rebuilt on each call so that the shading follows the current fill colours.
    if (!flatFills) {
        m_brush[Shank] = _shadedBrush(m_fillColor[Shank]);
        m_brush[CuttingPart] = _shadedBrush(m_fillColor[CuttingPart]);
    }

    QImage image(size, QImage::Format_ARGB32);
    image.fill(m_fillColor[Background]);
    // Everything below reads m_tool, so without a tool the result is the plain background.
    if (!m_tool || size.isEmpty()) return image;

    const double L = m_tool->length;
    const double D = m_tool->diameter;
    if (shank && proportionalShank) {
        m_shankLength = L * m_shankProportion;
        shank = m_shankLength > 0.0;
    }
    const double S = m_shankLength;
    // The tool has to fit both ways, so the smaller scale wins. In a 300 x 400 area, a tool 6 wide
    // and 30 long with its shank allows 50 by width and 13.3 by height, and 13.3 is used. A zero
    // size drops its limit; if both are dropped the scale becomes 0.
    const double byHeight = (L + S) > 0.0 ? m_rect.height() / (L + S) : HUGE_VAL;
    const double byWidth = D > 0.0 ? m_rect.width() / D : HUGE_VAL;
    m_scale = std::min(byHeight, byWidth);
    if (!std::isfinite(m_scale)) m_scale = 0.0;

    m_cx = m_rect.left() + m_rect.width() / 2;
    m_cy = m_rect.top() + m_rect.height() / 2;
    // m_yf is the top of the cutting part and m_yt the tip, placed so that cutting part and shank
    // are centred together. With L = 20, S = 10, scale 10 and centre 200, they are 150 and 350,
    // and the shank's top is at 50.
    m_yf = m_cy - (L - S) / 2.0 * m_scale;
    m_yt = m_cy + (L + S) / 2.0 * m_scale;

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(m_font);
    // Has to run before _drawDimensions, which reads the m_gridCell and m_gridStep set here.
    _drawBackground(p);
    _drawTool(p);
    if (dimensions) _drawDimensions(p);
    return image;
}

void cncToolDraw::_drawBackground(QPainter& p)
{
    p.fillRect(QRect(QPoint(0, 0), m_size), _elementBrush(Background));
    if (!grid) return;

    m_gridStep = 0.0f;
    m_gridCell = 0;
    const double D = m_tool->diameter;
    const double L = m_tool->length;
    const double s = m_scale;
    if (D > 0.0 && L > 0.0 && s > 0.0) {
        // P is the largest number of cells tried, which makes m_gridCellsAcross act as a cell
        // width in pixels: a width of 300 and a value of 10 give 30 cells of 10 pixels.
        const int P = m_rect.width() / m_gridCellsAcross;
        if (P > 0) {
            const int c = _gridDecade(m_rect.width() / double(P) / s);
            // The step will be a multiple of 1 / q millimetres, so that it has a short decimal
            // form.
            const double q = double(m_gridSubdivision) * c;
            double v = 0.0;
            // Tries fewer and wider cells until one holds at least one multiple of 1 / q. Rounding
            // down can make the cell narrower than asked: at 12.5 pixels per mm a 10-pixel cell is
            // 0.8 mm, and with q = 2 the step becomes 0.5 mm. Reaching a single cell means there
            // is no usable grid.
            for (int g = P; g >= 1; --g) {
                v = std::floor(m_rect.width() / double(g) / s * q) / q;
                if (g == 1) {
                    m_gridStep = 0.0f;
                    break;
                }
                if (v > 0.0) {
                    m_gridStep = float(v);
                    break;
                }
            }
            m_gridCell = int(s * v);
        }
    }
    // Without a usable step, or with lines too close together, the axes and the border are left
    // out along with the grid. This test also prevents a division by a zero cell below.
    if (!(m_gridStep > 0.0f) || m_gridCell <= m_gridMinCell) return;

    const int W = m_size.width();
    const int H = m_size.height();
    const int cell = m_gridCell;
    auto gridPen = [&](int index) {
        // The centre lines have index 0 and count as major. An interval of 0 or less turns major
        // lines off and is tested first, since % by zero is undefined.
        const bool major = m_gridMajorInterval > 0 && index % m_gridMajorInterval == 0;
        return _elementPen(major ? MajorGrid : MinorGrid);
    };
    // Steps outwards from the centre line in both directions. Counting the cells of the full
    // width, not half, reaches both edges wherever the centre lies; lines beyond the image are
    // clipped.
    for (int m = 0; W / cell >= m; ++m) {
        p.setPen(gridPen(m));
        p.drawLine(QPointF(m_cx + m * cell, 0), QPointF(m_cx + m * cell, H));
        p.drawLine(QPointF(m_cx - m * cell, 0), QPointF(m_cx - m * cell, H));
    }
    // Counted from the tip, so the horizontal lines measure height above the tool's end.
    for (int i = 0; H / cell >= i; ++i) {
        p.setPen(gridPen(i));
        p.drawLine(QPointF(0, m_yt + i * cell), QPointF(W, m_yt + i * cell));
        p.drawLine(QPointF(0, m_yt - i * cell), QPointF(W, m_yt - i * cell));
    }
    // Drawn after the grid so that the axes cover the lines beneath them. They cross at the tip on
    // the centre line, marked by the small circle.
    p.setPen(_elementPen(YAxis));
    p.drawLine(QPointF(m_cx, 0), QPointF(m_cx, H));
    p.setPen(_elementPen(XAxis));
    p.drawLine(QPointF(0, m_yt), QPointF(W, m_yt));
    p.setBrush(Qt::NoBrush);
    const double r = 2.0 * m_lineWidth[MajorGrid];
    p.drawEllipse(QPointF(m_cx, m_yt), r, r);
    p.setPen(_elementPen(Border));
    p.drawRect(QRect(0, 0, W, H));
}

void cncToolDraw::_drawTool(QPainter& p)
{
    auto draw = [&](const QPainterPath& path, Element e) {
        p.setPen(outlines ? _elementPen(e) : QPen(Qt::transparent));
        p.setBrush(flatFills ? QBrush(m_fillColor[e]) : _elementBrush(e));
        p.drawPath(path);
    };
    // The cutting part is painted second, so its outline is the one seen along the shared edge.
    if (shank) draw(_shankPath(), Shank);
    draw(_cuttingPath(), CuttingPart);
}

QPainterPath cncToolDraw::_shankPath() const
{
    const double Rs = m_tool->diameter / 2.0 * m_scale;
    QPainterPath path;
    path.addRect(QRectF(QPointF(m_cx - Rs, m_yf - m_shankLength * m_scale), QPointF(m_cx + Rs, m_yf)));
    return path;
}

// Builds the outline in pixels from the upper left corner, down the left side, round the tip and
// up the right side. The arc angles are Qt's: degrees, counter-clockwise from the right, with 270
// at the bottom.
QPainterPath cncToolDraw::_cuttingPath() const
{
    const double s = m_scale;
    const double R = m_tool->diameter / 2.0 * s;
    const double r = m_tool->radius * s;
    const double a = m_tool->includedAngle;
    const double Tl = m_tool->tipLength * s;
    const double Td = m_tool->tipDiameter * s;
    const double cx = m_cx;
    const double yf = m_yf;
    const double yt = m_yt;
    auto X = [cx](double x) { return cx + x; };
    QPainterPath path;
    switch (m_tool->type) {
    case ToolKind_EndMill:
        path.moveTo(X(-R), yf);
        path.lineTo(X(-R), yt - r);
        if (r > 0.0) {
            path.arcTo(CircleBox(QPointF(X(-R + r), yt - r), r), 180.0, 90.0);
            path.lineTo(X(R - r), yt);
            path.arcTo(CircleBox(QPointF(X(R - r), yt - r), r), 270.0, 90.0);
        } else {
            path.lineTo(X(-R), yt);
            path.lineTo(X(R), yt);
        }
        path.lineTo(X(R), yf);
        path.closeSubpath();
        break;
    case ToolKind_BallMill:
        // The ball always uses half the diameter; the tool's radius field plays no part in this
        // shape.
        path.moveTo(X(-R), yf);
        path.lineTo(X(-R), yt - R);
        path.arcTo(CircleBox(QPointF(X(0), yt - R), R), 180.0, 180.0);
        path.lineTo(X(R), yf);
        path.closeSubpath();
        break;
    case ToolKind_VBit:
    case ToolKind_Scribe:
        // The slope follows from diameter and length alone. The included angle is not used for the
        // outline.
        path.moveTo(X(-R), yf);
        path.lineTo(X(0), yt);
        path.lineTo(X(R), yf);
        path.closeSubpath();
        break;
    case ToolKind_TaperedBallMill:
        if (r > 0.0) {
            const QPointF c(X(0), yt - r);
            path.moveTo(X(-R), yf);
            // The flank leaves the ball where it is tangent, half the included angle below the
            // horizontal. With 20 degrees the arc starts at 190 and sweeps 160 to 350, matching
            // the other flank.
            path.lineTo(OnCircle(c, r, 180.0 + a / 2.0));
            path.arcTo(CircleBox(c, r), 180.0 + a / 2.0, 180.0 - a);
            path.lineTo(X(R), yf);
            path.closeSubpath();
        } else {
            path.moveTo(X(-R), yf);
            path.lineTo(X(0), yt);
            path.lineTo(X(R), yf);
            path.closeSubpath();
        }
        break;
    case ToolKind_TaperedEndMill:
        path.moveTo(X(-R), yf);
        path.lineTo(X(-Td / 2.0), yt);
        // A tip diameter of 0 makes this a plain point, so the second corner is not added.
        if (Td > 0.0) path.lineTo(X(Td / 2.0), yt);
        path.lineTo(X(R), yf);
        path.closeSubpath();
        break;
    case ToolKind_Drill: {
        // The height of the drill point: at 90 degrees it equals the radius, at 118 degrees and a
        // radius of 3 mm it is 1.8 mm. The angle has to lie strictly between 0 and 180.
        const double cone = R / std::tan(a / 2.0 * Deg);
        path.moveTo(X(-R), yf);
        path.lineTo(X(-R), yt - cone);
        path.lineTo(X(0), yt);
        path.lineTo(X(R), yt - cone);
        path.lineTo(X(R), yf);
        path.closeSubpath();
        break;
    }
    case ToolKind_RoundOver: {
        // The height where the rounding begins. The arcs are centred on the outer edge at yu + r
        // and swept clockwise, so they cut into the body; the straight tip of length Tl follows
        // below.
        const double yu = yt - r - Tl;
        path.moveTo(X(-R), yf);
        path.lineTo(X(-R), yu);
        path.arcTo(CircleBox(QPointF(X(-R), yu + r), r), 90.0, -90.0);
        path.lineTo(X(-R + r), yt);
        path.lineTo(X(R - r), yt);
        path.lineTo(X(R - r), yu + r);
        path.arcTo(CircleBox(QPointF(X(R), yu + r), r), 180.0, -90.0);
        path.lineTo(X(R), yf);
        path.closeSubpath();
        break;
    }
    // An unknown kind gives an empty path, which draws nothing.
    default:
        break;
    }
    return path;
}

// One average character wider than the text, which leaves some air at the sides.
QRect cncToolDraw::_textBoxAt(QPointF point, const QString& text) const
{
    const QFontMetrics fm(m_font);
    const int w = fm.boundingRect(text).width() + fm.averageCharWidth();
    const int h = fm.height();
    return QRect(int(point.x()) - w / 2, int(point.y()) - h / 2, w, h);
}

// The length of the line through the box's centre at angle theta (radians) that lies inside the
// box: how much room a label takes from a line in that direction. A box 40 x 20 at 45 degrees
// gives 28.3.
double cncToolDraw::_extentAlong(const QRectF& box, double theta)
{
    const double w = box.width();
    const double h = box.height();
    const double a = std::fabs(theta) / Deg;
    auto is = [a](double v) { return std::fabs(a - v) < 1e-9; };
    // The axis directions are answered first because a tangent below would be near infinite there.
    if (is(90.0) || is(270.0)) return h;
    if (is(0.0) || is(180.0) || is(360.0)) return w;
    // How far from the middle the line crosses the upper edge. Within half the width it leaves
    // through top and bottom, otherwise through the sides.
    const double b = std::fabs(h / 2.0 * std::tan(Pi / 2.0 - theta));
    if (b < w / 2.0) return 2.0 * std::sqrt(h * h / 4.0 + b * b);
    const double d = std::fabs(w / 2.0 * std::tan(theta));
    if (d >= h / 2.0) return w;
    return 2.0 * std::sqrt(w * w / 4.0 + d * d);
}

void cncToolDraw::_drawArrowHead(
    QPainter& p, QPointF tip, double theta, const QPen& pen, const QBrush& brush) const
{
    // theta points from the tip back along the shaft, not the way the arrow points. d is the
    // length of a slanted side and phi half the opening angle.
    const double b = m_arrowWidth / 2;
    const double l = m_arrowLength;
    const double d = std::sqrt(l * l + b * b);
    const double phi = d > 0.0 ? std::asin(b / d) : 0.0;
    const QPointF pts[3] = { tip, tip + d * Dir(theta - phi), tip + d * Dir(theta + phi) };
    p.setPen(pen);
    p.setBrush(brush);
    p.drawPolygon(pts, 3);
}

void cncToolDraw::_drawLinearDimension(
    QPainter& p, const QString& text, const QPen& pen, const QBrush& brush, QPointF p1, QPointF p2)
{
    double theta = Angle(p2 - p1);
    double thetaBack = Angle(p1 - p2);
    const double f = Length(p2 - p1);
    QRectF box;
    double gap = 0.0;
    if (dimensionTexts) {
        const QPointF mid = (p1 + p2) / 2.0;
        box = _textBoxAt(QPointF(std::round(mid.x()), std::round(mid.y())), text);
        // The room the text takes along the line, plus 5 pixels of air.
        gap = _extentAlong(box, theta) + 5.0;
    }
    const double l = m_arrowLength;
    const double m = 2.0 * l;
    double o;
    // Arrows go between the points only if two arrow lengths and the text fit. With l = 10 and a
    // gap of 45, 100 pixels are enough, and each line runs from 10 to 27.5 pixels from its end.
    // Otherwise the directions are swapped and the arrows stand outside, pointing inwards.
    const bool inside = f > m + gap;
    if (inside) {
        o = (f - gap) / 2.0;
    } else {
        std::swap(theta, thetaBack);
        o = m;
    }
    p.setPen(pen);
    p.setBrush(brush);
    if (!dimensionTexts && inside) {
        p.drawLine(p1 + l * Dir(theta), p2 + l * Dir(thetaBack));
    } else {
        p.drawLine(p1 + l * Dir(theta), p1 + o * Dir(theta));
        p.drawLine(p2 + l * Dir(thetaBack), p2 + o * Dir(thetaBack));
    }
    if (dimensionTexts) {
        // If the text alone does not fit, it is moved sideways by its full extent, clear of the
        // line. Between gap and gap + m it stays in the middle and only the arrows go outside.
        if (!inside && f < gap) {
            const double side = theta - Pi / 2.0;
            box.translate(_extentAlong(box, side) * Dir(side));
        }
        p.drawText(box, Qt::AlignHCenter | Qt::AlignBottom, text);
    }
    QPen thin = pen;
    thin.setWidth(1);
    _drawArrowHead(p, p1, theta, thin, brush);
    _drawArrowHead(p, p2, thetaBack, thin, brush);
    const double t = std::min(m_gridCell, m_arrowWidth);
    // Taken from the points again, because theta may have been swapped. The end marks are at most
    // one grid cell long.
    const QPointF across = (t / 2.0) * Dir(Angle(p2 - p1) + Pi / 2.0);
    p.setPen(thin);
    p.drawLine(p1 - across, p1 + across);
    p.drawLine(p2 - across, p2 + across);
}

bool cncToolDraw::_drawRadiusDimension(QPainter& p, const QString& text, const QPen& pen, const QBrush& brush,
    QPointF c, double r, double a0, double a1)
{
    // Takes a0 and a1 in radians, counter-clockwise as Qt counts; drawArc wants sixteenths of a
    // degree. A negative span, as for the round-over bit, runs clockwise.
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double rho = m_scale * r;
    p.drawArc(CircleBox(c, rho), int(std::lround(a0 / Deg * 16.0)), int(std::lround((a1 - a0) / Deg * 16.0)));
    // An arrow needs a radius of more than twice its length. Below that a small cross marks the
    // centre instead, and the result true tells the caller so.
    if (rho > 2.0 * m_arrowLength) {
        // Converts the middle of the arc to screen angles, so that q is its midpoint and beta
        // leads from q back to the centre. For the corner from 180 to 270 degrees, beta is -45
        // degrees and q lies to the lower left.
        const double beta = Pi - ((a1 - a0) / 2.0 + a0);
        const QPointF q = c - rho * Dir(beta);
        QPen thin = pen;
        thin.setWidth(1);
        _drawArrowHead(p, q, beta, thin, brush);
        p.setPen(pen);
        p.drawLine(c, q);
        if (dimensionTexts) {
            QRectF box = _textBoxAt(c, text);
            const double g = _extentAlong(box, beta);
            // The text continues the leader beyond the centre, away from the arc. If it would
            // leave the image it is mirrored to the other side horizontally.
            box.moveCenter(c + (g / 2.0) * Dir(beta));
            if (box.left() < 0 || box.top() < 0 || box.right() > m_size.width()
                || box.bottom() > m_size.height())
                box.moveCenter(c + (g / 2.0) * Dir(Pi - beta));
            p.setPen(pen);
            p.drawText(box, Qt::AlignHCenter | Qt::AlignBottom, text);
        }
        return false;
    }
    const double half = m_gridCell / 3;
    p.drawLine(c - QPointF(half, 0), c + QPointF(half, 0));
    p.drawLine(c - QPointF(0, half), c + QPointF(0, half));
    return true;
}

void cncToolDraw::_drawAngleDimension(QPainter& p, const QString& text, const QPen& pen, const QBrush& brush,
    QPointF c, double a0, double a1, double legLength)
{
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double h = m_scale * legLength;
    // Angles count counter-clockwise here, hence the negated sine for a y axis that points down.
    auto leg = [&](double a, double len) { return c + len * QPointF(std::cos(a), -std::sin(a)); };
    p.drawLine(c, leg(a0, h));
    p.drawLine(c, leg(a1, h));
    const double arc = m_scale * legLength / 6.0;
    p.drawArc(CircleBox(c, arc), int(std::lround(a0 / Deg * 16.0)), int(std::lround((a1 - a0) / Deg * 16.0)));
    (void)brush;
    if (!dimensionTexts) return;
    const double x = m_scale * legLength / 3.0;
    // The text belongs between the legs, a third of the way along. At 60 degrees with legs of 300
    // pixels the chord there is 100 pixels; a wider label is left out, though legs and arc remain.
    const QPointF chord = leg(a1, x) - leg(a0, x);
    const double chi = Angle(chord);
    const double m = Length(chord);
    QRectF box = _textBoxAt(c, text);
    const double e = _extentAlong(box, chi);
    if (m > e) {
        const double k = (x + e / 2.0) / 1.5;
        // Moves from the apex at a right angle to the chord. For legs symmetric about the vertical
        // this is straight up, whether rounding makes chi Pi or -Pi.
        box.moveCenter(c + k * Dir(Pi / 2.0 - chi));
        p.drawText(box, Qt::AlignHCenter | Qt::AlignBottom, text);
    }
}

void cncToolDraw::_drawScaleBar(QPainter& p, int n)
{
    if (!scaleBar || !(m_gridStep > 0.0f) || m_gridCell <= m_gridMinCell) return;
    const int W = m_size.width();
    const int H = m_size.height();
    const int cell = m_gridCell;
    const QFontMetrics fm(m_font);
    auto boxWidth = [&](const QString& t) { return fm.boundingRect(t).width() + fm.averageCharWidth(); };
    QString label = scaleLabel(double(n) * m_gridStep, n - 1);
    // Lengthens the bar cell by cell until its label fits above it, giving up at the image's
    // width. The label is made again each time because its length value grows too.
    while (n * cell < boxWidth(label) && n * cell < W) {
        ++n;
        label = scaleLabel(double(n) * m_gridStep, n);
    }
    if (W < n * cell) return;
    // The last grid lines inside the image to the right and at the bottom, so the bar lies on the
    // grid. With W = 400, the centre at 200 and cells of 30, the right end is at 380.
    const double xr = m_cx + cell * int((W - m_cx) / cell);
    const double y = m_yt + cell * int((H - m_yt) / cell);
    const double xl = int(xr) - n * cell;
    p.setPen(_elementPen(Dimension));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(xl, y), QPointF(xr, y));
    p.drawLine(QPointF(xl, y), QPointF(xl, y - cell));
    p.drawLine(QPointF(xr, y), QPointF(xr, y - cell));
    p.drawText(QRectF(xl, y - 2 * cell - 5, n * cell, 2 * cell), Qt::AlignHCenter | Qt::AlignBottom, label);
    m_scaleBarDrawn = true;
    m_scaleBarText = label;
}

// How far below the ball's lowest point the extended flanks would meet. This equals r / sin(angle
// / 2) - r: a radius of 10 pixels at 60 degrees gives 10.
double cncToolDraw::_taperBallOffset(double pixels, double angle)
{
    return double(float(std::tan((180.0 - angle) / 2.0 * Deg) * pixels))
        * std::tan((180.0 - angle) / 4.0 * Deg);
}

void cncToolDraw::_drawDimensions(QPainter& p)
{
    const cncToolDef& t = *m_tool;
    const double s = m_scale;
    const double D = t.diameter;
    const double R = D / 2.0;
    const double r = t.radius;
    const double a = t.includedAngle;
    const double Tl = t.tipLength;
    const double Td = t.tipDiameter;
    const double c = m_gridCell;
    const double cx = m_cx;
    const double yf = m_yf;
    const double yt = m_yt;
    const int W = m_size.width();
    auto note = [&](int id, bool cross = false) { m_drawn.append({ id, cross }); };

    _drawScaleBar(p, 4);

    if (_shows(DimLength, length)) {
        const QString text = t.LengthText();
        const double B = _textBoxAt(QPointF(), text).width();
        double h = B / 2.0 + R * s + c;
        // Keeps the text inside the image with 5 pixels to spare: with W = 400 and a text of 60,
        // the line moves in to 165 and the text ends at 195.
        if (B / 2.0 + h >= W / 2.0) h = (W - B) / 2.0 - 5.0;
        _drawLinearDimension(
            p, text, _dimPen(DimLength), _dimBrush(DimLength), QPointF(cx + h, yf), QPointF(cx + h, yt));
        note(DimLength);
    }
    if (_shows(DimDiameter, diameter)) {
        double y = yt + c;
        if (t.type == ToolKind_RoundOver && r < D / 2.0) {
            // Leaves the row one cell below the tip free for the tip diameter, which is drawn
            // there.
            y = yt + 3.0 * c;
        } else if (t.type == ToolKind_TaperedBallMill && r > 0.0) {
            // Goes below the point where the flanks meet, so that it clears the legs of the
            // included angle. If that is too low, it moves above the shank instead.
            y = yt + c + _taperBallOffset(s * r, a);
            if (y - m_cy >= m_rect.height() - 2.0 * c - (yt - m_cy))
                y = yf - m_shankLength * s - m_font.pixelSize();
        } else if (t.type == ToolKind_TaperedEndMill && r > 0.0) {
            y += r * s / std::fabs(std::tan(a / 2.0 * Deg));
        }
        _drawLinearDimension(p, t.DiameterText(false), _dimPen(DimDiameter), _dimBrush(DimDiameter),
            QPointF(cx - R * s, y), QPointF(cx + R * s, y));
        note(DimDiameter);
    }

    // The legs open upwards, symmetric about the vertical, from the given apex.
    auto includedAngleDim = [&](QPointF apex, double leg) {
        if (!_shows(DimIncludedAngle, includedAngle)) return;
        _drawAngleDimension(p, QStringLiteral("%1\u00b0").arg(a), _dimPen(DimIncludedAngle),
            _dimBrush(DimIncludedAngle), apex, (90.0 - a / 2.0) * Deg, (90.0 + a / 2.0) * Deg, leg);
        note(DimIncludedAngle);
    };
    // The slanted length in millimetres from the point of the cone to the full diameter: a 10 mm
    // bit at 90 degrees gives 7.07. Callers halve it when the apex lies below the actual tip.
    const double fullLeg = std::sqrt(R * R + std::pow(R * std::tan((180.0 - a) / 2.0 * Deg), 2.0));

    switch (t.type) {
    case ToolKind_EndMill:
        if (r > 0.0 && _shows(DimCornerRadius, cornerRadius)) {
            const bool cross = _drawRadiusDimension(p, dimensionText(r), _dimPen(DimCornerRadius),
                _dimBrush(DimCornerRadius), QPointF(cx - (R - r) * s, yt - r * s), r, Pi, 3.0 * Pi / 2.0);
            note(DimCornerRadius, cross);
        }
        break;
    case ToolKind_RoundOver:
        if (r > 0.0 && _shows(DimRoundOverRadius, roundOverRadius)) {
            const bool cross = _drawRadiusDimension(p, dimensionText(r), _dimPen(DimRoundOverRadius),
                _dimBrush(DimRoundOverRadius), QPointF(cx - R * s, yt - Tl * s), r, Pi / 2.0, 0.0);
            note(DimRoundOverRadius, cross);
        }
        if (Tl > 0.0 && _shows(DimTipLength, tipLength)) {
            // The middle of the hollow under the right-hand rounding, between R - r and R from the
            // centre line.
            const double x = cx + (D - r) * s / 2.0;
            _drawLinearDimension(p, dimensionText(Tl), _dimPen(DimTipLength), _dimBrush(DimTipLength),
                QPointF(x, yt - Tl * s), QPointF(x, yt));
            note(DimTipLength);
        }
        // At r = D / 2 the flat tip has no width left, so there is nothing to measure.
        if (r > 0.0 && r < D / 2.0 && _shows(DimTipDiameter, tipDiameter)) {
            const double half = (D - 2.0 * r) * s / 2.0;
            _drawLinearDimension(p, dimensionText(D - 2.0 * r), _dimPen(DimTipDiameter),
                _dimBrush(DimTipDiameter), QPointF(cx - half, yt + c), QPointF(cx + half, yt + c));
            note(DimTipDiameter);
        }
        break;
    case ToolKind_VBit:
    case ToolKind_TaperedBallMill:
    case ToolKind_Drill:
    case ToolKind_Scribe: {
        if (t.type == ToolKind_TaperedBallMill && r > 0.0)
            includedAngleDim(QPointF(cx, yt + _taperBallOffset(s * r, a)), fullLeg / 2.0);
        else
            includedAngleDim(QPointF(cx, yt), fullLeg);
        if (r > 0.0 && _shows(DimTipRadius, tipRadius)) {
            // Half the span of the ball's arc about its lowest point. At 20 degrees this is 80, so
            // the arc runs from 190 to 350, the same as in _cuttingPath.
            const double b = (180.0 - a) / 2.0 * Deg;
            const bool cross = _drawRadiusDimension(p, dimensionText(r), _dimPen(DimTipRadius),
                _dimBrush(DimTipRadius), QPointF(cx, yt - r * s), r, 3.0 * Pi / 2.0 - b, 3.0 * Pi / 2.0 + b);
            note(DimTipRadius, cross);
        }
        break;
    }
    case ToolKind_TaperedEndMill:
        // With a flat tip the flanks meet below it: a tip of 2 mm at 90 degrees puts the apex 1 mm
        // lower.
        if (Td > 0.0)
            includedAngleDim(
                QPointF(cx, yt + Td / 2.0 * s / std::fabs(std::tan(a / 2.0 * Deg))), fullLeg / 2.0);
        else
            includedAngleDim(QPointF(cx, yt), fullLeg);
        if (_shows(DimTipDiameter, tipDiameter)) {
            _drawLinearDimension(p, dimensionText(Td), _dimPen(DimTipDiameter), _dimBrush(DimTipDiameter),
                QPointF(cx - Td * s / 2.0, yt), QPointF(cx + Td * s / 2.0, yt));
            note(DimTipDiameter);
        }
        break;
    // The ball mill ends up here: length and diameter already describe it fully.
    default:
        break;
    }
}
