#pragma once

#include "app/widgets/AspectQLabel.h"

#include <QPointF>

// An AspectQLabel that reports left double clicks on its picture in the
// picture's own pixel coordinates (the picture centred and uniformly scaled).
class InteractiveAspectQLabel : public AspectQLabel
{
    Q_OBJECT
public:
    using AspectQLabel::AspectQLabel;

signals:
    void imageDoubleClicked(QPointF pt);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
