// The application-wide key filter: the edit keys of text and number
// fields, the operations list's find keys and the keypad jogging.

#include "mainwindow/window/KeyboardFilter.h"

#include "CoreGui/laser/Protocol.h"
#include "core/AppContext.h"
#include "machine/Core_MachineControl.h"
#include "machine/widgets/CNCControlWidget.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

struct KeypadJog
{
    int key;
    float x;
    float y;
};

// The keypad's digits as directions; 5 is the centre and does nothing.
constexpr KeypadJog KeypadJogs[] = {
    { Qt::Key_1, -1, -1 },
    { Qt::Key_2, 0, -1 },
    { Qt::Key_3, 1, -1 },
    { Qt::Key_4, -1, 0 },
    { Qt::Key_6, 1, 0 },
    { Qt::Key_7, -1, 1 },
    { Qt::Key_8, 0, 1 },
    { Qt::Key_9, 1, 1 },
};

const KeypadJog* KeypadJogOf(const QKeyEvent* event)
{
    if (!(event->modifiers() & Qt::KeypadModifier)) return nullptr;
    for (const KeypadJog& jog : KeypadJogs)
        if (jog.key == event->key()) return &jog;
    return nullptr;
}

bool TakesTyping(const QWidget* widget)
{
    if (!widget) return false;
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget)
        || qobject_cast<const QKeySequenceEdit*>(widget);
}

bool ContinuousJogXYActive()
{
    Protocol* protocol = theApp.protocol;
    return protocol && protocol->SupportsContinuousJogXY() && theApp.toolModel.settings().continuousJog();
}

int FindKeyOf(const QKeyEvent* key)
{
    return key->matches(QKeySequence::Find)        ? 0
        : key->matches(QKeySequence::FindNext)     ? 1
        : key->matches(QKeySequence::FindPrevious) ? 2
                                                   : -1;
}

// The keys a text or number field answers itself. The number fields let the
// window's other shortcuts through while typing; these stay with the field.
bool IsFieldEditKey(const QKeyEvent* key)
{
    for (const QKeySequence::StandardKey standard : { QKeySequence::SelectAll, QKeySequence::Copy,
             QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Redo })
        if (key->matches(standard)) return true;
    return false;
}

bool TakesEditKeys(const QWidget* widget)
{
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->isEditable();
    return TakesTyping(widget);
}

} // namespace

bool KeyboardFilter::KeypadMayJog() const
{
    const QWidget* focus = QApplication::focusWidget();
    if (TakesTyping(focus)) return false;
    if (focus) {
        const QWidget* top = focus->window();
        if (top != host.JogWindow()) {
            bool panelShown = false;
            for (const CNCControlWidget* panel : top->findChildren<CNCControlWidget*>())
                panelShown = panelShown || panel->isVisible();
            if (!panelShown) return false;
        }
    }
    return !host.ToolHoldsKeys();
}

bool KeyboardFilter::HandleKeypad(const QKeyEvent* event)
{
    const KeypadJog* jog = KeypadJogOf(event);
    const bool press = event->type() == QEvent::KeyPress;
    if (!ContinuousJogXYActive()) {
        if (!press || !jog) return false;
        TheMachineControl->JogXY(jog->x, jog->y, true);
        return true;
    }
    // Held jogs run along one axis only.
    if (!jog || (jog->x != 0 && jog->y != 0)) return false;
    if (event->isAutoRepeat()) return true;
    Core_MachineControl* control = TheMachineControl;
    if (jog->x > 0)
        press ? control->JogXPos_pressed() : control->JogXPos_released();
    else if (jog->x < 0)
        press ? control->JogXNeg_pressed() : control->JogXNeg_released();
    else if (jog->y > 0)
        press ? control->JogYPos_pressed() : control->JogYPos_released();
    else
        press ? control->JogYNeg_pressed() : control->JogYNeg_released();
    return true;
}

bool KeyboardFilter::Filter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride && watched == QApplication::focusWidget()
        && TakesEditKeys(QApplication::focusWidget()) && IsFieldEditKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    // The list keeps its find keys from the window's shortcuts.
    const QObject* list = host.FindKeyList();
    if (type == QEvent::ShortcutOverride && list && watched == list
        && FindKeyOf(static_cast<QKeyEvent*>(event)) >= 0) {
        event->accept();
        return true;
    }
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !list || !TheMachineControl) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == list && type == QEvent::KeyPress) {
        // Every find key is the list's own, with or without a search to run.
        const int which = FindKeyOf(key);
        if (which >= 0) {
            host.FindInGCode(which);
            return true;
        }
    }
    // The filter sees each key once for every object it passes through.
    if (!watched->isWidgetType() || (QApplication::focusWidget() && watched != QApplication::focusWidget()))
        return false;
    return KeypadMayJog() && HandleKeypad(key);
}
