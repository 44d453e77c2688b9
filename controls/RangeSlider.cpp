/*
 * Draws value ranges over a slider's groove and steers dragging and Ctrl+arrow keys towards their
 * boundaries. Both work on the one list given to setRanges; while it is empty, input and painting
 * are left to QSlider. pixelForValue and valueForPixel use the same groove and handle geometry, so
 * painting and snapping agree on where a boundary lies. The press and release handlers only keep
 * the flag that lets a mouse move snap.
 */
#include "controls/RangeSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

constexpr int SnapDistance = 5;

} // namespace

RangeSlider::RangeSlider(QWidget* parent)
    : QSlider(Qt::Horizontal, parent)
{
}

void RangeSlider::setRanges(const QList<Range>& ranges)
{
    m_ranges = ranges;
    update();
}

// With ranges (0,100) and (100,250), value 100 gives 0, because the first match wins on a shared
// boundary, and 300 gives 1. The last entry of the list is taken as the highest one, so the ranges
// have to come in ascending order. A value in a gap gives -1.
int RangeSlider::currentRange() const
{
    if (m_ranges.isEmpty()) return -1;
    const int v = value();
    if (v >= m_ranges.last().second) return static_cast<int>(m_ranges.size()) - 1;
    for (qsizetype i = 0; i < m_ranges.size(); ++i) {
        if (m_ranges[i].first <= v && v <= m_ranges[i].second) return static_cast<int>(i);
    }
    return -1;
}

QRect RangeSlider::grooveRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
}

int RangeSlider::halfHandle() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this).width() / 2;
}

// The centre of the handle travels from half a handle inside one end of the groove to half a
// handle inside the other. With the groove at 0, 210 wide, a half handle of 5 and a scale of 0 to
// 1000, value 250 lands on 5 + 250 * 200 / 1000 = 55.
int RangeSlider::pixelForValue(int v) const
{
    const QRect groove = grooveRect();
    const int h = halfHandle();
    const qint64 span = groove.width() - 2 * h;
    // An empty scale would divide by zero below, and a groove no wider than the handle leaves no
    // travel.
    if (maximum() == minimum() || span <= 0) return groove.left() + h;
    return groove.left() + h
        + static_cast<int>(qint64(v - minimum()) * span / (qint64(maximum()) - minimum()));
}

int RangeSlider::valueForPixel(int x) const
{
    const QRect groove = grooveRect();
    const int h = halfHandle();
    const qint64 span = groove.width() - 2 * h;
    if (span <= 0) return minimum();
    const qint64 v = minimum() + (qint64(maximum()) - minimum()) * (x - h - groove.left()) / span;
    // Pixels beyond the ends of the groove give the minimum or maximum.
    return static_cast<int>(std::clamp<qint64>(v, minimum(), maximum()));
}

void RangeSlider::keyPressEvent(QKeyEvent* event)
{
    const bool jump = !m_ranges.isEmpty() && (event->modifiers() & Qt::ControlModifier)
        && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right);
    if (!jump) {
        QSlider::keyPressEvent(event);
        return;
    }
    const int v = value();
    const bool forward = event->key() == Qt::Key_Right;
    bool found = false;
    int target = 0;
    // Looks for the nearest boundary strictly beyond the value, whatever the order of the list.
    // From 100 with ranges (0,100) and (100,250), Ctrl+Right goes to 250 and Ctrl+Left to 0.
    for (const Range& range : m_ranges) {
        for (int boundary : { range.first, range.second }) {
            if (forward && boundary > v && boundary <= maximum() && (!found || boundary < target)) {
                target = boundary;
                found = true;
            } else if (!forward && boundary < v && boundary >= minimum() && (!found || boundary > target)) {
                target = boundary;
                found = true;
            }
        }
    }
    // Accepted even when no boundary lies that way, so the key press does not travel on to the
    // parent widget.
    event->accept();
    if (!found) return;
    setValue(target);
    emit rangeBoundaryReached(target);
}

void RangeSlider::mousePressEvent(QMouseEvent* event)
{
    m_dragging = true;
    QSlider::mousePressEvent(event);
}

void RangeSlider::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    QSlider::mouseReleaseEvent(event);
}

void RangeSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging && !m_ranges.isEmpty()) {
        const int x = static_cast<int>(event->position().x());
        const int v = valueForPixel(x);
        const int p = pixelForValue(v);
        // One more than the snap distance, so that the strict comparison still takes a boundary
        // exactly 5 pixels away. Of two equally near boundaries the first found stays.
        int best = SnapDistance + 1;
        bool found = false;
        int boundaryValue = 0;
        for (const Range& range : m_ranges) {
            for (int boundary : { range.first, range.second }) {
                const int distance = std::abs(pixelForValue(boundary) - p);
                if (distance < best) {
                    best = distance;
                    boundaryValue = boundary;
                    found = true;
                }
            }
        }
        // On a snap the base class does not see the move, as it would set the value under the
        // cursor again.
        if (found && boundaryValue != v) {
            setValue(boundaryValue);
            return;
        }
    }
    QSlider::mouseMoveEvent(event);
}

void RangeSlider::paintEvent(QPaintEvent* event)
{
    QSlider::paintEvent(event);
    if (m_ranges.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRect groove = grooveRect();
    const QRect band = groove.adjusted(0, 1, 0, -1);
    // The bands are painted over the finished slider, half transparent, and the clip keeps them
    // inside the groove less one pixel at top and bottom.
    painter.setClipRect(band);
    for (qsizetype i = 0; i < m_ranges.size(); ++i) {
        QColor color = palette().color(i % 2 == 0 ? QPalette::Highlight : QPalette::AlternateBase);
        color.setAlpha(120);
        const int left = pixelForValue(m_ranges[i].first);
        const int right = pixelForValue(m_ranges[i].second);
        painter.fillRect(QRect(QPoint(left, band.top()), QPoint(right, band.bottom())), color);
    }
    // The dividing lines are taller than the band and would be cut off by its clip.
    painter.setClipping(false);
    QColor lineColor = palette().color(QPalette::WindowText);
    lineColor.setAlpha(160);
    painter.setPen(QPen(lineColor, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    for (qsizetype i = 0; i + 1 < m_ranges.size(); ++i) {
        const int x = pixelForValue(m_ranges[i].second);
        painter.drawLine(x, groove.top(), x, groove.bottom() + 1);
    }
}
