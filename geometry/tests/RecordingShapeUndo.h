#pragma once

#include "shapes/Shape.h"
#include "shapes/ShapeCommandUndo.h"

#include <QStringList>

namespace geotest {

// Records the steps a shape command asks for. Added shapes would belong to
// the project; here the recorder owns them.
struct RecordingShapeUndo : ShapeCommandUndo
{
    ~RecordingShapeUndo() override
    {
        for (QList<Shape*>& l : added)
            qDeleteAll(l);
    }
    void BeginGroup(const QString& name) override { calls << "begin " + name; }
    void AddNewShapes(const QList<Shape*>& shapes, Shape*) override
    {
        calls << "add";
        added.append(shapes);
    }
    void DeleteShapes(const QList<Shape*>& shapes) override
    {
        calls << "delete";
        deleted.append(shapes);
    }
    void ChangeSelection(const QList<Shape*>& shapes) override
    {
        calls << "select";
        selection = shapes;
    }
    void EndGroup() override { calls << "end"; }

    QStringList calls;
    QList<QList<Shape*>> added;
    QList<Shape*> deleted, selection;
};

} // namespace geotest
