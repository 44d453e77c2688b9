/*
 * Collects polygon sets as painter paths in millimetres and paints them through one transform
 * built from the widget's size, the framed rectangle, the zoom and the view centre. addPaths grows
 * the content box, which framed() falls back to while the bounds are empty. The wheel and drag
 * handlers map cursor positions back through the inverse of that transform, then change the centre
 * and clamp it. m_moved says whether m_center counts; until it is set the view follows the centre
 * of the frame.
 */
#include "ui/nesting/FullNestPreviewWidget.h"

#include "app/Core_Theme.h"
#include "app/Preferences.h"
#include "app/ThemeColorRole.h"
#include "core/AppContext.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double ZoomStep = 1.1764705882352942; // 1 / 0.85 a wheel notch
constexpr double MaximumZoom = 200.0;

QColor ThemeColor(int role, const QColor& fallback)
{
    return theApp.theme ? theApp.theme->color(role) : fallback;
}

// Qt's fuzzy comparison of points and sizes: relative, or absolute next to zero.
bool Same(double a, double b)
{
    if (a == 0.0 || b == 0.0) return std::abs(a - b) <= 1e-12;
    return qFuzzyCompare(a, b);
}

bool SameRect(const QRectF& a, const QRectF& b)
{
    return Same(a.x(), b.x()) && Same(a.y(), b.y()) && Same(a.width(), b.width())
        && Same(a.height(), b.height());
}

} // namespace

FullNestPreviewWidget::FullNestPreviewWidget(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void FullNestPreviewWidget::clear()
{
    m_items.clear();
    m_content = QRectF();
    update();
}

void FullNestPreviewWidget::addPaths(
    const FullNest::Contours& paths, int kind, double scale, const QPointF& offset)
{
    if (scale <= 0) return;
    QPainterPath path;
    // Odd-even filling leaves a hole empty whichever way its points run, since the outer ring and
    // its holes share one path.
    path.setFillRule(Qt::OddEvenFill);
    const auto at = [&](const FullNest::Point64& p) {
        return QPointF(double(p.x) / scale + offset.x(), double(p.y) / scale + offset.y());
    };
    const auto addRing = [&](const FullNest::Path64& ring) {
        if (ring.size() < 2) return;
        path.moveTo(at(ring.front()));
        for (std::size_t i = 1; i < ring.size(); ++i)
            path.lineTo(at(ring[i]));
        path.closeSubpath();
    };
    for (const FullNest::Contour& contour : paths) {
        addRing(contour.outer);
        for (const FullNest::Path64& hole : contour.holes)
            addRing(hole);
    }
    if (path.isEmpty()) return;
    const QRectF box = path.boundingRect();
    m_content = m_content.isNull() ? box : m_content.united(box);
    m_items.append({ path, kind });
    update();
}

void FullNestPreviewWidget::setBounds(const QRectF& rect)
{
    // The comparison must come before m_bounds is overwritten; its tolerance lets a rectangle
    // recomputed with rounding noise count as the same one.
    if (!SameRect(rect, m_bounds)) {
        m_zoom = 1.0;
        m_moved = false;
    }
    m_bounds = rect;
    update();
}

void FullNestPreviewWidget::setMirror(bool x, bool y)
{
    m_mirrorX = x;
    m_mirrorY = y;
    update();
}

QPointF FullNestPreviewWidget::viewCenter() const
{
    return m_moved ? m_center : framed().center();
}

// Maps the scene to widget pixels. QTransform applies the last call first, so a point is taken
// relative to the view centre, scaled and flipped, then moved to the widget's middle.
QTransform FullNestPreviewWidget::viewTransform() const
{
    const QRectF r = framed();
    double fit = 0;
    // Taking off 16 leaves a margin of 8 pixels on both sides: a 200 by 100 frame in a 416 by 316
    // widget gives min(2.0, 3.0) = 2 pixels per millimetre.
    if (r.width() > 0 && r.height() > 0)
        fit = std::min((width() - 16) / r.width(), (height() - 16) / r.height());
    // The lower limit keeps the scale positive for an empty frame or a widget under 16 pixels, so
    // that the matrix can still be inverted.
    const double s = std::max(fit, 0.0001) * m_zoom;
    const double sx = m_mirrorX ? -1.0 : 1.0;
    const double sy = m_mirrorY ? 1.0 : -1.0;
    const QPointF c = viewCenter();
    QTransform t;
    t.translate(width() / 2.0, height() / 2.0);
    t.scale(sx * s, sy * s);
    t.translate(-c.x(), -c.y());
    return t;
}

void FullNestPreviewWidget::clampCenter()
{
    const QRectF r = framed();
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp does
    // not allow.
    m_center.setX(std::clamp(m_center.x(), r.left(), std::max(r.left(), r.right())));
    m_center.setY(std::clamp(m_center.y(), r.top(), std::max(r.top(), r.bottom())));
}

void FullNestPreviewWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ThemeColor(WorkspaceBackground, Qt::white));
    const QRectF r = framed();
    if (m_items.isEmpty() || r.width() <= 0 || r.height() <= 0) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(viewTransform());
    for (const Item& item : std::as_const(m_items)) {
        int line = DrawLine, fill = SuccessFill;
        switch (item.kind) {
        case ContainerKind:
            line = SelectLine;
            fill = SelectFill;
            break;
        case LockedKind:
            line = WarningLine;
            fill = WarningFill;
            break;
        case PartKind:
            line = SelectIncLine;
            fill = SelectIncFill;
            break;
        default:
            break;
        }
        QPen pen(ThemeColor(line, Qt::black), 1.0);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.setBrush(ThemeColor(fill, QColor(200, 230, 200)));
        painter.drawPath(item.path);
    }
}

