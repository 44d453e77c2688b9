/*
 * Keeps a grid of macro buttons and their window shortcuts in step with the macro list of
 * theApp.currentDevice, and sends a chosen macro to the protocol. The constructor and an accepted
 * manage dialog both go through refreshMacros, which trims, adds and relabels the widgets. The
 * buttons and shortcuts lists run parallel to the device's macros, so one index addresses all
 * three. A click and a key press both end in SendMacro, which looks up the device, the protocol
 * and the macro at that moment.
 */
#include "machine/widgets/MacroWidget.h"

#include "machine/widgets/MachineDocksHost.h"
#include "machine/widgets/MacroManageDialog.h"
#include "machine/widgets/MacroShortcuts.h"
#include "ui_MacroWidget.h"

#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/Protocol_GCode_Base.h"
#include "app/DebugLog.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

MacroWidget::MacroWidget(MachineDocksHost* h, QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::MacroWidget>())
    , host(h)
{
    ui->setupUi(this);
    connect(ui->pbManage, &QPushButton::clicked, this, &MacroWidget::onManageClicked);
    ui->pbManage->setText(tr("Manage"));
    refreshMacros();
}

MacroWidget::~MacroWidget() = default;

void MacroWidget::refreshMacros()
{
    UserDeviceDef* device = theApp.currentDevice;
    // Comparing pointers limits the conflict check to a change of device; a refresh after editing
    // the same device skips it. The check comes before the labels are written because it can clear
    // shortcuts in the list they are read from.
    if (device != shownDevice) {
        if (device) CheckLoadedShortcuts(*device);
        shownDevice = device;
    }
    const int count = device ? int(device->Macros.size()) : 0;

    // Surplus widgets leave from the end, so the remaining ones keep their grid cell and the index
    // their shortcut captured. Going from five macros to three removes indices 4 and 3.
    while (buttons.size() > count) {
        QPushButton* button = buttons.takeLast();
        button->hide();
        ui->gridLayout->removeWidget(button);
        button->disconnect();
        // Deletion waits for the event loop; hidden and disconnected, the button can no longer
        // trigger anything here in the meantime.
        button->deleteLater();
        if (!shortcuts.isEmpty()) {
            QShortcut* shortcut = shortcuts.takeLast();
            shortcut->disconnect();
            shortcut->deleteLater();
        }
    }
    if (count > 0 && placeholder) {
        placeholder->hide();
        ui->gridLayout->removeWidget(placeholder);
        placeholder->deleteLater();
        placeholder = nullptr;
    } else if (count == 0 && !placeholder) {
        // The hint takes cell 0,0, the cell of the first button, which is why it is removed above
        // before buttons are added.
        placeholder = new QLabel(tr("Click \"Manage\" to add custom macros."), ui->scrollAreaWidgetContents);
        placeholder->setWordWrap(true);
        ui->gridLayout->addWidget(placeholder, 0, 0);
    }
    while (buttons.size() < count) {
        const int before = int(buttons.size());
        addMacroButton();
        // addMacroButton may return without adding anything; without this exit the loop would then
        // never end.
        if (buttons.size() == before) break;
    }
    // Existing widgets are reused, so each one is rewritten from the macro now at its position. A
    // macro without shortcut text keeps its QShortcut object, disabled, so that the two lists stay
    // equally long.
    for (int n = 0; n < count; ++n) {
        const DeviceMacro& macro = device->Macros.at(n);
        buttons[n]->setText(MacroButtonText(macro));
        buttons[n]->setToolTip(macro.Shortcut);
        if (n < shortcuts.size()) {
            shortcuts[n]->setKey(MacroKeys(macro));
            shortcuts[n]->setEnabled(!macro.Shortcut.isEmpty());
        }
    }
}

