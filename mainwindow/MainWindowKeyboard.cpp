// Events that do not come from the window's own widgets: the keypad jogging
// and the find keys of the G-code list (an application-wide event filter),
// and the system locale, language and display changes.

#include "mainwindow/MainWindow.h"
#include "ui_MainWindow.h"

#include "CoreGui/laser/Protocol.h"
#include "app/Preferences.h"
#include "controls/QNumEdit.h"
#include "controls/QXYControl.h"
#include "core/AppContext.h"
#include "machine/Core_MachineControl.h"
#include "machine/widgets/CNCControlDock.h"
#include "machine/widgets/CNCControlWidget.h"
#include "ui/widgets/OriginWidget.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QtDebug>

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

} // namespace

bool ContinuousJogXYActive()
{
    Protocol* protocol = theApp.protocol;
    return protocol && protocol->SupportsContinuousJogXY() && theApp.toolModel.settings().continuousJog();
}

bool MainWindow::KeypadMayJog() const
{
    const QWidget* focus = QApplication::focusWidget();
    if (TakesTyping(focus)) return false;
    if (focus) {
        const QWidget* top = focus->window();
        if (top != this) {
            bool panelShown = false;
            for (const CNCControlWidget* panel : top->findChildren<CNCControlWidget*>())
                panelShown = panelShown || panel->isVisible();
            if (!panelShown) return false;
        }
    }
    return !(modeless.Tool() && modeless.Tool()->inherits("WebTool")) && !webTools.ToolWindow();
}

bool MainWindow::HandleKeypad(QKeyEvent* event)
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

namespace {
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

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride && watched == QApplication::focusWidget()
        && TakesEditKeys(QApplication::focusWidget()) && IsFieldEditKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    // The list keeps its find keys from the window's shortcuts.
    if (type == QEvent::ShortcutOverride && ui && watched == ui->listOperations
        && FindKeyOf(static_cast<QKeyEvent*>(event)) >= 0) {
        event->accept();
        return true;
    }
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !ui || !TheMachineControl)
        return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == ui->listOperations && type == QEvent::KeyPress) {
        // Every find key is the list's own, with or without a search to run.
        const int which = FindKeyOf(key);
        if (which >= 0) {
            if (findInGCode) findInGCode(which);
            return true;
        }
    }
    // The filter sees each key once for every object it passes through.
    if (!watched->isWidgetType() || (QApplication::focusWidget() && watched != QApplication::focusWidget()))
        return QMainWindow::eventFilter(watched, event);
    if (!KeypadMayJog()) return QMainWindow::eventFilter(watched, event);
    if (HandleKeypad(key)) return true;
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::LocaleChange:
        LoadLanguage(SystemLanguageCode());
        break;
    case QEvent::LanguageChange:
        if (ui && showShearBox) RetranslateWindow();
        break;
    default:
        break;
    }
    QMainWindow::changeEvent(event);
}

void MainWindow::RetranslateWindow()
{
    retranslateUi();
    documents->RetranslateRecentMenus();
    positionFields->setLabels(tr("XPos"), tr("YPos"));
    sizeFields->setLabels(tr("Width"), tr("Height"));
    scaleFields->setLabels(QStringLiteral(" "), QStringLiteral(" "));
    scaleFields->setPostfix(QStringLiteral("%"));
    rotateField->setLabel(tr("Rotate"));
    showMoveBox->setText(tr("Move") + QStringLiteral("  "));
    showMoveBox->setToolTip(tr("Allow drag-movement of selected objects"));
    showSizeBox->setText(tr("Size") + QStringLiteral("  "));
    showSizeBox->setToolTip(tr("Allow drag-scaling of selected objects"));
    showRotateBox->setText(tr("Rotate") + QStringLiteral("  "));
    showRotateBox->setToolTip(tr("Allow drag-rotation of selected objects"));
    showShearBox->setText(tr("Shear") + QStringLiteral("     "));
    showShearBox->setToolTip(tr("Allow drag-shearing of selected objects"));
    if (Protocol* protocol = theApp.protocol) {
        const QString kind = protocol->GetOutputFileTypeName();
        ui->actionSave_cut_file->setText(tr("Save %1", "Save <laser file format name>").arg(kind));
    }
    UpdateWindowTitle();
    SyncUnitControls();
    // Retranslating put back the form's default shortcuts and tool tips.
    SetupHotkeys();
    AfterRetranslation();
}

void MainWindow::SetDisplayState(int state)
{
    monitorOff = state != 1;
    qDebug() << "Monitor asleep?" << monitorOff;
}
