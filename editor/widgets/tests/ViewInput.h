#pragma once

// Pointer and key input for the design view as the window system delivers
// it: spontaneous events whose modifiers become the application's keyboard
// state, which the tools read for themselves. The held modifiers are part of
// the script: Hold presses and releases the modifier keys on the way, and
// every pointer event carries them.
#include "editor/widgets/EditWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSpontaneKeyEvent>

class ViewInput
{
public:
    explicit ViewInput(EditWindow* view)
        : view(view)
    {
    }

    // The widget position of a scene point, unrounded.
    QPointF At(const Point2& scene) const { return view->MapFromScene(scene); }

    void Press(const Point2& scene)
    {
        Mouse(QEvent::MouseButtonPress, scene, Qt::LeftButton, Qt::LeftButton);
    }
    void Move(const Point2& scene) { Mouse(QEvent::MouseMove, scene, Qt::NoButton, buttons); }
    void Release(const Point2& scene)
    {
        Mouse(QEvent::MouseButtonRelease, scene, Qt::LeftButton, Qt::NoButton);
    }
    // Press, moves in steps (so that the drag threshold is crossed on the
    // way) and release.
    void Drag(const Point2& from, const Point2& to, int steps = 6)
    {
        Press(from);
        for (int i = 1; i <= steps; ++i)
            Move(Point2::Lerp(from, to, float(i) / steps));
        Release(to);
    }
    void MovePixels(const QPointF& widget) { MouseAt(QEvent::MouseMove, widget, Qt::NoButton, buttons); }

    // Reaches the given modifiers by pressing and releasing the modifier
    // keys; the view posts the change and the main window has the tool
    // refresh, which tellTool stands in for.
    void Hold(Qt::KeyboardModifiers wanted, bool tellTool = true)
    {
        static const struct
        {
            Qt::KeyboardModifier modifier;
            Qt::Key key;
        } keys[] = { { Qt::ShiftModifier, Qt::Key_Shift }, { Qt::ControlModifier, Qt::Key_Control },
            { Qt::AltModifier, Qt::Key_Alt } };
        for (const auto& k : keys) {
            const bool want = wanted & k.modifier, have = held & k.modifier;
            if (want == have) continue;
            held.setFlag(k.modifier, want);
            KeyEvent(want ? QEvent::KeyPress : QEvent::KeyRelease, k.key, QString(), 0);
        }
        if (tellTool) view->NotifyModifiersChanged();
    }
    // A press and release of a key with the held modifiers; scanCode names
    // the physical key (59 comma, 60 period). True when the view took it.
    bool Key(int key, const QString& text = QString(), quint32 scanCode = 0)
    {
        const bool taken = KeyEvent(QEvent::KeyPress, key, text, scanCode);
        KeyEvent(QEvent::KeyRelease, key, text, scanCode);
        return taken;
    }
    bool KeyEvent(QEvent::Type type, int key, const QString& text, quint32 scanCode)
    {
        QKeyEvent e(type, key, held, scanCode, 0, 0, text);
        QSpontaneKeyEvent::setSpontaneous(&e);
        QApplication::instance()->notify(view, &e);
        return e.isAccepted();
    }

    Qt::KeyboardModifiers held = Qt::NoModifier;

private:
    void Mouse(QEvent::Type type, const Point2& scene, Qt::MouseButton button, Qt::MouseButtons now)
    {
        MouseAt(type, At(scene), button, now);
    }
    void MouseAt(QEvent::Type type, const QPointF& widget, Qt::MouseButton button, Qt::MouseButtons now)
    {
        buttons = now;
        QMouseEvent e(type, widget, view->mapToGlobal(widget), button, now, held);
        QSpontaneKeyEvent::setSpontaneous(&e);
        QApplication::instance()->notify(view, &e);
    }

    EditWindow* view;
    Qt::MouseButtons buttons = Qt::NoButton;
};
