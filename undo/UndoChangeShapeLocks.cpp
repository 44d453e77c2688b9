#include "undo/UndoChangeShapeLocks.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/Shape.h"

#include <QCoreApplication>

namespace {
void sendChanged()
{
    sendLaserEvent(LE_SHAPES_CHANGED);
    sendLaserEvent(LE_PROJECT_MODIFIED);
}
} // namespace

UndoChangeShapeLocks::UndoChangeShapeLocks(const QList<Shape*>& given, bool lock)
    : lock(lock)
{
    for (Shape* shape : given) {
        if (shape->IsLocked() == lock) continue;
        shapes.append(shape);
        oldBits.append(char(shape->IsLocked() ? 1 : 0));
    }
    Redo();
}

QString UndoChangeShapeLocks::DisplayName() const
{
    return lock ? QCoreApplication::translate("UndoChangeShapeLocks", "Lock Shapes")
                : QCoreApplication::translate("UndoChangeShapeLocks", "Unlock Shapes");
}

void UndoChangeShapeLocks::Redo()
{
    for (Shape* shape : shapes)
        shape->SetFlag(Shape::Locked, lock);
    sendChanged();
}

void UndoChangeShapeLocks::Undo()
{
    for (qsizetype i = 0; i < shapes.size(); ++i)
        shapes.at(i)->SetFlag(Shape::Locked, oldBits.at(i) != 0);
    sendChanged();
}
