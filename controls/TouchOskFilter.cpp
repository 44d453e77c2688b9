/*
 * Sees the application's events ahead of their targets and remembers whether the last press came
 * from touch or pen. When a field then gains the focus, handleFocusIn uses that to decide on the
 * keyboard and selects the text in either case.
 */
#include "controls/TouchOskFilter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QInputDevice>
#include <QInputMethod>
#include <QLineEdit>
#include <QPointer>
#include <QPointerEvent>
#include <QTimer>

namespace {

// Clears itself when the application deletes the filter, so InstallTouchOskFilter can make a new
// one for a new application object.
QPointer<TouchOskFilter> theFilter;

bool isTouchOrPen(const QPointingDevice* device)
{
    if (!device) return false;
    switch (device->type()) {
    case QInputDevice::DeviceType::TouchScreen:
    case QInputDevice::DeviceType::Stylus:
    case QInputDevice::DeviceType::Airbrush:
        return true;
    default:
        return false;
    }
}

bool isNumberField(const QWidget* widget)
{
    // Matched by class name, so a subclass of QNumEntry counts too.
    return qobject_cast<const QAbstractSpinBox*>(widget) || widget->inherits("QNumEntry");
}

} // namespace

TouchOskFilter::TouchOskFilter(QObject* parent)
    : QObject(parent)
{
}

bool TouchOskFilter::hasTouchScreen() const
{
    const QList<const QInputDevice*> devices = QInputDevice::devices();
    return std::any_of(devices.begin(), devices.end(),
        [](const QInputDevice* d) { return d->type() == QInputDevice::DeviceType::TouchScreen; });
}

bool TouchOskFilter::keyboardVisible() const
{
    return QGuiApplication::inputMethod()->isVisible();
}

void TouchOskFilter::showKeyboard()
{
    QGuiApplication::inputMethod()->show();
}

QWidget* TouchOskFilter::fieldFor(QWidget* widget)
{
    if (!widget) return nullptr;
    QWidget* field = widget;
    if (qobject_cast<QLineEdit*>(widget) && widget->parentWidget() && isNumberField(widget->parentWidget()))
        field = widget->parentWidget();
    if (isNumberField(field) || qobject_cast<QLineEdit*>(field)) return field;
    return nullptr;
}

void TouchOskFilter::noteInput(QEvent* event)
{
    switch (event->type()) {
    // A key press resets the flag, so reaching a field with Tab does not open the keyboard.
    case QEvent::KeyPress:
        m_lastInputWasTouch = false;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        // The device decides and not the event type: a mouse press that comes from a touch screen
        // counts as touch.
        m_lastInputWasTouch = isTouchOrPen(static_cast<QPointerEvent*>(event)->pointingDevice());
        break;
    default:
        break;
    }
}

bool TouchOskFilter::eventFilter(QObject* watched, QEvent* event)
{
    noteInput(event);
    if (event->type() != QEvent::FocusIn || !watched->isWidgetType()) return false;
    // Asked once, at the first widget that gains the focus, and kept for the filter's life.
    if (!m_touchScreen) m_touchScreen = hasTouchScreen();
    if (*m_touchScreen) handleFocusIn(static_cast<QWidget*>(watched));
    return false;
}

void TouchOskFilter::handleFocusIn(QWidget* widget)
{
    QWidget* field = fieldFor(widget);
    if (!field) return;
    if (m_lastInputWasTouch && !keyboardVisible()) showKeyboard();
    QLineEdit* edit = qobject_cast<QLineEdit*>(widget);
    // When the spin box itself has the focus, its line edit is looked up among the children.
    if (!edit) edit = field->findChild<QLineEdit*>();
    if (!edit) return;
    // After the focus change is complete; a click would otherwise place the cursor over the selection.
    QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
}

void InstallTouchOskFilter()
{
    if (theFilter || !qApp) return;
    theFilter = new TouchOskFilter(qApp);
    qApp->installEventFilter(theFilter);
}
