/*
 * Turns sizes, rotations, wheel deltas and colours into the numbers a 3-D model view needs, and
 * paints the workspace picture. The functions are free and keep no state between calls; the wheel
 * remainder lives with the caller. CameraMagnification and FitZoom share one convention, a
 * half-extent of radius / zoom along the shorter side, so a change to one has to be matched in the
 * other. PaintWorkspaceTexture takes its image size and line positions from LayOutWorkspaceGrid
 * and adds the colours, pens, axes and border.
 */
#include "ui/imports/Model3DViewMath.h"

#include "app/Core_Theme.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

constexpr float ArcballRadius = 0.8f;
// ShadeModelFragment divides by 0.4 below this value and by 0.6 above it, so those literals have
// to change along with it.
constexpr float ShadeCutoff = 0.4f;

// The light theme's workspace colours, for a texture painted without a theme.
QColor WorkspaceColour(const Core_Theme* theme, ThemeColorRole role)
{
    if (theme) return theme->color(role);
    switch (role) {
    case WorkspaceBackground:
        return QColor(0xBD, 0xC3, 0xC7);
    case GridMinor:
        return QColor(0x95, 0xA5, 0xA6, 0x88);
    case GridMajor:
        return QColor(0x7F, 0x8C, 0x8D, 0x88);
    case SelectLine:
        return QColor(0x34, 0x98, 0xDB, 0xC8);
    case DragConstrainXLine:
        return QColor(0xC0, 0x39, 0x2B, 0xC8);
    case DragConstrainYLine:
        return QColor(0x29, 0x80, 0xB9, 0xC8);
    default:
        return QColor(Qt::gray);
    }
}

// Bits 0, 1 and 2 of i pick the sign on X, Y and Z: i = 5 is the corner (+x, -y, +z).
std::array<QVector3D, 8> CentredCorners(const QVector3D& size)
{
    const QVector3D h = size * 0.5f;
    std::array<QVector3D, 8> corners;
    for (int i = 0; i < 8; ++i)
        corners[size_t(i)]
            = QVector3D(i & 1 ? h.x() : -h.x(), i & 2 ? h.y() : -h.y(), i & 4 ? h.z() : -h.z());
    return corners;
}

// The columns must already have unit length, which is why callers divide by the lengths first;
// normalising afterwards removes the rounding left over.
QQuaternion RotationFromColumns(const QVector3D& c0, const QVector3D& c1, const QVector3D& c2)
{
    return QQuaternion::fromAxes(c0, c1, c2).normalized();
}

} // namespace

int TakeWheelSteps(int delta, int& remainder)
{
    // A delta of 50 with no remainder gives one step and leaves 10; a further 30 then makes 40,
    // another full step. Negative deltas mirror this: -50 gives -1 and leaves -10.
    const int a = delta + remainder;
    const int n = a / 40; // C++ division truncates toward zero
    remainder = a - 40 * n;
    return n;
}

float WheelFactor(int steps)
{
    const double p = double(steps) / 3.0;
    return float(p >= 0.0 ? std::pow(1.1764705, p) : std::pow(0.85, -p));
}

QVector3D ArcballSpherePoint(const QPointF& position, const QSizeF& viewport)
{
    const double w = viewport.width() > 0.0 ? viewport.width() : 1.0;
    const double h = viewport.height() > 0.0 ? viewport.height() : 1.0;
    // Pixels map to -1..1, with Y flipped because pixel rows count downwards.
    const float x = float(2.0 * position.x() / w - 1.0);
    const float y = float(1.0 - 2.0 * position.y() / h);
    const float d = x * x + y * y;
    const float r2 = ArcballRadius * ArcballRadius;
    // With r2 = 0.64 the sphere is used up to d = 0.32 and the hyperbola beyond. Both give z =
    // 0.566 at that border, so a drag across it does not jump, and the root never sees a negative
    // number.
    const float z = d <= r2 * 0.5f ? std::sqrt(r2 - d) : (r2 * 0.5f) / std::sqrt(d);
    QVector3D v(x, y, z);
    const float len = v.length();
    if (std::fabs(len - 1.0f) > 1e-5f && len > 1e-5f) v /= len;
    return v;
}

QVector3D RotatedBoxExtents(const QVector3D& size, const QQuaternion& rotation)
{
    QVector3D lo, hi;
    bool first = true;
    for (const QVector3D& c : CentredCorners(size)) {
        const QVector3D p = rotation.rotatedVector(c);
        // The first corner seeds both bounds, so they do not depend on the zero vectors they start
        // as. A box of 10 x 20 x 30 turned 90 degrees about Z comes out as 20 x 10 x 30.
        if (first) {
            lo = hi = p;
            first = false;
            continue;
        }
        lo = QVector3D(std::min(lo.x(), p.x()), std::min(lo.y(), p.y()), std::min(lo.z(), p.z()));
        hi = QVector3D(std::max(hi.x(), p.x()), std::max(hi.y(), p.y()), std::max(hi.z(), p.z()));
    }
    return hi - lo;
}

