#pragma once

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

// A top-level window with one entry on a shortcut, and the shortcut's key as
// the keyboard gives it: through the window system's key path, where the
// shortcut map looks at a key before any widget does. A test of what a job
// lets through presses it while the job runs and counts the entry's firings.
class ShortcutWindow
{
public:
    ShortcutWindow(Qt::Key key, Qt::KeyboardModifiers modifiers)
        : key(key)
        , modifiers(modifiers)
        , action(new QAction(&window))
        , fired(action, &QAction::triggered)
    {
        action->setShortcut(QKeySequence(QKeyCombination(modifiers, key)));
        window.addAction(action);
        window.resize(400, 300);
        window.show();
    }

    // Makes the window the active one, as a click on it does (again after a
    // dialog that took the focus).
    [[nodiscard]] bool Activate()
    {
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }

    void Press() { QTest::keyClick(window.windowHandle(), key, modifiers); }

    const Qt::Key key;
    const Qt::KeyboardModifiers modifiers;
    QWidget window;
    QAction* const action;
    QSignalSpy fired;
};
