#pragma once

#include <QPointF>
#include <QSizeF>

// The rectangle the design view treats as the page: the machine bed (device
// mode) or the project's stock (stock mode). Every change tells the main
// window to repaint (1029) or to fit the view to the new area (1030).
// GUI thread only; events are sent synchronously.
class WorkArea
{
public:
    // The longest side a machine's bed may be given (millimetres).
    static constexpr float MaxSide = 15000.0f;

    struct Size
    {
        float width = 0.0f;
        float height = 0.0f;
    };

    void SetDeviceSize(Size size);
    void SetStockSize(Size size);
    void SetDeviceOrigin(const QPointF& origin);
    void UseDeviceArea();
    void UseStockArea();

    // Whole millimetres, truncated towards zero, by which the last change of
    // the device origin moved the area; the design view scrolls by it.
    QPointF lastOriginShift() const { return lastOriginShift_; }

    QPointF viewOrigin;
    Size viewSize;
    bool useDeviceArea = false;
    Size deviceSize;
    Size stockSize;
    QPointF deviceOrigin;

private:
    QPointF lastOriginShift_;
};
