#pragma once

#include <QList>
#include <QPair>
#include <QSlider>

// A horizontal slider that knows value ranges along its scale: it paints them
// as tinted bands, snaps a dragged handle to a boundary within 5 pixels and
// jumps between boundaries with Ctrl+Left and Ctrl+Right. Without ranges it
// is a plain slider.
class RangeSlider : public QSlider
{
    Q_OBJECT

public:
    using Range = QPair<int, int>; // start and end, both inclusive

    explicit RangeSlider(QWidget* parent = nullptr);

    void setRanges(const QList<Range>& ranges);
    const QList<Range>& ranges() const { return m_ranges; }
    // The range holding the value; the last one at or beyond its end; -1 for none.
    int currentRange() const;

    // Pixel of a value along the groove, and the value under a pixel.
    int pixelForValue(int value) const;
    int valueForPixel(int x) const;

signals:
    void rangeBoundaryReached(int value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect grooveRect() const;
    int halfHandle() const;

    QList<Range> m_ranges;
    bool m_dragging = false;
};
