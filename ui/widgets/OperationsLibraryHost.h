#pragma once

#include <QList>

class CutSetting;
class QWidget;
class Shape;

// What the operations library dock needs of the main window, which
// implements it: the selected shapes, the operations list's selection and
// the operation editor.
class OperationsLibraryHost
{
public:
    virtual ~OperationsLibraryHost() = default;

    // The shapes selected in the design view; may be empty.
    virtual QList<Shape*> selectedShapes() const = 0;
    // The operation of the operations list's first selected row; null
    // without the list or without a selected row. The project owns it.
    virtual CutSetting* firstSelectedOperation() const = 0;
    // Runs the modal operation editor on operation (parented to parent);
    // true when the user accepted and the edited values were written into it.
    virtual bool editOperation(CutSetting* operation, QWidget* parent) = 0;
};
