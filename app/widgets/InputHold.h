#pragma once

#include <functional>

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
//
// A close held off a window is not lost: it is carried out once the last
// hold is over, and so is the end of the program (DeferEnd). As the last
// hold ends, the events that came meanwhile are read once more under it. Both run from
// the event loop the job was started from, after the job has returned: the
// job may still reach its shapes on its way out. Until then EndPending()
// tells the job not to go on to its next step or dialog; message boxes give
// their Escape answer without showing.
class InputHold
{
public:
    explicit InputHold(QWidget* own = nullptr);
    ~InputHold();
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

    // True while any hold lasts.
    static bool Active();

    // True from a deferred end, or a held close of a window that belongs to
    // no other (the main window, not a floating panel or a tool), until it
    // is carried out.
    static bool EndPending();

    // While a hold lasts, keeps end for when the last one is over (a later
    // call replaces it; the closes held meanwhile are then left to end) and
    // returns true. Without a hold it returns false: the caller ends at once.
    static bool DeferEnd(std::function<void()> end);
};
