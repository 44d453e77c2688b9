// The job-control dock's link: what the dock reaches of the machine session
// and the window, the start-button update and the device events.

#include "mainwindow/machine/JobControlLink.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "cnc/FiberDeviceLists.h"
#include "controls/QDeviceComboBox.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/JsonMembers.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/LaserEvent_Arg.h"
#include "core/VariableTextSettings.h"
#include "machine/Core_MachineControl.h"
#include "machine/widgets/RunProbeWizard.h"
#include "mainwindow/DockPanels.h"
#include "mainwindow/machine/MachineSession.h"
#include "project/Project.h"
#include "shapes/text/TextShape.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QSignalBlocker>

JobControlLink::JobControlLink(
    JobControlLinkHost& host, MachineSession& machine, JobControlWidget& dock, QAction& saveCutFile)
    : host(host)
    , machine(machine)
    , dock(dock)
    , saveCutFile(saveCutFile)
    , dockAlive(&dock)
{
}

JobControlLink::~JobControlLink()
{
    // Setup made this link the dock's host. A dock that lives on must let go of it before the link
    // is gone.
    if (dockAlive) dock.SetHost(nullptr);
}

void JobControlLink::Setup()
{
    dock.SetHost(this);
    auto* mode = dock.findChild<QPushButton*>(QStringLiteral("pbOperationsVsEditMode"));
    QObject::connect(mode, &QPushButton::clicked, &dock, [this] { ToggleControlOrEditMode(); });
    {
        auto* devices = dock.findChild<QComboBox*>(QStringLiteral("cbDeviceList"));
        // Filling the box changes its current entry, which must not be taken for the user choosing
        // a device. The braces end the block before the start button is updated.
        const QSignalBlocker blocker(devices);
        FillDeviceComboBox(devices);
    }
    UpdateStartButton();
}

void JobControlLink::SelectStartupDevice()
{
    // Without preferences or with an empty device list the dock keeps what Setup filled in.
    if (theApp.preferences && !theApp.preferences->DeviceList.isEmpty()) dock.ReloadDeviceList();
}

void JobControlLink::UpdateStartButton()
{
    const auto button
        = [this](const char* name) { return dock.findChild<QAbstractButton*>(QLatin1String(name)); };
    Project* project = host.jobProject();
    // A job needs a shape on the current page and at least one cut; Send, Save and the menu action
    // below depend on this alone.
    const bool enabled = project && project->FirstShapeOfCurrentPage() && theApp.cutRegistry
        && !theApp.cutRegistry->Cuts().isEmpty();

    // Stays true without a current device, so the start button then reads "Process" outside
    // control mode.
    bool requireControlMode = true;
    if (UserDeviceDef* device = theApp.currentDevice) {
        ReadJsonBool(device->Settings, QLatin1StringView("RequireControlModeForSend"), requireControlMode);
        QAbstractButton* require = button("cbRequireControlMode");
        // setChecked only shows the stored value. Unblocked, it would look like a click on the
        // box; the same holds for the other two blockers in this method.
        const QSignalBlocker blocker(require);
        require->setChecked(requireControlMode);
    }
    const bool inControlMode = host.isControlMode();
    if (QAbstractButton* mode = button("pbOperationsVsEditMode")) {
        const QSignalBlocker blocker(mode);
        mode->setChecked(inControlMode);
    }
    QAbstractButton* start = button("pbStart");
    // A locked controller also holds back the two frame buttons, but not sending or saving.
    start->setEnabled(enabled && !dock.ControllerLocked());
    // Outside control mode with the mode required the caption is "Process"; in control mode, or
    // when the device does not require it, "Start". While no job is possible the last caption
    // stays.
    if (enabled)
        start->setText(inControlMode || !requireControlMode
                ? QCoreApplication::translate("MainWindow", "Start")
                : QCoreApplication::translate("MainWindow", "Process"));
    button("pbSendFile")->setEnabled(enabled);
    button("pbSaveToUFile")->setEnabled(enabled);
    // The box shows the project's choice also while it cannot be changed:
    // an upload from Run asks by that choice whatever else is enabled.
    if (project) {
        QAbstractButton* askName = button("cbAskForSentName");
        const QSignalBlocker blocker(askName);
        askName->setChecked(project->askForSendName);
    }
    saveCutFile.setEnabled(enabled);
    button("pbFrame")->setEnabled(enabled && !dock.ControllerLocked());
    button("pbOFrame")->setEnabled(enabled && !dock.ControllerLocked());
}

