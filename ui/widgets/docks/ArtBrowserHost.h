#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

class Shape;

// What the art library dock needs of the main window, which implements it:
// the design selection it stores as graphics, the paste that puts a graphic
// into the design and the import filters of the design file formats.
class ArtBrowserHost
{
public:
    virtual ~ArtBrowserHost() = default;

    virtual QList<Shape*> artSelection() const = 0;
    // Shape-list XML pasted centred on the design view as one undo step.
    virtual void pasteArtGraphic(const QByteArray& shapeList) = 0;
    virtual QStringList artImportFilters() const = 0;
};
