#include "editor/RotateKeys.h"

#include "editor/ToolMainWindow.h"

#include <QKeyEvent>

namespace {

constexpr float DegreesToRadians = 0.017453292519943295f;

// The physical keys of the comma and period characters, whatever the layout
// and the Shift key make of them: Windows names them by their virtual key,
// X11 and Wayland by their key code (the evdev code plus 8).
#ifdef Q_OS_WIN
constexpr quint32 NativeCommaKey = 188;
constexpr quint32 NativePeriodKey = 190;

quint32 NativeKey(const QKeyEvent* event)
{
    return event->nativeVirtualKey();
}
#else
constexpr quint32 NativeCommaKey = 59;
constexpr quint32 NativePeriodKey = 60;

quint32 NativeKey(const QKeyEvent* event)
{
    return event->nativeScanCode();
}
#endif

} // namespace

bool HandleRotateKeys(const QKeyEvent* event, Qt::KeyboardModifiers modifiers, ToolMainWindow* window)
{
    if (!event || (modifiers & Qt::AltModifier)) return false;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    const float coarse = ctrl ? 15.0f : 90.0f;
    const float fine = ctrl ? 1.5f : 45.0f;
    auto rotate = [&](float degrees) {
        if (window) window->RotateSelection(degrees * DegreesToRadians);
    };
    const quint32 native = NativeKey(event);
    if (native == NativeCommaKey || native == NativePeriodKey) {
        const float sign = native == NativeCommaKey ? -1.0f : 1.0f;
        rotate(sign * (shift ? fine : coarse));
        return true;
    }
    switch (event->key()) {
    case Qt::Key_Comma:
        rotate(-coarse);
        break;
    case Qt::Key_Period:
        rotate(coarse);
        break;
    case Qt::Key_Less:
        rotate(-fine);
        break;
    case Qt::Key_Greater:
        rotate(fine);
        break;
    default:
        break;
    }
    return false;
}