void MacroWidget::addMacroButton()
{
    UserDeviceDef* device = theApp.currentDevice;
    // The new button's index is the current button count, so calls must follow macro order, one
    // per macro still without a button.
    const int n = int(buttons.size());
    if (!device || n >= device->Macros.size()) return;
    const DeviceMacro& macro = device->Macros.at(n);

    auto* button = new QPushButton(MacroButtonText(macro), ui->scrollAreaWidgetContents);
    button->setToolTip(macro.Shortcut);
    connect(button, &QPushButton::clicked, this, &MacroWidget::onMacroClicked);
    // Three buttons to a row: index 4 lands in row 1, column 1.
    ui->gridLayout->addWidget(button, n / 3, n % 3);
    buttons.append(button);

    auto* shortcut = new QShortcut(MacroKeys(macro), this);
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setObjectName(QStringLiteral("userMacroShortcut"));
    // The position is captured, not the macro, so after an edit the key sends whatever macro then
    // stands at that index.
    connect(shortcut, &QShortcut::activated, this, [this, n] { SendMacro(n); });
    shortcuts.append(shortcut);
}

void MacroWidget::CheckLoadedShortcuts(UserDeviceDef& device)
{
    const QStringList lines = ClearConflictingMacroShortcuts(device.Macros);
    if (lines.isEmpty()) return;
    ShowWarning(tr("Macro Shortcuts"),
        tr("The following macro shortcut keys have been cleared because they conflict with other "
           "shortcuts:\n\n%1",
            "Body of the message box shown at device-load time when one or more macro shortcuts were "
            "cleared due to conflicts")
            .arg(lines.join(QLatin1Char('\n'))));
}

void MacroWidget::SendMacro(int index)
{
    UserDeviceDef* device = theApp.currentDevice;
    Protocol* protocol = theApp.protocol;
    if (!device || !protocol) return;
    if (index < 0 || index >= device->Macros.size()) {
        if (DebugLogEnabled) qDebug() << "Invalid macro index:" << index;
        return;
    }
    // A copy, so the label and content used below do not depend on the device's list staying
    // unchanged.
    const DeviceMacro macro = device->Macros.at(index);
    // Never into a running job: the stream belongs to it until it ends.
    if (macro.Content.isEmpty() || protocol->IsBusy() || !protocol->IsConnected()) {
        if (DebugLogEnabled) qDebug() << "Cannot send macro" << macro.Label;
        return;
    }
    if (host) host->PostProtocolMessage(0, tr("User Macro: %1").arg(macro.Label));
    // One block: the stream thread splits it into lines.
    const QByteArray block = macro.Content.toLatin1();
    // One '$' anywhere sends the whole block this way, and the return covers both outcomes: a
    // protocol that is not G-code gets nothing.
    if (block.contains('$')) {
        // Controller settings commands need the command sequence.
        if (protocol->IsGCodeProtocol())
            if (auto* gcode = dynamic_cast<Protocol_GCode_Base*>(protocol)) gcode->SendCommandSequence(block);
        return;
    }
    protocol->SendJob(block, 0, 1);
}

void MacroWidget::onMacroClicked()
{
    // indexOf gives -1 for a sender that is not in the list, and the click is then ignored.
    const int index = int(buttons.indexOf(qobject_cast<QPushButton*>(sender())));
    if (index >= 0) SendMacro(index);
}

void MacroWidget::onManageClicked()
{
    UserDeviceDef* device = theApp.currentDevice;
    if (!device) return;
    auto* dialog = new MacroManageDialog(device->Macros, this);
    connect(dialog, &QDialog::finished, this, &MacroWidget::onManageFinished);
    dialog->setWindowModality(Qt::WindowModal);
    // open() returns at once, so the result is handled in onManageFinished, which also disposes of
    // the dialog.
    dialog->open();
}

void MacroWidget::onManageFinished(int result)
{
    auto* dialog = qobject_cast<MacroManageDialog*>(sender());
    if (!dialog) return;
    UserDeviceDef* device = theApp.currentDevice;
    if (result == QDialog::Accepted && device) {
        dialog->writeMacros(device->Macros);
        refreshMacros();
    }
    // Runs for accepted and rejected dialogs alike. The deletion is deferred because this slot is
    // called from the dialog's own finished signal.
    dialog->deleteLater();
}
