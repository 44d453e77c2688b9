#include "app/widgets/KeepWidgetDisabled.h"

#include <QEvent>
#include <QWidget>

KeepWidgetDisabled::KeepWidgetDisabled(QWidget* widget)
    : QObject(widget)
    , guarded(widget)
{
    guarded->setEnabled(false);
    guarded->installEventFilter(this);
}

KeepWidgetDisabled::~KeepWidgetDisabled() = default;

bool KeepWidgetDisabled::eventFilter(QObject* object, QEvent* event)
{
    if (object == guarded && event->type() == QEvent::EnabledChange && guarded->isEnabled())
        guarded->setEnabled(false);
    // The event still reaches the widget, so it repaints in its disabled look.
    return QObject::eventFilter(object, event);
}
