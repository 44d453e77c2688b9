/*
 * Runs a wizard that scans the serial ports for controllers and lets the user pick one of them.
 * Entering page 1 sets up the list columns, runs the scan and fills the list, in that order. The
 * scan puts its results in devices, and the tree shows them row for row, so a row index is also
 * the index into devices. Selecting a row decides whether Finish is enabled, and accepting the
 * wizard stores the chosen entry in selectedDevice.
 */
#include "ui/device/widgets/DeviceDiscoveryWizard.h"

#include "ui_DeviceDiscoveryWizard.h"

#include "CoreGui/laser/ConnectionTypeInfo.h"
#include "core/StartupTables.h"
#include "ui/device/SerialControllerProbe.h"
#include "ui/device/SerialPortScan.h"
#include "ui/device/widgets/WizardPictures.h"

#include <QAbstractButton>
#include <QProgressDialog>

// Shared by all wizards and empty unless set. It runs after the default callbacks are in place and
// just before the scan starts, so it can replace any of them.
std::function<void(SerialPortScan& scan)> DeviceDiscoveryWizard::configureScan;

DeviceDiscoveryWizard::DeviceDiscoveryWizard(QWidget* parent)
    : QWizard(parent)
    , ui(std::make_unique<Ui::DeviceDiscoveryWizard>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setPixmap(QWizard::BackgroundPixmap, WizardPictures::Backdrop());
    setButtonText(QWizard::NextButton, tr("Next", "go to the next page"));
}

DeviceDiscoveryWizard::~DeviceDiscoveryWizard() = default;

QStringList DeviceDiscoveryWizard::RowTexts(const DiscoveredDevice& d)
{
    // arg() works on the literal alone, before the name is joined to it, so a "%1" inside a device
    // name stays as it is. A 300 by 200 device on COM3 at 115200 reads "Name (300mm x 200mm) at
    // COM3 115200 baud"; an empty port or a zero baud rate drops its part.
    QString info
        = d.displayName + QStringLiteral(" (%1mm x %2mm)").arg(int(d.workWidth)).arg(int(d.workHeight));
    if (!d.portName.isEmpty()) info += QStringLiteral(" at ") + d.portName;
    if (d.baudRate != 0) info += QStringLiteral(" %1 baud").arg(d.baudRate);
    QString type;
    // Tested first, so an unsupported DSP or galvo controller shows as not supported.
    if (!d.supported)
        type = tr("(Not Supported)", "unsupported controller type");
    else if (d.isDsp)
        type = tr("(DSP)", "dsp controller type");
    else if (d.isGalvo)
        type = tr("(Galvo)", "galvo controller type");
    else
        type = tr("(G-code)", "gcode controller type");
    const ConnectionTypeInfo* connection = FindConnectionType(d.connectionType);
    return { info, type, connection ? connection->label : QString() };
}

void DeviceDiscoveryWizard::on_DeviceDiscoveryWizard_currentIdChanged(int id)
{
    // The other pages need no setup. Coming back to page 1 scans again.
    if (id != 1) return;
    SetupDeviceColumns();
    ScanSerialPorts();
    FillDeviceList();
}

void DeviceDiscoveryWizard::SetupDeviceColumns()
{
    ui->tvDevices->setColumnCount(3);
    ui->tvDevices->setHeaderLabels(
        { tr("Device info"), tr("Type", "device type"), tr("Connection", "connection type") });
    ui->tvDevices->setColumnWidth(0, 300);
    ui->tvDevices->setColumnWidth(1, 60);
    ui->tvDevices->setColumnWidth(2, 90);
}

void DeviceDiscoveryWizard::ScanSerialPorts()
{
    QProgressDialog progress(tr("Scanning for connected devices..."), QString(), 0, 0, this);
    progress.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    progress.setCancelButton(nullptr);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumWidth(300);
    progress.setMinimumDuration(0);

    SerialPortScan scan;
    // The callbacks hold progress by reference, so they must not be called after this function
    // returns.
    scan.setRange = [&](int lo, int hi) { progress.setRange(lo, hi); };
    scan.setValue = [&](int value) { progress.setValue(value); };
    scan.probe = [&progress](QList<DiscoveredDevice>& found, const QString& port, ProbeKind kind, int value) {
        SerialControllerProbe probe;
        probe.setProgress = [&progress](int v) { progress.setValue(v); };
        return probe.ProbeSerialPort(found, port, kind, value);
    };
    if (configureScan) configureScan(scan);
    scan.Run(devices);
    progress.close();
}

void DeviceDiscoveryWizard::FillDeviceList()
{
    setButtonText(QWizard::FinishButton, tr("Add Device"));
    ui->tvDevices->clear();
    // Keep the order of devices and add no other top-level rows: the selection and accept handlers
    // look entries up by row.
    for (const DiscoveredDevice& d : std::as_const(devices))
        ui->tvDevices->addTopLevelItem(new QTreeWidgetItem(RowTexts(d)));
    // Selecting the first row triggers the selection handler, which sets Finish by that device's
    // support; an empty list has no row to trigger it.
    if (ui->tvDevices->topLevelItemCount() == 0)
        SetFinishEnabled(false);
    else
        ui->tvDevices->topLevelItem(0)->setSelected(true);
}

void DeviceDiscoveryWizard::SetFinishEnabled(bool enabled)
{
    if (QAbstractButton* finish = button(QWizard::FinishButton)) finish->setEnabled(enabled);
}

void DeviceDiscoveryWizard::on_tvDevices_itemSelectionChanged()
{
    ui->lblStatus->clear();
    const QList<QTreeWidgetItem*> selected = ui->tvDevices->selectedItems();
    if (selected.isEmpty()) {
        SetFinishEnabled(false);
        return;
    }
    const int row = ui->tvDevices->indexOfTopLevelItem(selected.first());
    if (row < 0 || row >= devices.size()) return;
    if (!devices[row].supported) {
        ui->lblStatus->setText(tr("The selected device is not currently supported by %1.").arg(ProductName));
        SetFinishEnabled(false);
        return;
    }
    SetFinishEnabled(true);
}

void DeviceDiscoveryWizard::on_DeviceDiscoveryWizard_accepted()
{
    const QList<QTreeWidgetItem*> selected = ui->tvDevices->selectedItems();
    // Without a selection selectedDevice keeps its earlier value.
    if (selected.isEmpty()) return;
    const int row = ui->tvDevices->indexOfTopLevelItem(selected.first());
    if (row >= 0 && row < devices.size()) selectedDevice = devices[row];
}