void FullNestPreviewWidget::wheelEvent(QWheelEvent* event)
{
    event->accept();
    const QRectF r = framed();
    if (r.width() <= 0 || r.height() <= 0) return;
    double steps = event->angleDelta().y() / 120.0;
    if (theApp.preferences && theApp.preferences->InvertMouseZoom) steps = -steps;
    const double z = std::clamp(m_zoom * std::pow(ZoomStep, steps), 1.0, MaximumZoom);
    if (z == m_zoom) return;
    const QPointF p = viewTransform().inverted().map(event->position());
    const QPointF c = viewCenter();
    // Keeps the scene point p under the cursor: going from zoom 1 to 2, a centre 10 mm away from p
    // ends up 5 mm away. Both p and c must be taken before m_zoom changes, and clampCenter may
    // still shift the view near the frame's edge.
    m_center = p + (c - p) * (m_zoom / z);
    m_zoom = z;
    m_moved = true;
    clampCenter();
    update();
}

void FullNestPreviewWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::MiddleButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    m_lastPosition = event->position().toPoint();
    setCursor(Qt::ClosedHandCursor);
}

void FullNestPreviewWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QTransform back = viewTransform().inverted();
    const QPointF a = back.map(QPointF(m_lastPosition));
    const QPointF b = back.map(event->position());
    // The picture follows the cursor, so the centre moves the opposite way. Mapping both positions
    // through one inverse makes the pan right at other zooms and mirrorings.
    m_center = viewCenter() - (b - a);
    m_moved = true;
    m_lastPosition = event->position().toPoint();
    clampCenter();
    update();
}

void FullNestPreviewWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging && (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton)) {
        m_dragging = false;
        unsetCursor();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void FullNestPreviewWidget::mouseDoubleClickEvent(QMouseEvent*)
{
    // Qt delivers the second press of a double click here and not to mousePressEvent, so no drag
    // starts. Clearing m_moved hands the centre back to framed().
    m_moved = false;
    m_zoom = 1.0;
    update();
}
