#pragma once

#include <QByteArray>
#include <QList>

class QCheckBox;
class QDockWidget;
class QMainWindow;
class QToolButton;
namespace Ui {
class MainWindow;
}

// The widgets the window adds to its form that the layouts show, hide or
// enable.
struct LayoutWidgets
{
    // The drag-handle switches of the status bar: move, size, rotate, shear.
    QList<QCheckBox*> handleSwitches;
    // The tool buttons that fold the drawing tools: shape, draw, boolean,
    // corner.
    QList<QToolButton*> toolButtons;
    QToolButton* booleanButton = nullptr;
    // The "Move" dock and the operations library dock.
    QDockWidget* controlDock = nullptr;
    QDockWidget* operationsLibrary = nullptr;
};

// The window's edit and control layouts and the simple interface, over the
// form and the widgets the window added to it.
class WindowLayouts
{
public:
    WindowLayouts(QMainWindow& window, Ui::MainWindow& ui, const LayoutWidgets& widgets)
        : window(window)
        , ui(ui)
        , widgets(widgets)
    {
    }

    // The control layout: the status bar, the tool bars, the design page and
    // the operations library go; the "Move" dock, the job-control dock and
    // the G-code view come. The edit layout's docks and tool bars are kept
    // for its return.
    void ShowControlLayout();
    // The edit layout as it was when the control layout came.
    void ShowEditLayout();

    // The drawing tools and their buttons; the document's commands follow
    // the document.
    void EnableEditActions(bool enabled);

    // The simple interface hides the drag-handle switches (all of them on),
    // folds the boolean and alignment commands behind one command each and
    // hides the rarer commands. The machine's commands and the "Move" dock
    // are there only while the device may talk (allowComms).
    void ApplySimpleMode(bool simple, bool allowComms);

private:
    QMainWindow& window;
    Ui::MainWindow& ui;
    LayoutWidgets widgets;
    QByteArray editModeState;
};
