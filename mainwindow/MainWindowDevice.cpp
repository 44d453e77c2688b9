// The window's side of the machine session: the parts of the window that
// follow the current device and what its protocol can do.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/ProtocolHooks.h"
#include "CoreGui/laser/Protocol_GCode_Base.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "cnc/ProjectOperationsBinding.h"
#include "controls/EasySpeedWidget.h"
#include "controls/LaserStatus.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"
#include "machine/widgets/CNCControlDock.h"
#include "machine/widgets/CNCControlWidget.h"
#include "mainwindow/DockPanels.h"
#include "project/Project.h"
#include "ui/operations/widgets/OperationsView.h"
#include "ui/widgets/OperationsLibrary.h"

#include <QAbstractButton>
#include <QDockWidget>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QTimer>

namespace {

// What the window asks of a protocol beyond its class's own queries: the G-code
// protocols run the focus test and trace outline frames, and no protocol
// refuses the centre finder or blocks the outline frame.
bool IsGCodeProtocol(Protocol* protocol)
{
    // The cast succeeds for any class derived from Protocol_GCode_Base, and a null protocol gives
    // false because dynamic_cast of a null pointer is null.
    return dynamic_cast<Protocol_GCode_Base*>(protocol) != nullptr;
}

// Reads one boolean setting. The result starts as the fallback, so that is what comes back when
// ReadJsonBool writes nothing into it.
bool SettingBool(const QJsonObject& settings, const char* key, bool fallback)
{
    bool value = fallback;
    ReadJsonBool(settings, QLatin1StringView(key), value);
    return value;
}

// Decodes the picture a vendor embeds in the device settings as Base64 text. A null device, a
// missing key or bytes that are no image all end at the blank icon, so the caller gets a usable
// path in each case.
QIcon VendorDeviceIcon(const UserDeviceDef* device)
{
    if (device) {
        const QJsonObject vendor = device->Settings.value(QLatin1String("VendorInfo")).toObject();
        const QByteArray png
            = QByteArray::fromBase64(vendor.value(QLatin1String("device_png")).toString().toLatin1());
        QPixmap picture;
        // A missing key reads as an empty string and so as empty bytes; loadFromData reports false
        // for bytes that no image format accepts.
        if (!png.isEmpty() && picture.loadFromData(png)) return QIcon(picture);
    }
    return QIcon(QStringLiteral(":/res/icons/blank.png"));
}

// Enables and shows together, so that a dock the protocol cannot serve is not left enabled behind
// the scenes. A null dock is skipped, which lets callers pass the result of RegisteredDock
// unchecked.
void ShowDock(QDockWidget* dock, bool shown)
{
    if (!dock) return;
    dock->setEnabled(shown);
    dock->setVisible(shown);
}

} // namespace

QDockWidget* MainWindow::RegisteredDock(const char* key) const
{
    // A key that was never registered yields a null pointer, not an error.
    return dockPanels.value(QLatin1String(key));
}

// Brings the registered docks to the visibility stored in the current device's settings. The
// dock's registration key is also the name of its setting. Without a device the docks stay as they
// are.
void MainWindow::RestorePanelVisibility()
{
    const UserDeviceDef* device = theApp.currentDevice;
    if (!device) return;
    for (auto it = dockPanels.cbegin(); it != dockPanels.cend(); ++it) {
        QDockWidget* dock = it.value();
        if (!dock) continue;
        // The device's own setting comes first, then the panel's default, then true: a key found
        // in neither place shows its dock. The temporary byte array lives until the whole
        // expression ends, so the pointer is good for the duration of the call.
        const bool shown = SettingBool(
            device->Settings, it.key().toLatin1().constData(), dockPanelDefaults.value(it.key(), true));
        // isVisibleTo answers for the dock itself even while the window is still hidden, when
        // isVisible would be false for every dock. Comparing first avoids needless show and hide
        // calls.
        if (dock->isVisibleTo(this) != shown) dock->setVisible(shown);
    }
}

void MainWindow::SetControlPanelDevice(UserDeviceDef* device)
{
    // A null device is passed on as it is; ShowNoDevice uses that to tell the panel that there is
    // none.
    if (m_controlDock) m_controlDock->controlWidget()->UpdateForDevice(device);
}