bool JobControlLink::RouteEvent(QEvent* event)
{
    // The event numbers are compared as plain integers, since the LE_ values are not enumerators
    // of QEvent::Type.
    switch (unsigned(event->type())) {
    case LE_PORT_CHANGED:
        // An event without an argument selects nothing but still counts as handled. The argument
        // has to point to a UserDeviceDef, as the cast cannot check it.
        if (const auto* withArg = dynamic_cast<const LaserEvent_Arg*>(event))
            dock.SelectDevice(static_cast<UserDeviceDef*>(withArg->arg));
        return true;
    case LE_DEVICES_CHANGED:
        dock.ReloadDeviceList();
        return true;
    case LE_PROJECT_REPLACED:
    case LE_PROJECT_MODIFIED:
    case LE_PROJECT_MODIFIED_NOREDRAW:
    case LE_SHAPES_CHANGED:
    case LE_SHAPES_EDITED:
    case LE_UNDO_APPLIED:
    case LE_OPERATION_ADDED:
    case LE_OPERATION_REMOVED:
    case LE_OPERATIONS_RELOAD:
        // These events can change the project, its shapes or the cuts, which decide whether a job
        // is possible. They return false although the buttons were updated, unlike the two device
        // events above.
        UpdateStartButton();
        return false;
    default:
        return false;
    }
}

void JobControlLink::ToggleControlOrEditMode()
{
    host.toggleControlOrEditMode();
    // The mode decides the caption and the checked state, so the buttons are updated after the
    // switch.
    UpdateStartButton();
}

QList<QPointF> JobControlLink::CollectFramePoints(int kind, bool discard)
{
    return machine.JobFramePoints(kind, discard);
}

void JobControlLink::SetVariableTextOutput(bool on)
{
    Project* project = host.jobProject();
    // The order matters: the CSV file is opened and the switch set before the shapes are
    // refreshed, so that they are built from the new state. Turning the output off refreshes them
    // too.
    if (on && project) GlobalVariableText.OpenCsvFile(false, project->fileName);
    EvaluateVariableText = on;
    if (project) project->RefreshVariableShapes();
}

bool JobControlLink::FrameRectangle(const QRectF& r)
{
    // The machine session takes float values, so the rectangle's doubles are narrowed here.
    Rect2 rectangle;
    rectangle.x = float(r.x());
    rectangle.y = float(r.y());
    rectangle.width = float(r.width());
    rectangle.height = float(r.height());
    return machine.FrameRectangle(rectangle, 0.0f);
}

bool JobControlLink::FramePoints(const QList<QPointF>& points)
{
    return machine.FrameRubberBand(points);
}

void JobControlLink::SetCurrentDevice(UserDeviceDef* device, const QString& port, bool doConnect)
{
    machine.SetCurrentDevice(device, port, doConnect);
    // The new device may bring another control-mode setting, which changes the caption and the
    // box.
    UpdateStartButton();
}

void JobControlLink::CloseCurrentDevice()
{
    machine.CloseCurrentDevice();
}

void JobControlLink::LeavingDevice()
{
    host.forgetSizeMismatchQuestion();
    ApplyFiberDeviceLists(false);
    StorePanelVisibility();
    // Comes last, so that its receivers find the steps above done.
    sendLaserEvent(LE_UNITS_CHANGED);
}

void JobControlLink::DeviceChosen()
{
    // Choosing a device counts as a change to the project. The flag is set before the window title
    // is updated.
    if (Project* project = host.jobProject()) project->modified = true;
    host.updateWindowTitle();
}

void JobControlLink::HomeXY()
{
    // Set before homing is started, so that whatever the call below sets off already finds the
    // panel in this state.
    host.setJobPanelHoming(true);
    if (TheMachineControl) TheMachineControl->HomeXY_clicked();
}

bool JobControlLink::RunProbeWizard(QWidget* parent)
{
    // The leading :: picks the free function; the plain name would find this method. Without a
    // machine control no wizard opens and the result is false.
    return TheMachineControl && ::RunProbeWizard(TheMachineControl, parent);
}
