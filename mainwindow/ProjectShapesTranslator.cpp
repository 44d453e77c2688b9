/*
 * Reads the bytes into a throwaway Project and moves its page's shapes into a new group for the
 * caller; null means unreadable or empty input.
 */
#include "mainwindow/ProjectShapesTranslator.h"

#include "formats/registry/TranslatorRegistry.h"
#include "project/Project.h"
#include "shapes/GroupShape.h"

#include <QBuffer>

Shape* ProjectShapesTranslator::Import(const char* data, size_t size)
{
    // The bytes are not copied, so data must stay valid while the shapes are read.
    QByteArray bytes = QByteArray::fromRawData(data, qsizetype(size));
    QBuffer device(&bytes);
    if (!device.open(QIODevice::ReadOnly)) return nullptr;
    Project temporary;
    if (!temporary.ReadShapeList(&device, false) || temporary.CountPageShapes() == 0) return nullptr;
    // Drawn under other mirror flags, the shapes come into the current orientation.
    temporary.AdaptMirrorToPreferences();
    auto* group = new GroupShape;
    // Taking each shape off the page is what brings the loop to its end.
    while (Shape* shape = temporary.FirstShapeOfCurrentPage()) {
        temporary.RemoveShape(shape, false);
        group->AddChild(shape, false);
    }
    group->UpdateBounds(0);
    return group;
}

void InstallProjectShapesTranslator()
{
    // This instance only proves that "qnpj" is already served.
    if (Translator* existing = CreateTranslator(QStringLiteral("qnpj"), 1)) {
        delete existing;
        return;
    }
    SetTranslatorFactory(
        QStringLiteral("CNC"), [] { return static_cast<Translator*>(new ProjectShapesTranslator); });
}
