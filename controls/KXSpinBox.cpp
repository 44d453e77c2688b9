#include "controls/KXSpinBox.h"

#include <QEvent>

KXSpinBox::KXSpinBox(QWidget* parent)
    : QDoubleSpinBox(parent)
{
}

bool KXSpinBox::event(QEvent* event)
{
    // Answered without accepting: the shortcut map then runs the shortcut.
    if (event->type() == QEvent::ShortcutOverride) return true;
    return QAbstractSpinBox::event(event);
}
