#pragma once

#include "core/Point2.h"
#include "core/Rect2.h"

#include <QString>

class Preferences;
class QAction;
class QWidget;
class UndoManager;

// What the main window's toolbars show of the selection and the history,
// computed apart from the widgets.

struct UndoRedoTexts
{
    QString undo;
    bool canUndo = false;
    QString redo;
    bool canRedo = false;
};

// "Undo <newest step>" and "Redo <next step>", or plain "Undo" / "Redo"
// when there is nothing to take back or to repeat; also without a history.
UndoRedoTexts UndoRedoActionTexts(const UndoManager* history);

// The selection's sizes and position as the numeric toolbar shows them.
struct SelectionReadout
{
    Point2 size {};
    Point2 scale { 100.0f, 100.0f };
    Point2 position {};
};

// The position is the anchor point of the bounds that the origin selector
// names (h, v), swapped under the mirror flags of the preferences so that it
// is the same corner on the machine, relative to the workpiece origin.
SelectionReadout SelectionReadoutOf(
    const Rect2& bounds, int h, int v, const Preferences* prefs, const Point2& originOffset);

// The tooltip of a job-panel button with its action's shortcut: the button's
// own tooltip, kept in its "baseToolTip" property the first time, followed
// by " (<shortcut>)" when the action has one.
void ApplyShortcutToolTip(QWidget* button, const QAction* action);
