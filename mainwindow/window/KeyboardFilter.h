#pragma once

class QEvent;
class QKeyEvent;
class QObject;
class QWidget;

// What the keyboard filter needs of the window that installs it on the
// whole application.
class KeyboardFilterHost
{
public:
    virtual ~KeyboardFilterHost() = default;

    // The main window: keys typed into another top-level window jog only
    // while that window shows a machine control panel.
    virtual const QWidget* JogWindow() const = 0;
    // A web tool or a tool window is open over the window: no keypad jogs.
    virtual bool ToolHoldsKeys() const = 0;
    // The operations list, which keeps its find keys; null while the form
    // is not built.
    virtual const QObject* FindKeyList() const = 0;
    // The list's G-code search: 0 find, 1 next, 2 previous.
    virtual void FindInGCode(int which) = 0;
};

// The keys that do not go to the window's own shortcuts: the edit keys of
// a focused text or number field, the operations list's find keys, and the
// numeric keypad, which jogs the machine (a step, or a held jog along one
// axis while continuous jogging is on).
class KeyboardFilter
{
public:
    explicit KeyboardFilter(KeyboardFilterHost& host)
        : host(host)
    {
    }

    // True when the event was used up; false lets it go on.
    bool Filter(QObject* watched, QEvent* event);

private:
    bool KeypadMayJog() const;
    bool HandleKeypad(const QKeyEvent* event);
    KeyboardFilterHost& host;
};
