#pragma once

#include <QList>
#include <QString>

class Shape;

// The seven alignments of the main window's Arrange menu.
enum class AlignCommand
{
    Left,
    Right,
    Top,
    Bottom,
    Centers,
    VerticalCenters,
    HorizontalCenters,
};

// What the assistant dialogs ask of the main window, which sits above this
// library and hands them an implementation. They change the project through
// the global history and the current project themselves; this is only the
// selection and the window's own commands they try out.
class AssistantHost
{
public:
    virtual ~AssistantHost() = default;

    // The design view's selection, in the order the shapes were selected.
    virtual QList<Shape*> SelectedShapes() const = 0;
    // Replaces the selection; no undo step.
    virtual void SetSelection(const QList<Shape*>& shapes) = 0;

    // The boolean command on the first two selected shapes: 0 the first
    // less the second, 1 their intersection, 2 their union. With a result it
    // replaces the shapes by it in one undo group and selects it; without
    // one it changes nothing and answers false.
    virtual bool BooleanOfSelection(int kind) = 0;
    // The align command on the selection: every shape to the last one, in
    // one undo group when anything is aligned.
    virtual void Align(AlignCommand command) = 0;

    // Switches the design view's tool (1 selects).
    virtual void SetToolMode(int mode) = 0;
    // Opens a topic of the online documentation.
    virtual void OpenDocumentation(const QString& topic) = 0;
};