float SceneRadius(float workspaceWidth, float workspaceHeight, float modelExtent)
{
    return std::max({ workspaceWidth, workspaceHeight, modelExtent }) * 0.5f * 1.3f;
}

OrthoMagnification CameraMagnification(int width, int height, float radius, float zoom)
{
    const float w = width > 0 ? float(width) : 1.0f;
    const float h = height > 0 ? float(height) : 1.0f;
    const float aspect = w / h;
    const float e = radius / zoom;
    // A widget of 800 x 400 with radius 100 and zoom 1 shows half-extents of 200 and 100, which
    // makes both magnifications 2. They stay equal for other shapes too, so the model is not
    // stretched.
    const float halfWidth = aspect > 1.0f ? aspect * e : e;
    const float halfHeight = aspect > 1.0f ? e : e / aspect;
    OrthoMagnification m;
    m.horizontal = halfWidth > 0.0f ? w / (2.0f * halfWidth) : 1.0f;
    m.vertical = halfHeight > 0.0f ? h / (2.0f * halfHeight) : 1.0f;
    return m;
}

float FitZoom(float x, float y, int width, int height, float radius)
{
    const float w = width > 0 ? float(width) : 1.0f;
    const float h = height > 0 ? float(height) : 1.0f;
    const float a = w / h;
    // u is the half-extent the shorter side must show for both x and y to fit. A 200 x 100 model
    // in an 800 x 400 view gives max(200 / 4, 100 / 2) = 50, and with radius 100 the zoom becomes
    // 100 / 65 = 1.54.
    const float u = a >= 1.0f ? std::max(x / (2.0f * a), y / 2.0f) : std::max(x / 2.0f, a * y / 2.0f);
    const float zoom = u > 0.001f ? radius / (1.3f * u) : 1.0f;
    return std::clamp(zoom, ViewportMinZoom, ViewportMaxZoom);
}

float ClipFar(float radius, float planeOffset)
{
    // The first term is the distance from the camera to the plane, the second a lower limit. For
    // radius 100, an offset of -50 gives 400 and one of -300 gives 500.
    return std::max(2.0f * radius - planeOffset, 4.0f * radius);
}

void RotationAndScaleFromMatrix(const QMatrix4x4& m, ColumnRule rule, QQuaternion& rotation, QVector3D& scale)
{
    // Each column is a turned axis multiplied by its scale, so its length is the scale and the
    // column divided by it is the axis.
    const QVector3D c0 = m.column(0).toVector3D();
    const QVector3D c1 = m.column(1).toVector3D();
    const QVector3D c2 = m.column(2).toVector3D();
    const QVector3D lengths(c0.length(), c1.length(), c2.length());
    rotation = QQuaternion();
    if (rule == ColumnRule::FromModel) {
        const float mean = (lengths.x() + lengths.y() + lengths.z()) / 3.0f;
        // One column of zero length is enough to leave the rotation at identity, since dividing by
        // it would be undefined.
        const bool usable = mean > 0.001f && lengths.x() > 0.0f && lengths.y() > 0.0f && lengths.z() > 0.0f;
        scale = mean < 0.001f ? QVector3D(1, 1, 1) : lengths;
        if (usable) rotation = RotationFromColumns(c0 / lengths.x(), c1 / lengths.y(), c2 / lengths.z());
        return;
    }
    scale = lengths;
    if (lengths.x() > 0.0f && lengths.y() > 0.0f && lengths.z() > 0.0f)
        rotation = RotationFromColumns(c0 / lengths.x(), c1 / lengths.y(), c2 / lengths.z());
}

ModelColors DeriveModelColors(const QColor& colour)
{
    const QColor c = colour.toRgb();
    // Red and blue are raised by a quarter and capped at 1; the warm tone then loses blue and the
    // cool tone loses red. Lightness is fixed for all three results, so only the hue and
    // saturation of the input carry over.
    const float r = std::min(1.0f, 1.25f * c.redF());
    const float g = c.greenF();
    const float b = std::min(1.0f, 1.25f * c.blueF());
    const QColor warm0 = QColor::fromRgbF(r, g, std::max(0.0f, b - 0.5f));
    const QColor cool0 = QColor::fromRgbF(std::max(0.0f, r - 0.5f), g, b);
    ModelColors out;
    out.warm = QColor::fromHslF(warm0.hslHueF(), 0.75f * warm0.hslSaturationF(), 0.66f).toRgb();
    out.cool = QColor::fromHslF(cool0.hslHueF(), cool0.hslSaturationF(), 0.15f).toRgb();
    out.base = QColor::fromHslF(c.hslHueF(), c.hslSaturationF(), 0.5f).toRgb();
    return out;
}

