/*
 * Previews the dragged box and builds the undo step from the same centre and size.
 */
#include "editor/shapetools/RectTool.h"

#include "undo/parametric/UndoCreateRect.h"

#include <QPainter>
#include <QPolygonF>

const char* RectTool::ToolName() const
{
    return "Rectangle";
}

void RectTool::PaintPreview(QPainter* painter, const QTransform& sceneToWidget)
{
    const QRectF r(box.centre.x - box.width / 2, box.centre.y - box.height / 2, box.width, box.height);
    // Mapped as a polygon, so that the corners stay right under a view transform that rotates.
    painter->drawPolygon(sceneToWidget.map(QPolygonF(r)));
}

UndoNode* RectTool::CreateUndoStep()
{
    return new UndoCreateRect(box.centre, box.Size(), CurrentLayer(), 0.0f);
}
