// The current device: its protocol and connection, and the parts of the
// window that follow what the protocol can do.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/ConnectionTypeInfo.h"
#include "CoreGui/laser/Connection_HTTP_Sync.h"
#include "CoreGui/laser/Connection_LibUSB.h"
#include "CoreGui/laser/Connection_Serial.h"
#include "CoreGui/laser/Connection_TCP.h"
#include "CoreGui/laser/Connection_TCP_Relay.h"
#include "CoreGui/laser/Connection_UDP.h"
#include "CoreGui/laser/Connection_WebApi.h"
#include "CoreGui/laser/DeviceProtocol.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/ProtocolHooks.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "cnc/ProjectOperationsBinding.h"
#include "cnc/cncToolLibrary.h"
#include "controls/LaserStatus.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "machine/widgets/CNCControlDock.h"
#include "machine/widgets/CNCControlWidget.h"
#include "mainwindow/DockPanels.h"
#include "project/Project.h"
#include "ui/widgets/OperationsLibrary.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDebug>
#include <QDockWidget>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QThread>

namespace {

// What the window asks of a protocol beyond its class's own queries: the G-code
// protocols run the focus test and trace outline frames, only the custom
// G-code protocol has a verbose console switch, and no protocol refuses the
// centre finder or blocks the outline frame.
bool IsGCodeProtocol(Protocol* protocol)
{
    return dynamic_cast<Protocol_GCode_Base*>(protocol) != nullptr;
}

Protocol_GCode_Custom* VerboseProtocol(Protocol* protocol)
{
    return dynamic_cast<Protocol_GCode_Custom*>(protocol);
}

bool SettingBool(const QJsonObject& settings, const char* key, bool fallback)
{
    bool value = fallback;
    ReadJsonBool(settings, QLatin1StringView(key), value);
    return value;
}

QIcon VendorDeviceIcon(const UserDeviceDef* device)
{
    if (device) {
        const QJsonObject vendor = device->Settings.value(QLatin1String("VendorInfo")).toObject();
        const QByteArray png
            = QByteArray::fromBase64(vendor.value(QLatin1String("device_png")).toString().toLatin1());
        QPixmap picture;
        if (!png.isEmpty() && picture.loadFromData(png)) return QIcon(picture);
    }
    return QIcon(QStringLiteral(":/res/icons/blank.png"));
}

void ShowDock(QDockWidget* dock, bool shown)
{
    if (!dock) return;
    dock->setEnabled(shown);
    dock->setVisible(shown);
}

} // namespace

QDockWidget* MainWindow::RegisteredDock(const char* key) const
{
    return dockPanels.value(QLatin1String(key));
}

void MainWindow::RestorePanelVisibility()
{
    const UserDeviceDef* device = theApp.currentDevice;
    if (!device) return;
    for (auto it = dockPanels.cbegin(); it != dockPanels.cend(); ++it) {
        QDockWidget* dock = it.value();
        if (!dock) continue;
        const bool shown = SettingBool(
            device->Settings, it.key().toLatin1().constData(), dockPanelDefaults.value(it.key(), true));
        if (dock->isVisibleTo(this) != shown) dock->setVisible(shown);
    }
}

