/*
 * Previews the ellipse that fits the dragged box and creates it from the same centre and size;
 * addEllipse takes radii, hence the halved width and height.
 */
#include "editor/shapetools/EllipseTool.h"

#include "undo/parametric/UndoCreateEllipse.h"

#include <QPainter>
#include <QPainterPath>

const char* EllipseTool::ToolName() const
{
    return "Ellipse";
}

void EllipseTool::PaintPreview(QPainter* painter, const QTransform& sceneToWidget)
{
    QPainterPath outline;
    outline.addEllipse(QPointF(box.centre.x, box.centre.y), box.width / 2, box.height / 2);
    painter->drawPath(sceneToWidget.map(outline));
}

UndoNode* EllipseTool::CreateUndoStep()
{
    return new UndoCreateEllipse(box.centre, box.Size(), CurrentLayer());
}
