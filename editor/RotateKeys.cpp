#include "editor/RotateKeys.h"

#include "editor/ToolMainWindow.h"

#include <QKeyEvent>

namespace {

constexpr float DegreesToRadians = 0.017453292519943295f;

// The key under the comma and period characters. Windows names the key
// itself; X11 reports the symbol it gives, the shifted one included.
#ifdef Q_OS_WIN
bool NativeComma(quint32 key)
{
    return key == 188;
}
bool NativePeriod(quint32 key)
{
    return key == 190;
}
#else
bool NativeComma(quint32 key)
{
    return key == 0x2c || key == 0x3c; // comma, less
}
bool NativePeriod(quint32 key)
{
    return key == 0x2e || key == 0x3e; // period, greater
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
    const quint32 native = event->nativeVirtualKey();
    if (NativeComma(native) || NativePeriod(native)) {
        const float sign = NativeComma(native) ? -1.0f : 1.0f;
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
