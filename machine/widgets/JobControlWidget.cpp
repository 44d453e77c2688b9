/*
 * Turns clicks in the machine dock into calls on the shared protocol or the host, and shows the
 * controller's state in return. Click handlers check their preconditions and return early; jobs
 * and frames then leave through Host(), while stop, pause, resume and unlock go straight to
 * theApp.protocol. RefreshStatus works the other way: it reads the protocol, updates the status
 * line and passes on to RefreshControllerState and KeepAtHand. Two flags decide whether Start and
 * the frame buttons may be enabled: controlsEnabled, set by SetControlsEnabled, and startLocked,
 * taken from the controller's alarm state. Code that enables those buttons must respect both.
 */
#include "machine/widgets/JobControlWidget.h"

#include "ui_JobControlWidget.h"

#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/Protocol_GCode_Base.h"
#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/AddIconBadge.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"
#include "machine/Core_MachineControl.h"
#include "machine/widgets/MachineWidgetResources.h"
#include "project/Project.h"

#include <QAction>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>

#include <cmath>

namespace {

// Grbl's "$H" runs its homing cycle with Z first (clear of the work), then X
// and Y; other controllers home every axis they have.
QString HomeToolTip()
{
    return JobControlWidget::tr(
        "Home the machine: the controller runs its homing cycle (Grbl homes Z first, then X and Y)");
}

void DebugLine(const QString& text)
{
    if (DebugLogEnabled) qDebug().noquote() << text;
}

// Without loaded preferences this is false, so MonitorGuard lets clicks through.
bool PrefIgnoreStartIfMonitorOff()
{
    return theApp.preferences && theApp.preferences->IgnoreStartIfMonitorOff;
}

// Without loaded preferences shapes outside the stock count as discarded, the opposite default to
// the monitor preference above.
bool PrefDiscardOutOfBounds()
{
    return theApp.preferences ? theApp.preferences->DiscardOutOfBoundsShapes : true;
}

// The stock rectangle a frame is checked against; rotary mode 1 leaves Y unbounded.
QRectF StockRectangle()
{
    QRectF stock(0, 0, theApp.workArea.stockSize.width, theApp.workArea.stockSize.height);
    bool rotary = false;
    if (theApp.protocol && theApp.protocol->GetRotaryMode(rotary) && rotary) {
        // setTop moves the top edge and keeps the bottom one, so the height has to be set after
        // it: -1e10 + 2e10 puts the bottom at 1e10, and Y passes the check in both directions.
        stock.setTop(-1.0e10);
        stock.setHeight(2.0e10);
    }
    return stock;
}

// The edges belong to the stock: on a 400 x 300 stock the point (400, 300) is inside and (400.5,
// 10) is outside.
bool Outside(const QRectF& stock, const QPointF& point)
{
    return point.x() < stock.left() || point.x() > stock.right() || point.y() < stock.top()
        || point.y() > stock.bottom();
}

// The controller's state as the dock names it: "Hold:1" still slows down.
QString StateName(const QString& state)
{
    // Tested before the suffix is cut off below, which would turn "Hold:1" into a plain "Hold".
    if (state == QLatin1String("Hold:1"))
        return QCoreApplication::translate("JobControlWidget", "Hold, slowing down");
    // Drops a substate, so "Door:2" is looked up as "Door".
    const QString name = state.section(QLatin1Char(':'), 0, 0);
    static const char* const names[] = { QT_TRANSLATE_NOOP("JobControlWidget", "Idle"),
        QT_TRANSLATE_NOOP("JobControlWidget", "Run"), QT_TRANSLATE_NOOP("JobControlWidget", "Hold"),
        QT_TRANSLATE_NOOP("JobControlWidget", "Jog"), QT_TRANSLATE_NOOP("JobControlWidget", "Home"),
        QT_TRANSLATE_NOOP("JobControlWidget", "Alarm"), QT_TRANSLATE_NOOP("JobControlWidget", "Door"),
        QT_TRANSLATE_NOOP("JobControlWidget", "Check"), QT_TRANSLATE_NOOP("JobControlWidget", "Sleep") };
    // The comparison ignores case; a state that is not in the table is returned as the controller
    // wrote it, without its suffix and untranslated.
    for (const char* known : names)
        if (name.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return QCoreApplication::translate("JobControlWidget", known);
    return name;
}

// Pairs each by-id link (first) with the device path it resolves to (second). A missing directory
// gives an empty list, and a link whose target is gone has an empty second part.
QList<QPair<QString, QString>> SystemSerialLinks()
{
    QList<QPair<QString, QString>> links;
    const QDir byId(QStringLiteral("/dev/serial/by-id"));
    // QDir::System is needed because the links lead to device nodes, which QDir::Files alone
    // leaves out.
    for (const QFileInfo& entry :
        byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        links.append({ entry.absoluteFilePath(), entry.canonicalFilePath() });
    return links;
}

// The list must not be empty, since the first point seeds all four edges. The points (10, 5) and
// (2, 8) give a rectangle from (2, 5) to (10, 8).
QRectF PointBounds(const QList<QPointF>& points)
{
    qreal left = points.first().x(), right = left, top = points.first().y(), bottom = top;
    for (const QPointF& p : points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

} // namespace

JobControlWidget::JobControlWidget(QWidget* parent)
    : QDockWidget(parent)
    , ui(std::make_unique<Ui::JobControlWidget>())
{
    InitMachineWidgetResources();
    ui->setupUi(this);
    ui->cbChangeViewSpace->hide();
    ui->cbChangeViewSpace->setEnabled(false);
    ui->lblControllerState->hide();
    ui->lblControllerMessage->hide();
    ui->pbUnlock->hide();
    // The form's tooltips are kept here, after setupUi has set them, because ApplyStartLock
    // overwrites them during a lock and needs them to restore the buttons.
    frameToolTip = ui->pbFrame->toolTip();
    outlineFrameToolTip = ui->pbOFrame->toolTip();
    // Any port may be typed: a pseudo-terminal, a by-id link, a network
    // serial bridge's terminal.
    ui->cbSerialPort->setEditable(true);
    // Enter in the editable box adds no entry to the list; the typed text is handled by
    // onCbSerialPortTextEntered through the returnPressed connection below.
    ui->cbSerialPort->setInsertPolicy(QComboBox::NoInsert);
    listSerialLinks = &SystemSerialLinks;
    // A bare name is looked up under /dev, so "ttyUSB0" becomes "/dev/ttyUSB0"; anything that
    // starts with a slash is checked as typed.
    portExists = [](const QString& port) {
        const QString path = port.startsWith(QLatin1Char('/')) ? port : QStringLiteral("/dev/") + port;
        return QFileInfo(path).exists();
    };
    QIcon send(QStringLiteral(":/res/icons/arrow-up-6-128.png"));
    // The badge has to be added before setIcon, because the button keeps its own copy of the icon.
    AddIconBadge(send, QStringLiteral(":/res/icons/labs_outlined_128.png"));
    ui->pbSendFile->setIcon(send);

    listSerialPorts = [] {
        QList<SerialPortCandidate> ports;
        for (const QSerialPortInfo& info : LoadExcludedSerialPorts()) {
            SerialPortCandidate port;
            port.name = info.portName();
            port.location = info.systemLocation();
            // A port that reports no vendor or product identifier gets 0 here, so 0 means "not
            // known" to whoever reads the candidates.
            port.vendorId = info.hasVendorIdentifier() ? info.vendorIdentifier() : 0;
            port.productId = info.hasProductIdentifier() ? info.productIdentifier() : 0;
            port.manufacturer = info.manufacturer();
            port.description = info.description();
            ports.append(port);
        }
        return ports;
    };

    connect(ui->pbStart, &QPushButton::clicked, this, &JobControlWidget::onPbStartClicked);
    connect(ui->pbStop, &QPushButton::clicked, this, &JobControlWidget::onPbStopClicked);
    connect(ui->pbPause, &QPushButton::clicked, this, &JobControlWidget::onPbPauseClicked);
    connect(ui->pbResume, &QPushButton::clicked, this, &JobControlWidget::onPbResumeClicked);
    connect(ui->pbFrame, &QPushButton::clicked, this, &JobControlWidget::onPbFrameClicked);
    connect(ui->pbOFrame, &QPushButton::clicked, this, &JobControlWidget::onPbOFrameClicked);
    connect(ui->pbHome, &QPushButton::clicked, this, &JobControlWidget::onPbHomeClicked);
    connect(ui->pbSaveToUFile, &QPushButton::clicked, this, &JobControlWidget::onPbSaveToUFileClicked);
    connect(ui->pbRunFile, &QPushButton::clicked, this, &JobControlWidget::onPbRunFileClicked);
    connect(ui->pbSendFile, &QPushButton::clicked, this, &JobControlWidget::onPbSendFileClicked);
    // The project keeps the choice from the click on: every upload asks by
    // it (Send, and Run on a board that takes whole files).
    connect(ui->cbAskForSentName, &QCheckBox::clicked, this, [](bool checked) {
        // The clicked signal comes from the user and not from setChecked, so setting the box from
        // code does not mark the project as modified. The comparison does the same for a click
        // that changes nothing.
        Project* project = theApp.project;
        if (!project || project->askForSendName == checked) return;
        project->askForSendName = checked;
        project->modified = true;
    });
    // RefreshStatus sets this box with setChecked; because clicked is connected and not toggled,
    // that does not switch the work area again.
    connect(ui->cbChangeViewSpace, &QCheckBox::clicked, this, &JobControlWidget::onCbChangeViewSpaceClicked);

    connect(ui->pbDevices, &QPushButton::clicked, this, &JobControlWidget::onPbDevicesClicked);
    connect(ui->pbDevices, &QWidget::customContextMenuRequested, this,
        &JobControlWidget::onPbDevicesCustomContextMenuRequested);
    connect(
        ui->cbSerialPort, &QDynamicComboBox::popupShown, this, &JobControlWidget::onCbSerialPortPopupShown);
    // This signal also fires when code changes the index, for example while the list is being
    // filled, so the slot cannot assume that the user made the choice.
    connect(ui->cbSerialPort, &QComboBox::currentIndexChanged, this,
        &JobControlWidget::onCbSerialPortCurrentIndexChanged);
    connect(ui->cbSerialPort, &QWidget::customContextMenuRequested, this,
        &JobControlWidget::onCbSerialPortCustomContextMenuRequested);
    // lineEdit() is null for a combo box that is not editable, so this must stay after the
    // setEditable call above.
    connect(ui->cbSerialPort->lineEdit(), &QLineEdit::returnPressed, this,
        &JobControlWidget::onCbSerialPortTextEntered);
    connect(ui->pbUnlock, &QPushButton::clicked, this, &JobControlWidget::onPbUnlockClicked);
    connect(ui->cbDeviceList, &QComboBox::currentIndexChanged, this,
        &JobControlWidget::onCbDeviceListCurrentIndexChanged);
    connect(ui->cbDeviceList, &QWidget::customContextMenuRequested, this,
        &JobControlWidget::onCbDeviceListCustomContextMenuRequested);
}

// Defined here because the unique_ptr needs the complete Ui type to delete it, and
// ui_JobControlWidget.h supplies it.
JobControlWidget::~JobControlWidget() = default;

// Stores the bare pointer and does not delete the old host; null brings back the idle host from
// Host().
void JobControlWidget::SetHost(JobControlHost* newHost)
{
    host = newHost;
}

// Never returns null: without a host, calls land on one shared, default-built JobControlHost, so
// the handlers need no check of their own.
JobControlHost* JobControlWidget::Host() const
{
    static JobControlHost idle;
    return host ? host : &idle;
}

// While connected the dock can be neither closed nor switched off from its view menu.
// RefreshStatus calls this on each pass, so the features are touched just when the connection
// state changes, whereas a hidden dock is brought back on any connected pass.
void JobControlWidget::KeepAtHand(bool connected)
{
    if (connected != keptAtHand) {
        keptAtHand = connected;
        setFeatures(connected ? features() & ~DockWidgetClosable : features() | DockWidgetClosable);
        toggleViewAction()->setEnabled(!connected);
    }
    // A dock outside a window (a test's) has nowhere to come back to.
    if (connected && isHidden() && parentWidget()) {
        show();
        raise();
    }
}

void JobControlWidget::closeEvent(QCloseEvent* event)
{
    // Taking away DockWidgetClosable removes the close button, but a close() call still arrives
    // here and has to be refused as well.
    if (keptAtHand) {
        event->ignore();
        return;
    }
    QDockWidget::closeEvent(event);
}

void JobControlWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        ui->lsLaserStatus->refresh();
        // retranslateUi puts the form's own tooltips back, so during a lock the "Unlock or home"
        // hint must be set again.
        if (startLocked) ApplyStartLock();
    }
    QDockWidget::changeEvent(event);
}

// The fallback is the answer when no device is selected, so callers choose the behaviour they want
// for that case: true for RequireControlModeForSend, false for Checklist.
bool JobControlWidget::DeviceBool(const char* key, bool fallback) const
{
    bool value = fallback;
    if (theApp.currentDevice) ReadJsonBool(theApp.currentDevice->Settings, QLatin1StringView(key), value);
    return value;
}

// An open connection is not required: a port that is available is enough for sending, running a
// file or framing to go on.
bool JobControlWidget::Ready() const
{
    Protocol* protocol = theApp.protocol;
    return protocol && (protocol->IsConnected() || protocol->ConnectionPortAvailable());
}

void JobControlWidget::NoDeviceFound()
{
    ShowCritical(tr("No device found"), tr("The machine does not appear to be connected to your computer"));
}

// True means that the caller must drop the click. It takes both a monitor that is off, by this
// dock's flag or the host's, and the preference to ignore clicks then; the line is logged so that
// a dead button can be explained.
bool JobControlWidget::MonitorGuard(const char* line) const
{
    if (!(monitorOff || Host()->MonitorOff()) || !PrefIgnoreStartIfMonitorOff()) return false;
    qInfo().noquote() << QLatin1String(line);
    return true;
}

// Checks the entry's data and not its visible text, and applies to serial devices alone.
bool JobControlWidget::PortChoiceMissing() const
{
    UserDeviceDef* device = theApp.currentDevice;
    return device && device->ConnectionType == ConnectionType_Serial
        && ui->cbSerialPort->currentData().toString() == QLatin1String("(Choose)");
}

void JobControlWidget::onPbStartClicked()
{
    theApp.streamLine = 0;
    JobControlHost* h = Host();
    // Outside control mode the click just asks the host to switch modes, and a second click is
    // needed to go on. With no device selected the fallback is true, so the mode is required then
    // too.
    if (!h->IsControlMode() && DeviceBool("RequireControlModeForSend", true)) {
        h->ToggleControlOrEditMode();
        return;
    }
    if (MonitorGuard("Ignoring start button - monitor is off")) return;
    Protocol* protocol = theApp.protocol;
    // Without a protocol the click ends here either way; the user gets a message just when the
    // missing port choice explains it.
    if (!protocol) {
        if (PortChoiceMissing())
            ShowWarning(tr("No communication port chosen"),
                tr("Please choose a communication port to connect to\nin the drop down that says "
                   "'(Choose)' in the Device window."));
        return;
    }
    if (protocol->IsBusy()) return;
    // With this setting the click frames the job and returns, so RunStartChecklist is not reached
    // from here.
    if (DeviceBool("RequireFrameBeforeStart", false)) {
        onPbFrameClicked();
        return;
    }
    RunStartChecklist();
}

void JobControlWidget::onPbSendFileClicked()
{
    Project* project = theApp.project;
    // The box and the project can differ, because the box may have been set from code. The project
    // takes the box's value before the job is requested, since uploads ask by the project's copy.
    const bool ask = ui->cbAskForSentName->isChecked();
    if (project && project->askForSendName != ask) {
        project->askForSendName = ask;
        project->modified = true;
    }
    UserDeviceDef* device = theApp.currentDevice;
    // The checklist is shown before the connection is checked. A device with the option on but an
    // empty text skips it, and declining it ends the send.
    if (device && DeviceBool("Checklist", false) && !device->Checklist.isEmpty()
        && !ShowInfo(tr("Confirm Send"), device->Checklist, true, false))
        return;
    if (!theApp.protocol) return;
    if (!Ready()) {
        NoDeviceFound();
        return;
    }
    if (DeviceBool("EnableFerryloft", false)) {
        Host()->OpenCompanionSendWizard(this);
        return;
    }
    Host()->RequestJob(2);
}

void JobControlWidget::onPbSaveToUFileClicked()
{
    if (DeviceBool("SaveSingleFile", false))
        Host()->RequestJob(3);
    else
        Host()->OpenOperationsExport(this);
}

void JobControlWidget::onPbRunFileClicked()
{
    Protocol* protocol = theApp.protocol;
    if (!protocol || protocol->IsBusy()) return;
    if (!Ready()) {
        NoDeviceFound();
        return;
    }
    if (TheMachineControl) TheMachineControl->FireOffIfOn();
    Host()->RunGCodeFile(this);
}

void JobControlWidget::onPbStopClicked()
{
    DebugLine(QStringLiteral("Stop clicked"));
    Host()->FoldConsoleNotice();
    if (MonitorGuard("Ignoring stop button - monitor is off")) return;
    Protocol* protocol = theApp.protocol;
    // With no open connection nothing below runs, so the stream line, the tool switches and the
    // controls keep their state.
    if (!protocol || !protocol->IsConnected()) return;
    protocol->Stop(0);
    theApp.streamLine = 0;
    ToolSettings& tools = theApp.toolModel.settings();
    // The spindle is switched off whatever its recorded state, while coolant and vacuum are
    // touched just when they are on. The stop itself goes out before all three.
    tools.setSpindleEnabled(false, this);
    if (tools.coolantEnabled()) tools.setCoolantEnabled(false, this);
    if (tools.vacuumEnabled()) tools.setVacuumEnabled(false, this);
    // This enables the whole set, apart from buttons held by startLocked, so UpdateStartButton has
    // to come after it to narrow the set again.
    SetControlsEnabled(true);
    // Start, Frame and the file commands only where the project has something to run.
    Host()->UpdateStartButton();
}

// Pause and Resume act on a running job too: a feed hold and cycle start go
// out ahead of the job's lines.
void JobControlWidget::onPbPauseClicked()
{
    DebugLine(QStringLiteral("Pause clicked"));
    if (MonitorGuard("Ignoring start button - monitor is off")) return;
    Protocol* protocol = theApp.protocol;
    if (!protocol || !protocol->IsConnected()) return;
    protocol->Pause();
}

void JobControlWidget::onPbResumeClicked()
{
    DebugLine(QStringLiteral("Resume clicked"));
    if (MonitorGuard("Ignoring start button - monitor is off")) return;
    Protocol* protocol = theApp.protocol;
    if (!protocol || !protocol->IsConnected()) return;
    protocol->Resume();
}

void JobControlWidget::onPbUnlockClicked()
{
    Protocol* protocol = theApp.protocol;
    // Checked again although RefreshControllerState hides or disables the button, because the
    // controller's state can change between two refreshes.
    if (!protocol || !protocol->CanUnlock() || protocol->IsBusy()) return;
    const QString question = protocol->WaitsForReset()
        ? tr("The controller waits for a reset after its alarm. Reset it, then unlock it without homing "
             "the machine?\n\nHoming is recommended: after an alarm the machine position may be lost.")
        : tr("Unlock the controller without homing the machine?\n\nHoming is recommended: after an "
             "alarm the machine position may be lost.");
    if (!ShowQuestion(tr("Unlock the controller"), question, true, false)) return;
    protocol->Unlock();
}

// True means the refusal has been shown and the caller must send nothing.
bool JobControlWidget::RefuseWhileLocked()
{
    Protocol* protocol = theApp.protocol;
    if (!IsControllerLocked(protocol)) return false;
    ShowLockRefusal(protocol, this);
    return true;
}

void JobControlWidget::ShowLockRefusal(Protocol* protocol, QWidget* parent)
{
    QString text = tr("Unlock or home the machine first.");
    // The advice can be empty: a state that starts with "Alarm" while neither the lock nor the
    // reset flag is set counts as locked but has no advice, and the first sentence then stands
    // alone.
    const QString advice = LockAdvice(protocol);
    if (!advice.isEmpty()) text += QStringLiteral("\n") + advice;
    ShowWarning(tr("Machine Locked"), text, false, false, parent);
}

void JobControlWidget::onPbHomeClicked()
{
    Host()->HomeXY();
}

void JobControlWidget::onPbFrameClicked()
{
    FrameOutputShapes(false);
}

void JobControlWidget::onPbOFrameClicked()
{
    FrameOutputShapes(true);
}

// Frames the output's bounding rectangle, or with rubberBand the collected points themselves. The
// checks run first, then the points are gathered in up to two tries, and an out-of-bounds result
// needs the user's consent before the host moves the machine.
void JobControlWidget::FrameOutputShapes(bool rubberBand)
{
    Protocol* protocol = theApp.protocol;
    if (!protocol || protocol->IsBusy()) return;
    if (!Ready()) {
        NoDeviceFound();
        return;
    }
    // A locked controller refuses the frame's moves, and the program would
    // then reset it: nothing is sent.
    if (RefuseWhileLocked()) return;
    JobControlHost* h = Host();
    if (rubberBand) {
        // The outline needs a shape on the current page and otherwise ends without a message.
        const Project* project = theApp.project;
        if (!project || !project->FirstShapeOfCurrentPage()) return;
    }
    const QRectF stock = StockRectangle();
    const bool discard = PrefDiscardOutOfBounds();

    // This stays on just while points are collected, so each way out from here on must turn it off
    // again, the declined question included.
    if (rubberBand) h->SetVariableTextOutput(true);
    QList<QPointF> points = h->CollectFramePoints(0, discard);
    // The first try takes scope 0. If it finds nothing, a selection is tried with scope 2 without
    // asking; with no selection, scope 1 is used once the user agrees to frame all operations.
    if (points.isEmpty()) {
        if (h->HasSelection()) {
            points = h->CollectFramePoints(2, discard);
        } else {
            QString message;
            if (!discard)
                message = tr("There are no operations currently set to be output.");
            else if (rubberBand)
                message
                    = tr("There are no operations currently set to be output,<br> or they were discarded for "
                         "being out of bounds.");
            else
                message
                    = tr("There are no operations currently set to be output,\n or they were discarded for "
                         "being out of bounds.");
            const QString question = message + QStringLiteral("<br>  ")
                + tr("Would you like to Frame <u>All Operations</u> instead?");
            if (!ShowQuestion(tr("No Operations set to output"), question, true, false)) {
                if (rubberBand) h->SetVariableTextOutput(false);
                return;
            }
            points = h->CollectFramePoints(1, discard);
        }
    }
    if (rubberBand) h->SetVariableTextOutput(false);

    // The second try can come back empty too. PointBounds must not see an empty list, so this
    // return has to stay ahead of it; the rectangle frame ends here silently.
    if (points.isEmpty()) {
        if (rubberBand)
            ShowWarning(tr("Nothing to Output"),
                tr("There are no shapes assigned to the operations that are set to be output."));
        return;
    }
    bool outside = false;
    if (rubberBand) {
        for (const QPointF& p : std::as_const(points))
            outside = outside || Outside(stock, p);
    } else {
        // Two corners are enough, as they hold the smallest and largest X and Y. On a 400 x 300
        // stock the points (10, 10) and (410, 50) give the corner (410, 50), which is outside.
        const QRectF bounds = PointBounds(points);
        outside = Outside(stock, bounds.topLeft()) || Outside(stock, bounds.bottomRight());
    }
    if (outside
        && !ShowWarning(
            tr("Cut out of bounds"), tr("Cut might be out of bounds - Start Framing anyway?"), true, false))
        return;
    if (rubberBand)
        h->FramePoints(points);
    else
        h->FrameRectangle(PointBounds(points));
}

void JobControlWidget::onCbChangeViewSpaceClicked(bool checked)
{
    if (checked)
        theApp.workArea.UseDeviceArea();
    else
        theApp.workArea.UseStockArea();
}

void JobControlWidget::on_cbRequireControlMode_toggled(bool checked)
{
    // Changes the device's settings in memory; onPbStartClicked reads the same key at the next
    // click.
    if (theApp.currentDevice)
        theApp.currentDevice->Settings.insert(QStringLiteral("RequireControlModeForSend"), checked);
    Host()->UpdateStartButton();
}

void JobControlWidget::RefreshStatus()
{
    LaserStatus* status = ui->lsLaserStatus;
    QCheckBox* viewSpace = ui->cbChangeViewSpace;
    Protocol* protocol = theApp.protocol;
    if (!protocol) {
        // The box's own enabled flag tells whether the device view may still be in use. It is
        // disabled just below, so later passes without a protocol do not reset the work area
        // again. isEnabledTo ignores a disabled panel around the box, which isEnabled would not.
        if (viewSpace->isEnabledTo(this)) theApp.workArea.UseStockArea();
        viewSpace->setChecked(false);
        viewSpace->setEnabled(false);
        status->setState(0);
        // With no protocol this hides the state and message labels and the Unlock button, and
        // releases a start lock left from the last connection.
        RefreshControllerState(nullptr, false, false);
        KeepAtHand(false);
        return;
    }
    const bool busy = protocol->IsBusy();
    const bool connected = protocol->IsConnected();
    const float progress = protocol->GetJobProgress();
    const float elapsed = protocol->GetJobProgress2();
    const float remaining = protocol->GetJobProgress3();
    if (connected) {
        // Until the controller has reported a work offset the box and the device origin are left
        // as they are. Just the X and Y offsets are used.
        if (protocol->HasWorkOffset()) {
            viewSpace->setEnabled(true);
            viewSpace->setChecked(theApp.workArea.useDeviceArea);
            const MachineStatus machine = protocol->GetMachineStatus();
            theApp.workArea.SetDeviceOrigin(QPointF(machine.workOffset[0], machine.workOffset[1]));
        }
        // Until the controller answers the link counts as busy (its set-up
        // queries are still to go), but what the user needs to know is that
        // nothing answers.
        status->setState(!protocol->ControllerAnswered() ? 4 : busy ? 2 : 1);
    } else {
        if (viewSpace->isEnabledTo(this)) theApp.workArea.UseStockArea();
        status->setState(0);
        viewSpace->setChecked(false);
        viewSpace->setEnabled(false);
    }
    status->setProgress(progress);
    // Negative times become exactly -1 before any rounding: -0.3 would round to -0, which no
    // longer tests as below zero. Other times go to the nearest whole number, 12.6 to 13.
    status->setTimes(
        elapsed < 0 ? -1.0f : std::round(elapsed), remaining < 0 ? -1.0f : std::round(remaining));
    RefreshControllerState(protocol, connected, busy);
    KeepAtHand(connected);
}

// Names the link for messages, from the most to the least direct source: the open serial
// connection's port, the device's stored port, the device's Info text, then a general phrase. A
// port that starts with "(" is a placeholder such as "(Choose)" and is not shown as a name.
QString JobControlWidget::LinkDescription(Protocol* protocol)
{
    Connection* connection = protocol ? protocol->GetConnection() : nullptr;
    if (connection && connection->GetType() == ConnectionType_Serial) {
        // The cast is valid because the connection's type was checked just above.
        const QString port = static_cast<Connection_Serial*>(connection)->targetPortName;
        return port.isEmpty() || port.startsWith(QLatin1Char('(')) ? tr("the serial port") : port;
    }
    const UserDeviceDef* device = theApp.currentDevice;
    if (device && device->ConnectionType == ConnectionType_Serial) {
        const QString port = device->Settings.value(QLatin1String("TargetPort")).toString();
        return port.isEmpty() || port.startsWith(QLatin1Char('(')) ? tr("the serial port") : port;
    }
    return device && !device->Info.isEmpty() ? device->Info : tr("the connection");
}

void JobControlWidget::RefreshControllerState(Protocol* protocol, bool connected, bool busy)
{
    QLabel* state = ui->lblControllerState;
    QLabel* message = ui->lblControllerMessage;
    // The controller's error, lock and unlock state below are read only when this holds, so values
    // from before the answer are not shown.
    const bool answered = protocol && connected && protocol->ControllerAnswered();
    // An open port is no controller: "Ready" waits for its answer (the
    // status line says "Not Responding" meanwhile).
    if (protocol && connected && !answered) {
        state->setText(tr("No controller answered on %1").arg(LinkDescription(protocol)));
    } else {
        if (answered) {
            const QString reported = protocol->MachineState();
            const QString firmware = protocol->ControllerFirmware();
            QString text;
            if (!reported.isEmpty())
                text = firmware.isEmpty() ? tr("Controller: %1").arg(StateName(reported))
                                          : tr("Controller: %1 (%2)").arg(StateName(reported), firmware);
            else if (!firmware.isEmpty())
                text = tr("Controller: %1").arg(firmware);
            state->setText(text);
        }
    }
    // A closed connection leaves the old text in the label, so the label is hidden by the
    // connection and not by its text alone.
    state->setVisible(protocol && connected && !state->text().isEmpty());

    const bool locked = answered && protocol->IsAlarmLocked();
    const bool waitsForReset = answered && protocol->WaitsForReset();
    QString detail = answered ? protocol->LastControllerError() : QString();
    const QString advice = answered ? LockAdvice(protocol) : QString();
    // The last error comes first and the advice goes on a line of its own; with no error the
    // advice stands without a leading line break.
    if (!advice.isEmpty()) detail += (detail.isEmpty() ? QString() : QStringLiteral("\n")) + advice;
    if (message->text() != detail) message->setText(detail);
    message->setVisible(!detail.isEmpty());

    // While the controller is locked but busy, the button stays visible and is merely disabled.
    const bool canUnlock = answered && protocol->CanUnlock() && (locked || waitsForReset);
    ui->pbUnlock->setVisible(canUnlock);
    ui->pbUnlock->setEnabled(canUnlock && !busy);
    // Waiting for a reset, the controller takes nothing before it: the
    // button says that it resets first.
    const QString unlockText = waitsForReset ? tr("Reset and Unlock") : tr("Unlock");
    // The current text shows which variant is in place, so text and tooltip have to change
    // together.
    if (ui->pbUnlock->text() != unlockText) {
        ui->pbUnlock->setText(unlockText);
        ui->pbUnlock->setToolTip(waitsForReset
                ? tr("The controller waits for a reset after a critical alarm: reset it, then clear its "
                     "alarm lock without homing.\nHoming is recommended: after an alarm the machine "
                     "position may be lost.")
                : tr("Clear the controller's alarm lock without homing.\nHoming is recommended: after an "
                     "alarm the machine position may be lost."));
    }

    // Home while the controller reports homing off would only earn error:5.
    const bool homingOff = protocol && connected && protocol->ReportsHomingOff();
    // controlsEnabled is included because this runs on each refresh; without it a refresh would
    // enable Home again in the middle of a job.
    ui->pbHome->setEnabled(controlsEnabled && !homingOff);
    ui->pbHome->setToolTip(
        homingOff ? tr("Homing is disabled in the controller's settings ($22=0)") : HomeToolTip());

    const bool lockedNow = answered && IsControllerLocked(protocol);
    // Acts on a change alone, so a refresh does not keep overriding what the host has set on these
    // buttons. startLocked must be stored before ApplyStartLock, which reads it.
    if (lockedNow != startLocked) {
        startLocked = lockedNow;
        ApplyStartLock();
        // Start comes back as the project and the job controls allow.
        if (!startLocked && controlsEnabled) Host()->UpdateStartButton();
    }
}

// Any one of three signs counts as locked. The prefix test also covers states with a code, such as
// "Alarm:1". A controller that has not answered yet is not treated as locked.
bool JobControlWidget::IsControllerLocked(Protocol* protocol)
{
    if (!protocol || !protocol->IsConnected() || !protocol->ControllerAnswered()) return false;
    return protocol->IsAlarmLocked() || protocol->WaitsForReset()
        || protocol->MachineState().startsWith(QLatin1String("Alarm"));
}

QString JobControlWidget::LockAdvice(Protocol* protocol)
{
    if (!protocol || !protocol->IsConnected() || !protocol->ControllerAnswered()) return QString();
    // Tested before the plain lock because both can hold at once, and the reset then has to come
    // first.
    if (protocol->WaitsForReset())
        return tr("The controller waits for a reset: Reset and Unlock resets it, then unlocks it.");
    if (protocol->IsAlarmLocked())
        return tr("The controller is locked. Home the machine, or press Unlock if its position is known.");
    return QString();
}

void JobControlWidget::ApplyStartLock()
{
    // Start and both frames move the machine; Home and Unlock are the way out.
    for (QPushButton* button : { ui->pbStart, ui->pbFrame, ui->pbOFrame }) {
        if (startLocked) {
            button->setEnabled(false);
            button->setToolTip(tr("Unlock or home the machine first"));
        } else {
            button->setToolTip(button == ui->pbStart ? QString()
                    : button == ui->pbFrame          ? frameToolTip
                                                     : outlineFrameToolTip);
            // On release the buttons come back just when no job holds the controls. This does not
            // look at the project, so RefreshControllerState lets the host update Start
            // afterwards.
            if (controlsEnabled) button->setEnabled(true);
        }
    }
}

void JobControlWidget::SetControlsEnabled(bool enabled)
{
    // What could start a second job or move the machine; Pause, Resume and
    // Stop are never part of it, so they act while a job runs.
    controlsEnabled = enabled;
    // Each control's own state: while a tool window of the main window has
    // the panel disabled, every control reads as disabled, and a job that
    // starts then must still leave them off when the panel comes back.
    for (QWidget* widget :
        std::initializer_list<QWidget*> { ui->pbStart, ui->pbOperationsVsEditMode, ui->pbFrame, ui->pbOFrame,
            ui->pbSendFile, ui->pbRunFile, ui->pbSaveToUFile, ui->pbDevices, ui->pbHome, ui->cbSerialPort,
            ui->cbDeviceList, ui->cbRequireControlMode, ui->cbChangeViewSpace, ui->cbAskForSentName })
        if (widget->isEnabledTo(this) != enabled) widget->setEnabled(enabled);
    // The loop above may just have enabled Start and the frames, for example after Stop on a
    // controller in alarm, so the lock is put back on top.
    if (startLocked)
        for (QPushButton* button : { ui->pbStart, ui->pbFrame, ui->pbOFrame })
            button->setEnabled(false);
}

// Returns the data of the chosen entry, not the text in the edit field, so text still being typed
// does not count. With no entry chosen the result is empty.
QString JobControlWidget::SelectedPort() const
{
    return ui->cbSerialPort->currentData().toString();
}

void JobControlWidget::SetButtonIconSize(const QSize& size)
{
    // An unchanged size costs nothing, so this may be called on every layout change.
    if (size == buttonIconSize) return;
    for (QPushButton* button :
        { ui->pbPause, ui->pbResume, ui->pbStop, ui->pbStart, ui->pbSendFile, ui->pbFrame, ui->pbOFrame,
            ui->pbSaveToUFile, ui->pbRunFile, ui->pbHome, ui->pbShowLaserPos, ui->pbDevices })
        button->setIconSize(size);
    buttonIconSize = size;
}
