// The window's chrome: the tools' highlighted status message, the enabled
// modes, the window title and the switch of display units.

#include "core/StartupTables.h"
#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/Protocol.h"
#include "app/BuildInfo.h"
#include "app/Preferences.h"
#include "app/Profiles.h"
#include "app/UiStyle.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "machine/widgets/CNCControlDock.h"
#include "machine/widgets/CNCControlWidget.h"
#include "mainwindow/WindowChromeRules.h"
#include "project/Project.h"

#include <QJsonValue>
#include <QLabel>
#include <QStatusBar>

#include <optional>

void MainWindow::ShowHighlitMessage(const QString& text, bool highlight)
{
    if (!statusLabel) return;
    statusLabel->setText(text);
    statusLabel->setStyleSheet(UiStyle::global().styleSheet(
        highlight ? QStringLiteral("LabelStatusInfo") : QStringLiteral("LabelStatusSuccess")));
    ui->statusBar->repaint();
    highlitMessageShown = true;
}

void MainWindow::ShowHighlitMessage(const QString& text, int style)
{
    ShowHighlitMessage(ExpandKeyNames(text), style != 0);
}

void MainWindow::ClearHighlitMessage_Slot()
{
    // Only a tool's own message goes; a status text of the device stays.
    if (!highlitMessageShown || !statusLabel) return;
    statusLabel->clear();
    statusLabel->setStyleSheet(UiStyle::global().styleSheet(QStringLiteral("LabelStatusNormal")));
    ui->statusBar->repaint();
    highlitMessageShown = false;
}

void MainWindow::UpdateModeIndicators()
{
    if (!modeIndicator) return;
    bool rotary = false;
    bool split = false;
    bool cylinder = false;
    bool printAndCut = false;
    if (Protocol* protocol = theApp.protocol) {
        // A networked laser of this kind answers only while connected.
        const bool mayAskRotary = protocol->GetName() != QLatin1String("Ruida")
            || !IsNetworkConnection(theApp.connection) || protocol->IsConnected();
        if (mayAskRotary && protocol->SupportsRotaryMode()) {
            bool mode = false;
            rotary = protocol->GetRotaryMode(mode) && mode;
        }
        if (protocol->SupportsSplitMarking()) {
            quint8 mode = 0;
            split = protocol->GetSplitMarkingMode(mode) && mode != 0;
        }
        if (protocol->SupportsCCMode()) {
            quint8 mode = 0;
            cylinder = protocol->GetCCMode(mode) && mode != 0;
        }
        printAndCut = ui->actionAlign_Output_to_Targets->isChecked()
            || ui->actionAlign_Output_to_Targets_no_scaling->isChecked();
    }
    ui->actionPrint_and_Cut->setIcon(QIcon(QStringLiteral(":/res/icons/print_and_cut%1.png")
                                               .arg(printAndCut ? QStringLiteral("-on") : QString())));
    QStringList modes;
    if (rotary) modes << tr("Rotary");
    if (split) modes << tr("Split Marking");
    if (cylinder) modes << tr("Cylinder Correction");
    if (printAndCut) modes << tr("Print and Cut");
    modeIndicator->setText(ModeIndicatorText(modes));
    modeIndicator->setStyleSheet(UiStyle::global().styleSheet(
        modes.isEmpty() ? QStringLiteral("LabelStatusNormal") : QStringLiteral("LabelStatusSuccess")));
    ui->statusBar->repaint();
}

void MainWindow::UpdateWindowTitle()
{
    WindowTitleParts parts;
    if (m_project) {
        parts.hasProject = true;
        parts.projectPath = m_project->fileName;
        parts.modified = m_project->modified;
    }
    if (const UserDeviceDef* device = theApp.currentDevice) {
        parts.hasDevice = true;
        parts.deviceName = device->DisplayName;
    }
    parts.coreProfile = UsingCoreProfile || CurrentProfileName.isEmpty();
    parts.profileName = CurrentProfileName;
    parts.beginnerMode = m_preferences && m_preferences->SimpleMode;
    parts.nameAndVersion = ProgramTitle.isEmpty() ? ProductName : ProgramTitle;
    setWindowTitle(BuildWindowTitle(parts));
}

void MainWindow::SetUnits(int units)
{
    UserDeviceDef* device = theApp.currentDevice;
    const auto stored = [device](const char* key) -> std::optional<int> {
        const QJsonValue value = device ? device->Settings.value(QLatin1String(key)) : QJsonValue();
        if (!value.isDouble()) return std::nullopt;
        return value.toInt();
    };
    const bool linkSetting
        = !device || device->Settings.value(QLatin1String("LinkDesignAndControlUnits")).toBool(true);
    const UnitChange change = ResolveUnitChange(units, theApp.controlUnits.type, device != nullptr,
        linkSetting, stored("LastControlUnits_Metric"), stored("LastControlUnits_Imperial"));
    theApp.designUnits.SetType(change.type);
    if (m_preferences) m_preferences->SetDefaultUnits(change.type);
    if (change.linked) {
        theApp.controlUnits.SetType(change.type);
        if (m_preferences) m_preferences->SetControlUnits(change.type);
        if (m_controlDock) m_controlDock->controlWidget()->UpdateUnitLabels();
    }
    SyncUnitControls();
    sendLaserEvent(LE_CONTROL_UNITS_CHANGED);
    sendLaserEvent(LE_REDRAW);
    if (change.linked) sendLaserEvent(LE_TOOL_SETTINGS_CHANGED);
}

void MainWindow::SwitchUnits()
{
    SetUnits(SwitchedUnitType(m_preferences ? m_preferences->units : 1));
}
