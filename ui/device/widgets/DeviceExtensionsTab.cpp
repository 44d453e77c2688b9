#include "ui/device/widgets/DeviceExtensionsTab.h"

#include "CoreGui/laser/ProtocolDescriptor.h"
#include "app/BuildInfo.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"
#include "ui/device/widgets/PendantBindingPanel.h"
#include "ui/device/widgets/PendantControlWidget.h"

#include <QGridLayout>
#include <QHostAddress>
#include <QTcpServer>

#include "ui_DeviceExtensionsTab.h"

std::function<bool(int port)> DeviceExtensionsTab::portIsFree = [](int port) {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, quint16(port));
};
// The receiver app takes G-code files: offered for the devices driven by a
// G-code protocol.
std::function<bool(const UserDeviceDef& device)> DeviceExtensionsTab::ferryloftAvailable
    = [](const UserDeviceDef& device) {
          const ProtocolDescriptor* descriptor = FindProtocolDescriptor(device.Name);
          return descriptor && descriptor->Category() == QLatin1String("GCode");
      };
std::function<void(UserDeviceDef* device, const DeviceExtensionsTab::Changes& changes)>
    DeviceExtensionsTab::restartApiServers;

DeviceExtensionsTab::DeviceExtensionsTab(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::DeviceExtensionsTab>())
{
    ui->setupUi(this);
    ui->lblNetworkStatus->clear();
    connect(ui->pPendantControl, &PendantBindingPanel::bindRequested, this,
        &DeviceExtensionsTab::OnBindRequested);
    SetPendantPanel(new PendantControlWidget(this));
    UpdatePortControls();
    connect(ui->cbEnableFixedPort, &QCheckBox::toggled, this, [this] {
        UpdatePortControls();
        UpdatePortStatus();
    });
    connect(ui->sbFixedPort, &QSpinBox::valueChanged, this, [this] {
        autoPort = false;
        UpdatePortStatus();
    });
}

DeviceExtensionsTab::~DeviceExtensionsTab() = default;

void DeviceExtensionsTab::SetPendantPanel(PendantBindingPanel* panel)
{
    if (!panel || panel == ui->pPendantControl) return;
    auto* grid = ui->gridLayout;
    delete grid->replaceWidget(ui->pPendantControl, panel);
    delete ui->pPendantControl;
    ui->pPendantControl = panel;
    panel->setObjectName(QStringLiteral("pPendantControl"));
    panel->setParent(this);
    connect(panel, &PendantBindingPanel::bindRequested, this, &DeviceExtensionsTab::OnBindRequested);
    panel->SetDevice(device);
}

PendantBindingPanel* DeviceExtensionsTab::PendantPanel() const
{
    return ui->pPendantControl;
}

int DeviceExtensionsTab::FirstFreePort(int first, int count, const std::function<bool(int)>& isFree)
{
    for (int port = first; port < first + count && port <= 65535; ++port)
        if (!isFree || isFree(port)) return port;
    return 0;
}

void DeviceExtensionsTab::SetDevice(UserDeviceDef* value)
{
    device = value;
    bool ferryloft = false;
    const bool offered = device && !IsReleaseBuild() && ferryloftAvailable && ferryloftAvailable(*device);
    if (offered) ReadJsonBool(device->Settings, QLatin1StringView("EnableFerryloft"), ferryloft);
    ui->cbFerryloft->setChecked(offered && ferryloft);
    ui->cbFerryloft->setVisible(offered);
    ui->pPendantControl->SetDevice(device);
    ui->grpAppApi->setVisible(true);

    const QSignalBlocker blockCheck(ui->cbEnableFixedPort);
    const QSignalBlocker blockPort(ui->sbFixedPort);
    ui->cbEnableFixedPort->setChecked(device && device->RestAppApiEnabled);
    UpdatePortControls();
    const int stored = device ? device->RestAppApiPort : 0;
    if (stored != 0) {
        ui->sbFixedPort->setValue(stored);
        autoPort = false;
    } else {
        ui->sbFixedPort->setValue(FirstFreePort(FirstProposedPort, ProposedPortCount, portIsFree));
        autoPort = true;
    }
    UpdatePortStatus();
}

DeviceExtensionsTab::Changes DeviceExtensionsTab::ApplyFixedPort()
{
    Changes changes;
    changes.pendant = ui->pPendantControl->Apply();
    if (!device) return changes;
    const bool enabled = ui->cbEnableFixedPort->isChecked();
    if (device->RestAppApiEnabled != enabled) {
        device->RestAppApiEnabled = enabled;
        changes.api = true;
    }
    // A proposed port is only a suggestion until the switch is turned on.
    const int port = ui->sbFixedPort->value();
    if (device->RestAppApiPort != port && (enabled || !autoPort)) {
        device->RestAppApiPort = port;
        changes.api = true;
        autoPort = false;
    }
    return changes;
}

DeviceExtensionsTab::Changes DeviceExtensionsTab::Apply()
{
    const Changes changes = ApplyFixedPort();
    if (device && device == theApp.currentDevice && (changes.pendant || changes.api) && restartApiServers)
        restartApiServers(device, changes);
    return changes;
}

void DeviceExtensionsTab::SaveToDevice(UserDeviceDef* target)
{
    if (!target) return;
    WriteJsonBool(target->Settings, QLatin1StringView("EnableFerryloft"), ui->cbFerryloft->isChecked());
}

void DeviceExtensionsTab::OnBindRequested(UserDeviceDef* pUserDevice)
{
    emit bindRequested(pUserDevice);
    // Binding a pendant to the current device needs the port it will use now,
    // before the dialog is accepted.
    // Even without a change: the owner then asks the running pendant server
    // for its pairing address.
    if (pUserDevice && pUserDevice == theApp.currentDevice && pUserDevice == device && restartApiServers) {
        const Changes changes = ApplyFixedPort();
        restartApiServers(device, changes);
        UpdatePortStatus();
    }
}

void DeviceExtensionsTab::UpdatePortControls()
{
    const bool on = ui->cbEnableFixedPort->isChecked();
    ui->sbFixedPort->setEnabled(on);
    ui->lblFixedPort->setEnabled(on);
}

void DeviceExtensionsTab::UpdatePortStatus()
{
    if (!ui->cbEnableFixedPort->isChecked()) {
        ui->lblNetworkStatus->clear();
        ui->lblNetworkStatus->setToolTip(QString());
        return;
    }
    const bool external = theApp.preferences && theApp.preferences->RestAllowNetwork;
    const QString text = external ? tr("Port %1 - Externally Accessible") : tr("Port %1 - Local Access Only");
    ui->lblNetworkStatus->setText(text.arg(ui->sbFixedPort->value()));
    ui->lblNetworkStatus->setToolTip(
        tr("Local vs external system API access is set under Settings > Extensions."));
}