void MainWindow::ApplyVendorMenu(const QJsonObject& deviceSettings, const UserDeviceDef* device)
{
    QAction* menuAction = ui->menuVendorInfo->menuAction();
    // Hidden first, so that the early return and an empty title both leave no vendor menu; it
    // comes back only once a title is known.
    menuAction->setVisible(false);
    const QJsonValue info = deviceSettings.value(QLatin1String("VendorInfo"));
    if (!info.isObject()) return;
    const QJsonObject vendor = info.toObject();
    const auto text = [&vendor](const char* key) { return vendor.value(QLatin1String(key)).toString(); };
    QString title = text("vendor_menu");
    // vendor_menu wins over vendor_name: an empty vendor_menu with a vendor_name of "Bench" titles
    // the menu "Bench". With both empty the menu stays hidden, though its links are still filled
    // in below.
    if (title.isEmpty()) title = text("vendor_name");
    if (!title.isEmpty()) {
        menuAction->setText(title);
        menuAction->setVisible(true);
    }
    // Pairs each settings key with the action that carries its link. A further link needs only a
    // row here and its action in the form.
    const std::pair<const char*, QAction*> links[] = {
        { "vendor_url", ui->actionVendor_URL },
        { "support_url", ui->actionSupport_URL },
        { "support_email", ui->actionSupport_Email },
        { "community_url", ui->actionCommunity_URL },
    };
    for (const auto& [key, action] : links) {
        const QString value = text(key);
        // A link without a value is greyed, and its data is overwritten with the empty text, so
        // the previous device's address does not linger in it.
        action->setEnabled(!value.isEmpty());
        action->setData(value);
    }
    ui->actionVendor_URL->setIcon(VendorDeviceIcon(device));
}

// What SetCurrentDevice shows of a device, before its link opens.
void MainWindow::ShapeForDevice(UserDeviceDef* device, Protocol* protocol, const QJsonObject& settings)
{
    // The protocol is used without a check throughout and must not be null. The device only goes
    // on to the vendor icon, which copes with null.
    QDockWidget* console = RegisteredDock("DockState_Console");
    QDockWidget* macros = RegisteredDock("DockState_Macros");
    ApplyVendorMenu(settings, device);

    ui->actionMachine_Settings->setVisible(protocol->HasFirmwareSettings());
    // Auto feed is switched off with each device shaped here; the status widget is searched for
    // because it may not exist.
    if (auto* status = findChild<LaserStatus*>()) status->setAutoFeed(false);
    ui->actionCenter_Finder->setVisible(true);
    ui->actionInterval_Test->setVisible(false);

    // RestorePanelVisibility sets the visibility of registered docks too, but not whether they are
    // enabled, so for a dock both reach, the later call decides whether it shows.
    ShowDock(console, protocol->CanCommunicate());
    ShowDock(macros, protocol->CanCommunicate());
    ui->actionFocus_Test->setVisible(IsGCodeProtocol(protocol));

    // The job panel's buttons, found by name: the panel builds them.
    const auto button = [this](const char* name) { return findChild<QAbstractButton*>(QLatin1String(name)); };
    // The lookup goes by object name, so renaming a button in the panel compiles but makes this
    // null, and the button is then silently left alone.
    if (QAbstractButton* frame = button("pbOFrame")) frame->setVisible(IsGCodeProtocol(protocol));
    const bool canSave = protocol->SupportsFileOutput();
    QAbstractButton* saveButton = button("pbSaveToUFile");
    QAbstractButton* runButton = button("pbRunFile");
    // The texts are built only when there is a file type to name; a type name of "ABC" gives "Save
    // ABC" and "Run ABC". Otherwise the old texts stay, on controls that are hidden just below.
    if (canSave) {
        const QString type = protocol->GetOutputFileTypeName();
        const QString saveText = tr("Save %1", "Save <laser file format name>").arg(type);
        if (saveButton) saveButton->setText(saveText);
        ui->actionSave_cut_file->setText(saveText);
        if (runButton) runButton->setText(tr("Run %1", "Run / execute <laser file format name>").arg(type));
    }
    if (saveButton) saveButton->setVisible(canSave);
    if (runButton) runButton->setVisible(canSave);
    ui->actionSave_cut_file->setVisible(canSave);

    // Sending is offered when the protocol uploads whole files or when the device's settings ask
    // for it.
    const bool send = protocol->UploadsWholeFile() || SettingBool(settings, "EnableFerryloft", false);
    if (QAbstractButton* sendButton = button("pbSendFile")) {
        sendButton->setVisible(send);
        // Visible and enabled are separate: with EnableFerryloft set and a protocol without file
        // output, the send button shows but is greyed.
        sendButton->setEnabled(send && canSave);
    }
    if (QWidget* askName = findChild<QWidget*>(QStringLiteral("cbAskForSentName"))) askName->setVisible(send);
    // Start disappears only when sending is offered and DisableStart is set. With DisableStart
    // alone it stays, since there would be no send button in its place.
    if (QAbstractButton* start = button("pbStart"))
        start->setVisible(!(send && SettingBool(settings, "DisableStart", false)));
}

