/*
 * Attaches a text to a path shape and detaches it again. Each direction updates both ends of the
 * link, their flags and the current host, if there is one, before a shared notification refreshes
 * the geometry. The constructor saves the transform and applies the step at once, so text and path
 * must not be null.
 */
#include "undo/text/UndoApplyPathToText.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/text/TextShape.h"
#include "undo/UndoShapeHost.h"

#include <QCoreApplication>

UndoApplyPathToText::UndoApplyPathToText(TextShape* text, Shape* path)
    : text(text)
    , transform(text->Transform)
    , path(path)
{
    Redo();
}

QString UndoApplyPathToText::DisplayName() const
{
    return QCoreApplication::translate(
        "UndoApplyPathToText", "Apply Path to Text", "undo name for 'Apply Path to Text'");
}

void UndoApplyPathToText::Notify()
{
    path->InvalidateAll();
    text->GeometryChanged();
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
    sendLaserEvent(LE_SHAPES_EDITED);
}

void UndoApplyPathToText::Redo()
{
    // Uses the saved translation and not the text's present one, so every Redo gives the same
    // result.
    text->SetTransform(Matrix2(Point2(transform.dx, transform.dy)));
    text->SetLinkedShape(path);
    text->SetFlag(Shape::UsesShape, true);
    path->UsedBy = text;
    path->SetFlag(Shape::IsUsedBy, true);
    if (UndoShapeHost* project = UndoShapeHost::Current()) project->LinkShapes(text, path);
    Notify();
}

void UndoApplyPathToText::Undo()
{
    text->SetLinkedShape(nullptr);
    text->SetFlag(Shape::UsesShape, false);
    path->UsedBy = nullptr;
    path->SetFlag(Shape::IsUsedBy, false);
    if (UndoShapeHost* project = UndoShapeHost::Current()) project->UnlinkShape(text);
    // Restored before Notify, so the geometry is refreshed with the full transform.
    text->SetTransform(transform);
    Notify();
}
