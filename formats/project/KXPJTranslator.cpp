#include "formats/project/KXPJTranslator.h"

#include "project/Project.h"
#include "project/XmlValues.h"
#include "shapes/GroupShape.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>

#include <utility>

Shape* KXPJTranslator::Import(const char* data, size_t size)
{
    if (!data || size == 0) return nullptr;
    QByteArray bytes = QByteArray::fromRawData(data, qsizetype(size));
    QBuffer device(&bytes);
    if (!device.open(QIODevice::ReadOnly)) return nullptr;
    Project temporary;
    // The reader's warnings (texts made smaller, values it could not use)
    // belong to this import, not to the open project's.
    const QStringList earlier = std::exchange(ProjectLoadWarnings, {});
    temporary.ReadShapeList(&device, false);
    const QStringList warnings = std::exchange(ProjectLoadWarnings, earlier);
    device.close();
    if (!warnings.isEmpty())
        ReportWarning(QCoreApplication::translate("KXPJTranslator", "Project file warnings:"),
            warnings.join(QLatin1Char('\n')));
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