void MainWindow::ShowNoDevice()
{
    ui->actionMachine_Settings->setVisible(false);
    ui->actionRotary_Setup->setVisible(false);
    // The form's placeholder title is no vendor's.
    ui->menuVendorInfo->menuAction()->setVisible(false);
    // The console and macros are disabled as well as hidden; ShapeForDevice enables them again for
    // a protocol that can communicate.
    ShowDock(RegisteredDock("DockState_Console"), false);
    ShowDock(RegisteredDock("DockState_Macros"), false);
    SetControlPanelDevice(nullptr);
}

void MainWindow::UpdateControlPanelForDevice(UserDeviceDef* device)
{
    if (!m_controlDock) return;
    CNCControlWidget* panel = m_controlDock->controlWidget();
    panel->UpdateForDevice(device);
    m_controlDock->setEnabled(true);
    panel->UpdateUnitLabels();
    panel->UpdateForDevice(device);
    panel->ToolSettingsChanged(this);
}

void MainWindow::FinishDeviceSwitch(UserDeviceDef* device)
{
    // The docks and the project are each optional here, so each is tested before it is used.
    if (m_operationsLibraryDock) m_operationsLibraryDock->setDevice(device);
    ui->dwTop->UpdateColumns();

    // The job anchors: an empty page takes the preferences', a drawn one keeps its own.
    if (m_project) {
        if (m_project->FirstShapeOfCurrentPage()) {
            // Here the copy runs from the project into the preferences, and in the other branch
            // from the preferences into the project.
            m_preferences->SetAlignH(m_project->uiPrefs.alignH);
            m_preferences->SetAlignV(m_project->uiPrefs.alignV);
        } else {
            m_project->uiPrefs.FromPreferences(*m_preferences);
        }
    }
    ApplySimpleMode(m_preferences->SimpleMode);
}

// The window's side of the machine session.
class WindowMachineHost : public MachineSessionHost
{
public:
    // The host keeps only a reference, so the window must outlive it.
    explicit WindowMachineHost(MainWindow& window)
        : window(window)
    {
    }