void MainWindow::CloseCurrentDevice()
{
    if (statusLabel) statusLabel->clear();
    bool released = false;
    if (Protocol* protocol = theApp.protocol) {
        protocol->Shutdown();
        protocol->deleteLater();
        theApp.protocol = nullptr;
        released = true;
    }
    protocolReady = false;
    if (Connection* connection = theApp.connection) {
        connection->Close();
        connection->deleteLater();
        theApp.connection = nullptr;
        released = true;
    }
    ResetPrintAndCut();
    theApp.toolModel.Reset();
    // The next pair must not meet the old one: its deletions run now.
    if (released) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void MainWindow::SetControlPanelDevice(UserDeviceDef* device)
{
    if (m_controlDock) m_controlDock->controlWidget()->UpdateForDevice(device);
}

void MainWindow::SetVerboseConsole(bool on)
{
    if (Protocol_GCode_Custom* protocol = VerboseProtocol(theApp.protocol)) protocol->verboseOutput = on;
}

void MainWindow::ApplyVendorMenu(const QJsonObject& deviceSettings, const UserDeviceDef* device)
{
    QAction* menuAction = ui->menuVendorInfo->menuAction();
    menuAction->setVisible(false);
    const QJsonValue info = deviceSettings.value(QLatin1String("VendorInfo"));
    if (!info.isObject()) return;
    const QJsonObject vendor = info.toObject();
    const auto text = [&vendor](const char* key) { return vendor.value(QLatin1String(key)).toString(); };
    QString title = text("vendor_menu");
    if (title.isEmpty()) title = text("vendor_name");
    if (!title.isEmpty()) {
        menuAction->setText(title);
        menuAction->setVisible(true);
    }
    const std::pair<const char*, QAction*> links[] = {
        { "vendor_url", ui->actionVendor_URL },
        { "support_url", ui->actionSupport_URL },
        { "support_email", ui->actionSupport_Email },
        { "community_url", ui->actionCommunity_URL },
    };
    for (const auto& [key, action] : links) {
        const QString value = text(key);
        action->setEnabled(!value.isEmpty());
        action->setData(value);
    }
    ui->actionVendor_URL->setIcon(VendorDeviceIcon(device));
}

void MainWindow::ConfigureConnection(
    Connection* connection, const UserDeviceDef* device, const QString& portText)
{
    const QString host = portText.isEmpty() ? device->Info : portText;
    Protocol* protocol = theApp.protocol;
    switch (connection->GetType()) {
    case ConnectionType_UDP: {
        quint16 local = 0;
        quint16 remote = 0;
        if (!protocol->GetUdpPorts(local, remote)) local = remote = 0;
        auto* udp = static_cast<Connection_UDP*>(connection);
        udp->SetPorts(local, remote);
        udp->SetHost(host, 0);
        break;
    }
    case ConnectionType_TCP: {
        quint16 port = 0;
        if (protocol->GetNetworkPort(port)) {
            auto* tcp = static_cast<Connection_TCP*>(connection);
            tcp->SetPorts(port, port);
            tcp->SetHost(host, 0);
        } else {
            qDebug() << "Protocol::GetTCPPort() failed - TCP connection unsupported by this protocol object";
        }
        break;
    }
    case ConnectionType_TCP_Relay: {
        auto* relay = static_cast<Connection_TCP_Relay*>(connection);
        relay->SetPorts(5005, 5005);
        relay->SetHost(host, 0);
        break;
    }
    case ConnectionType_HTTP_Sync:
        static_cast<Connection_HTTP_Sync*>(connection)->SetHost(host);
        break;
    case ConnectionType_Serial:
        if (!portText.isEmpty()) static_cast<Connection_Serial*>(connection)->SetTargetPort(portText);
        break;
    case ConnectionType_LibUSB:
        if (!portText.isEmpty()) static_cast<Connection_LibUSB*>(connection)->portText = portText;
        break;
    case ConnectionType_WebApi:
        static_cast<Connection_WebApi*>(connection)->SetHost(host);
        break;
    default:
        break;
    }
}

void MainWindow::SetCurrentDevice(UserDeviceDef* device, const QString& portText, bool doConnect)
{
    qDebug() << "Set current device:";
    qDebug() << "pDev" << static_cast<const void*>(device);
    qDebug() << "strPort" << portText;
    qDebug() << "doConnect" << doConnect;

    CloseCurrentDevice();
    QDockWidget* console = RegisteredDock("DockState_Console");
    QDockWidget* macros = RegisteredDock("DockState_Macros");
    if (!device) {
        ui->actionMachine_Settings->setVisible(false);
        ui->actionRotary_Setup->setVisible(false);
        // The form's placeholder title is no vendor's.
        ui->menuVendorInfo->menuAction()->setVisible(false);
        ShowDock(console, false);
        ShowDock(macros, false);
        SetControlPanelDevice(nullptr);
        // Nothing may keep pointing at a device that the caller may now delete.
        theApp.currentDevice = nullptr;
        RestartRestForDevice();
        return;
    }

    // The settings of the device current when the call began: a switch is
    // made by a first call with the new device and a second one connecting it.
    const QJsonObject settings = theApp.currentDevice ? theApp.currentDevice->Settings : QJsonObject();
    RestorePanelVisibility();

    Protocol* protocol = CreateProtocol(device);
    if (!protocol) return;
    theApp.protocol = protocol;
    madeProtocol = protocol;
    protocol->msgCallback = &messageQueue;
    // The stream thread resets the overrides at the end of a job; the reset is thread-safe.
    if (auto* gcode = dynamic_cast<Protocol_GCode_Base*>(protocol))
        connect(
            gcode, &Protocol_GCode_Base::overridesReset, this, [this] { ResetOverrides(); },
            Qt::DirectConnection);
    protocol->SetDevice(device);
    ShareProjectStockWithProtocol(m_operations ? &m_operations->cncSetup : nullptr);
    device->ProtocolFlag = VerboseProtocol(protocol) != nullptr;
    device->ProtocolFlag2 = false;
    protocolReady = false;

    Connection* connection = CreateConnection(device->ConnectionType, protocol->WantsAsyncConnection());
    if (!connection) {
        protocol->Shutdown();
        protocol->deleteLater();
        theApp.protocol = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return;
    }
    theApp.connection = connection;
    madeConnection = connection;

    theApp.workArea.SetDeviceSize({ device->Width, device->Height });
    m_preferences->mirrorX = device->MirrorX;
    m_preferences->mirrorY = device->MirrorY;

    const auto setType = [](UnitInfo& record, int type) {
        if (record.type != type) record.SetType(type);
    };
    setType(theApp.deviceUnits, m_preferences->GetUnits());
    setType(theApp.controlUnits, m_preferences->GetControlUnits());
    setType(theApp.designUnits, m_preferences->units);
    if (SettingBool(settings, "LinkDesignAndControlUnits", true)) {
        setType(theApp.designUnits, theApp.controlUnits.type);
        m_preferences->SetDefaultUnits(theApp.controlUnits.type);
    }
    SyncUnitControls();

    ApplyVendorMenu(settings, device);

    ui->actionMachine_Settings->setVisible(protocol->HasFirmwareSettings());
    if (auto* status = findChild<LaserStatus*>()) status->setAutoFeed(false);
    ui->actionCenter_Finder->setVisible(true);
    ui->actionInterval_Test->setVisible(false);

    if (protocol->CanCommunicate()) {
        ShowDock(console, true);
        ShowDock(macros, true);
        if (VerboseProtocol(protocol) && consoleVerbose) SetVerboseConsole(consoleVerbose());
        if (refreshMacroButtons) refreshMacroButtons();
    } else {
        ShowDock(console, false);
        ShowDock(macros, false);
    }
    ui->actionFocus_Test->setVisible(IsGCodeProtocol(protocol));

    // The job panel's buttons, found by name: the panel builds them.
    const auto button = [this](const char* name) { return findChild<QAbstractButton*>(QLatin1String(name)); };
    if (QAbstractButton* frame = button("pbOFrame")) frame->setVisible(IsGCodeProtocol(protocol));
    const bool canSave = protocol->SupportsFileOutput();
    QAbstractButton* saveButton = button("pbSaveToUFile");
    QAbstractButton* runButton = button("pbRunFile");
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

    const bool send = protocol->UploadsWholeFile() || SettingBool(settings, "EnableFerryloft", false);
    if (QAbstractButton* sendButton = button("pbSendFile")) {
        sendButton->setVisible(send);
        sendButton->setEnabled(send && canSave);
    }
    if (QWidget* askName = findChild<QWidget*>(QStringLiteral("cbAskForSentName"))) askName->setVisible(send);
    if (QAbstractButton* start = button("pbStart"))
        start->setVisible(!(send && SettingBool(settings, "DisableStart", false)));

    theApp.toolModel.settings().LoadFromDevice(device->Settings);
    if (m_controlDock) {
        CNCControlWidget* panel = m_controlDock->controlWidget();
        panel->UpdateForDevice(device);
        m_controlDock->setEnabled(true);
        panel->UpdateUnitLabels();
        panel->UpdateForDevice(device);
        panel->ToolSettingsChanged(this);
    }

    ConfigureConnection(connection, device, portText);

    if (doConnect) {
        protocol->SetConnection(connection);
        // The link opens on its own thread; the protocol's start waits for it.
        connection->Connect();
        QThread::msleep(50);
        if (protocol->Init()) protocolReady = true;
    }

    if (cncToolLibrary* library = theApp.toolLibrary) {
        if (!library->Load(device->LastDevLibraryPath) && !library->Load(m_preferences->LastLibraryPath))
            library->Clear();
    }
    if (m_operationsLibraryDock) m_operationsLibraryDock->setDevice(device);
    ui->dwTop->UpdateColumns();

    // The job anchors: an empty page takes the preferences', a drawn one keeps its own.
    if (m_project) {
        if (m_project->FirstShapeOfCurrentPage()) {
            m_preferences->SetAlignH(m_project->uiPrefs.alignH);
            m_preferences->SetAlignV(m_project->uiPrefs.alignV);
        } else {
            m_project->uiPrefs.FromPreferences(*m_preferences);
        }
    }

    ApplySimpleMode(m_preferences->SimpleMode);
    // Another machine: what the last one reported no longer applies.
    if (device->GUID != theApp.currentDeviceGuid) theApp.toolModel.state().Reset(nullptr);
    theApp.currentDevice = device;
    theApp.currentDeviceGuid = device->GUID;

    sendLaserEvent(LE_REDRAW);
    sendLaserEvent(LE_LAYERS_CHANGED);
    sendLaserEvent(LE_TOOL_SETTINGS_CHANGED);
    UpdateWindowTitle();
    RestartRestForDevice();
}