QColor ShadeModelFragment(float n, const ModelColors& colours)
{
    const QColor base = colours.base.toRgb();
    if (base == colours.warm.toRgb() && base == colours.cool.toRgb()) return base;
    n = std::clamp(n, 0.0f, 1.0f);
    const bool toWarm = n > ShadeCutoff;
    const QColor target = (toWarm ? colours.warm : colours.cool).toRgb();
    const float t
        = toWarm ? std::clamp((n - ShadeCutoff) / 0.6f, 0.0f, 1.0f) : std::clamp(n / 0.4f, 0.0f, 1.0f);
    // e is the share of the target colour: 0 at the cutoff, where both branches meet in the base
    // colour, and 1 at n = 0 (cool) and n = 1 (warm). The power curve keeps those ends and bends
    // the middle, so n = 0.7 gives t = 0.5 but a share of only 0.31.
    float e = toWarm ? t : 1.0f - t;
    if (t > 0.0f) e = (std::pow(5.0f, e) - 1.0f) / 4.0f;
    const auto mix = [e](float from, float to) { return std::clamp(from + (to - from) * e, 0.0f, 1.0f); };
    return QColor::fromRgbF(mix(base.redF(), target.redF()), mix(base.greenF(), target.greenF()),
        mix(base.blueF(), target.blueF()));
}

WorkspaceGrid LayOutWorkspaceGrid(
    float width, float height, int textureSize, float gridSpacing, int majorInterval)
{
    WorkspaceGrid grid;
    // The negated comparisons also turn away NaN. The grid returned then has an empty image size,
    // which PaintWorkspaceTexture answers with a null image.
    if (!(width > 0.0f) || !(height > 0.0f) || textureSize <= 0) return grid;
    const int n = textureSize;
    // The longer side gets all the pixels: 400 x 300 at 1024 becomes 1024 x 768.
    grid.imageSize = width >= height ? QSize(n, int(height / width * float(n)))
                                     : QSize(int(width / height * float(n)), n);
    if (!(gridSpacing > 0.0f)) return grid;
    const float k = float(n) / std::max(width, height);
    const float step = gridSpacing * k;
    const int cx = grid.imageSize.width() / 2;
    const int cy = grid.imageSize.height() / 2;
    const auto isMajor = [majorInterval](int i) { return majorInterval > 0 && i % majorInterval == 0; };
    // Counting starts at 1 because the centre line is painted separately as an axis. With width
    // 400, spacing 50 and 1024 pixels a step is 128 pixels; i = 4 reaches the edges and i = 5
    // falls outside the image, where it paints nothing.
    for (int i = 1; width * 0.5f / gridSpacing + 1.0f >= float(i); ++i) {
        const float d = float(i) * step;
        grid.vertical << WorkspaceGridLine { int(std::floor(float(cx) + d)), isMajor(i) }
                      << WorkspaceGridLine { int(std::floor(float(cx) - d)), isMajor(i) };
    }
    for (int i = 1; height * 0.5f / gridSpacing + 1.0f >= float(i); ++i) {
        const float d = float(i) * step;
        grid.horizontal << WorkspaceGridLine { int(std::floor(float(cy) + d)), isMajor(i) }
                        << WorkspaceGridLine { int(std::floor(float(cy) - d)), isMajor(i) };
    }
    return grid;
}

QImage PaintWorkspaceTexture(float width, float height, int textureSize, float gridSpacing, int majorInterval,
    bool gridVisible, const Core_Theme* theme)
{
    const WorkspaceGrid grid = LayOutWorkspaceGrid(width, height, textureSize, gridSpacing, majorInterval);
    if (grid.imageSize.isEmpty()) return {};
    QImage image(grid.imageSize, QImage::Format_RGBA8888);
    image.fill(WorkspaceColour(theme, WorkspaceBackground));
    const int w = image.width();
    const int h = image.height();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (gridVisible) {
        const QPen minor(WorkspaceColour(theme, GridMinor), 1, Qt::SolidLine);
        const QPen major(WorkspaceColour(theme, GridMajor), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        for (const WorkspaceGridLine& line : grid.vertical) {
            painter.setPen(line.major ? major : minor);
            painter.drawLine(QPointF(line.position, 0), QPointF(line.position, h));
        }
        for (const WorkspaceGridLine& line : grid.horizontal) {
            painter.setPen(line.major ? major : minor);
            painter.drawLine(QPointF(0, line.position), QPointF(w, line.position));
        }
        // The axes come after the grid, and the border after both, so that grid lines do not cover
        // them.
        painter.setPen(QPen(WorkspaceColour(theme, DragConstrainYLine), 3));
        painter.drawLine(QPointF(w / 2, 0), QPointF(w / 2, h));
        painter.setPen(QPen(WorkspaceColour(theme, DragConstrainXLine), 3));
        painter.drawLine(QPointF(0, h / 2), QPointF(w, h / 2));
    }
    constexpr int border = 4;
    painter.setPen(QPen(WorkspaceColour(theme, SelectLine), border));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(border / 2, border / 2, w - border / 2, h - border / 2));
    painter.end();
    return image;
}