    // The pointers handed out stay owned by the window, and may be null; the session must not
    // delete them.
    Preferences* machinePreferences() const override { return window.m_preferences.get(); }
    Project* machineProject() const override { return window.m_project.get(); }
    const CNCProjectSetup* machineStockSetup() const override
    {
        // This points into the operations object, so it is valid only as long as that object is;
        // without operations the answer is null.
        return window.m_operations ? &window.m_operations->cncSetup : nullptr;
    }
    QList<Shape*> machineSelection() const override { return window.selection.shapes; }
    Matrix2 machinePrintAndCutTransform() const override { return window.printAndCutTransform; }
    float controlXYSpeed() const override
    {
        CNCControlWidget* panel = window.m_controlDock ? window.m_controlDock->controlWidget() : nullptr;
        // Without a control dock the speed reads as zero, which callers must take as "no panel" as
        // well as a real value.
        return panel ? panel->xySpeed()->value() : 0.0f;
    }
    void clearMachineStatus() override
    {
        if (QLabel* label = window.StatusLabel()) label->clear();
    }
    void resetPrintAndCut() override { window.ResetPrintAndCut(); }
    void showNoDevice() override { window.ShowNoDevice(); }
    void restorePanelVisibility() override { window.RestorePanelVisibility(); }
    void resetOverrides() override { window.ResetOverrides(); }
    void shareProjectStock() override
    {
        // Null is passed on when there are no operations, so the call is made in both cases.
        ShareProjectStockWithProtocol(window.m_operations ? &window.m_operations->cncSetup : nullptr);
    }
    void syncUnitControls() override { window.SyncUnitControls(); }
    void shapeForDevice(UserDeviceDef* device, Protocol* protocol, const QJsonObject& settings) override
    {
        window.ShapeForDevice(device, protocol, settings);
    }
    void updateControlPanel(UserDeviceDef* device) override { window.UpdateControlPanelForDevice(device); }
    void finishDeviceSwitch(UserDeviceDef* device) override { window.FinishDeviceSwitch(device); }
    void updateWindowTitle() override { window.UpdateWindowTitle(); }
    void restartRestForDevice() override { window.RestartRestForDevice(); }
    // Refreshes what depends on the settings of a device already in use: panel, unit labels,
    // columns and simple mode. Unlike a switch, it leaves the vendor menu and the job buttons
    // alone.
    void deviceSettingsApplied(UserDeviceDef* device) override
    {
        if (window.m_controlDock) {
            CNCControlWidget* panel = window.m_controlDock->controlWidget();
            panel->UpdateForDevice(device);
            panel->UpdateUnitLabels();
        }
        if (OperationsView* view = window.operationsView()) view->UpdateColumns();
        window.ApplySimpleMode(window.m_preferences->SimpleMode);
    }
    void showStatusText(const QString& text) override
    {
        if (QLabel* label = window.StatusLabel()) label->setText(text);
    }
    void raiseConsole() override
    {
        if (window.showConsole) window.showConsole();
    }
    void showDeviceError(const QString& headline, const QString& detail, bool alarm) override
    {
        if (window.showDeviceError) window.showDeviceError(headline, detail, alarm);
    }
    void appendConsoleLine(const QString& line, int code) override
    {
        if (window.consoleLine) window.consoleLine(line, code);
    }
    // Each prompt is started by a timer, so this returns to the session before the prompt opens.
    // The window is the timer's context object, so nothing fires once it is gone.
    void queuePrompt(MachinePrompt prompt, const QString& text) override
    {
        switch (prompt) {
        case MachinePrompt::PauseRequest:
            // The text waits in a member because a slot started by a timer receives no arguments.
            // The size and alarm prompts make no use of the text.
            window.pendingMachineStatus = text;
            QTimer::singleShot(50, &window, &MainWindow::ShowMachineStatusMsg);
            break;
        case MachinePrompt::SizeMismatch:
            QTimer::singleShot(50, &window, &MainWindow::ShowMachineSizeMismatch);
            break;
        case MachinePrompt::Alarm2Help:
            QTimer::singleShot(50, &window, &MainWindow::ShowAlarm2Help);
            break;
        case MachinePrompt::ConnectionLostHelp:
            // The link may be gone when the help asks.
            window.lostLinkName = text;
            QTimer::singleShot(50, &window, &MainWindow::ShowConnectionLostHelp);
            break;
        }
    }
    void applyFontScale(float fontSize) override { window.ApplyFontScale(fontSize); }
    void applyToolButtonSize(int size) override { window.ApplyToolButtonSize(size); }
    void reloadShxFonts() override { window.LoadShxFonts(); }
    void restartRestForNetworkAccess() override { window.RestartRestForNetworkAccess(); }
    void requestRestart() override { window.RequestRestart(true, false); }

private:
    MainWindow& window;
};

std::unique_ptr<MachineSessionHost> MainWindow::MakeMachineHost(MainWindow& window)
{
    // The class is local to this source, so the caller sees and owns it only through the
    // MachineSessionHost interface.
    return std::make_unique<WindowMachineHost>(window);
}
