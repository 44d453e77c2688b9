#pragma once

#include "undo/UndoNode.h"

#include <QList>
#include <QPair>

class Shape;

// Shapes added under a name the caller chooses, optionally selected, with
// the resource links of the paths and crop boundaries among them.
class UndoImportShape : public UndoNode
{
public:
    UndoImportShape(const QList<Shape*>& shapes, const QString& name, bool selectShapes);
    UndoImportShape(Shape* shape, const QString& name, bool selectShapes);
    ~UndoImportShape() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;
    void ForgetShapes(const QSet<const Shape*>& shapes) override;

    bool ownsShapes = false;
    bool selectShapes = false;
    QList<Shape*> shapes;
    QList<Shape*> previousSelection;
    QString name;
    // (user, used shape) for every used shape among the shapes, at any depth.
    QList<QPair<Shape*, Shape*>> links;
};
