#pragma once

class QWidget;

// Keeps the user's hands off the program while a job on the GUI thread runs
// the event loop for its own progress (the dialog's repaint and Cancel). The
// job holds plain pointers to shapes, operations or pages: a shortcut, menu
// entry or click that ran meanwhile (Undo, Select All, a tool) could free
// them under it, and the job is not re-entrant either. Until its progress
// dialog shows, nothing else keeps input out.
//
// From its construction to its destruction a hold swallows the user's input
// (keys, shortcuts, mouse, wheel, touch, tablet, context menus, drag and drop
// and closes, which reach a window the same way whoever asks) meant for
// every window that showed when it began: the main window, its floating
// docks, an open dialog. Windows that show later, the job's progress dialog
// and the questions the job asks, take input as usual; so does the job's own
// dialog given here even when it already showed. Holds nest; input is back
// once the last one ends.
class InputHold
{
public:
    explicit InputHold(QWidget* own = nullptr);
    ~InputHold();
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

    // True while any hold lasts.
    static bool Active();
};
