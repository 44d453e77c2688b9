#include "formats/project/KXPJTranslator.h"

#include "project/Project.h"
#include "shapes/GroupShape.h"

#include <QBuffer>
#include <QByteArray>

Shape* KXPJTranslator::Import(const char* data, size_t size)
{
    if (!data || size == 0) return nullptr;
    QByteArray bytes = QByteArray::fromRawData(data, qsizetype(size));
    QBuffer device(&bytes);
    if (!device.open(QIODevice::ReadOnly)) return nullptr;
    Project temporary;
    temporary.ReadShapeList(&device, false);
    device.close();
    if (temporary.CountPageShapes() == 0) return nullptr;
    // Drawn under other mirror flags, the shapes come into the current orientation.
    temporary.AdaptMirrorToPreferences();
    auto* group = new GroupShape;
    while (Shape* shape = temporary.FirstShapeOfCurrentPage()) {
        temporary.RemoveShape(shape, false);
        group->AddChild(shape, false);
    }
    group->UpdateBounds(0);
    return group;
}
