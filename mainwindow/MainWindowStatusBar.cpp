// The window's chrome: the status bar's messages (window/StatusMessages.h),
// the window title and the switch of display units.

#include "core/StartupTables.h"
#include "mainwindow/MainWindow.h"

#include "app/BuildInfo.h"
#include "app/KeyNames.h"
#include "app/Preferences.h"
#include "app/Profiles.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "machine/widgets/CNCControlDock.h"
#include "machine/widgets/CNCControlWidget.h"
#include "mainwindow/WindowChromeRules.h"
#include "mainwindow/window/WindowShell.h"
#include "project/Project.h"

#include <QJsonValue>

#include <optional>

void MainWindow::ShowHighlitMessage(const QString& text, bool highlight)
{
    // Without status messages the text is dropped, not kept for later.
    if (shell->statusMessages) shell->statusMessages->ShowHighlit(text, highlight);
}

// Any nonzero style, negative ones too, means highlighted. The comparison yields a bool, so the
// call goes to the other overload and does not recurse.
void MainWindow::ShowHighlitMessage(const QString& text, int style)
{
    ShowHighlitMessage(ExpandKeyNames(text), style != 0);
}

void MainWindow::ClearHighlitMessage_Slot()
{
    if (shell->statusMessages) shell->statusMessages->ClearHighlit();
}

void MainWindow::UpdateModeIndicators()
{
    if (shell->statusMessages) shell->statusMessages->UpdateModeIndicators();
}

// Also false when there are no status messages at all.
bool MainWindow::HighlitMessageShown() const
{
    return shell->statusMessages && shell->statusMessages->HighlitShown();
}

// Gathers a snapshot of the project, device and profile and leaves the wording to
// BuildWindowTitle. Project and device are both optional; the parts keep their defaults for one
// that is null.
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
    // An empty profile name counts as the core profile even when UsingCoreProfile is false.
    parts.coreProfile = UsingCoreProfile || CurrentProfileName.isEmpty();
    parts.profileName = CurrentProfileName;
    parts.beginnerMode = m_preferences && m_preferences->SimpleMode;
    parts.nameAndVersion = ProgramTitle.isEmpty() ? ProductName : ProgramTitle;
    setWindowTitle(BuildWindowTitle(parts));
}

void MainWindow::SetUnits(int units)
{
    UserDeviceDef* device = theApp.currentDevice;
    // Gives no value without a device, for a missing key or for one that isn't a number, so
    // ResolveUnitChange can tell "nothing stored" from a stored 0.
    const auto stored = [device](const char* key) -> std::optional<int> {
        const QJsonValue value = device ? device->Settings.value(QLatin1String(key)) : QJsonValue();
        if (!value.isDouble()) return std::nullopt;
        return value.toInt();
    };
    // Design and control units count as linked unless the device's settings hold an explicit
    // false.
    const bool linkSetting
        = !device || device->Settings.value(QLatin1String("LinkDesignAndControlUnits")).toBool(true);
    const UnitChange change = ResolveUnitChange(units, theApp.controlUnits.type, device != nullptr,
        linkSetting, stored("LastControlUnits_Metric"), stored("LastControlUnits_Imperial"));
    // From here on the resolved type counts, not the units argument. The design units take it in
    // any case, the control units only when linked.
    theApp.designUnits.SetType(change.type);
    if (m_preferences) m_preferences->SetDefaultUnits(change.type);
    if (change.linked) {
        theApp.controlUnits.SetType(change.type);
        if (m_preferences) m_preferences->SetControlUnits(change.type);
        if (m_controlDock) m_controlDock->controlWidget()->UpdateUnitLabels();
    }
    // The controls and events come last, when the unit objects and preferences already hold the
    // new type for whoever reads them.
    SyncUnitControls();
    sendLaserEvent(LE_CONTROL_UNITS_CHANGED);
    sendLaserEvent(LE_REDRAW);
    if (change.linked) sendLaserEvent(LE_TOOL_SETTINGS_CHANGED);
}

void MainWindow::SwitchUnits()
{
    // Without preferences the switch starts from unit type 1.
    SetUnits(SwitchedUnitType(m_preferences ? m_preferences->units : 1));
}
