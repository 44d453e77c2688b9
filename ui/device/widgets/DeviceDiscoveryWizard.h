#pragma once

#include "ui/device/DiscoveredDevice.h"

#include <QList>
#include <QStringList>
#include <QWizard>

#include <functional>
#include <memory>

class SerialPortScan;
namespace Ui {
class DeviceDiscoveryWizard;
}

// Finds the controllers on the serial ports: page 0 asks the user to connect
// the machine, entering page 1 probes every port (blocking, with a progress
// dialog) and lists what answered. Finish ("Add Device") keeps a copy of the
// selected record for the caller, who makes the device profile from it.
class DeviceDiscoveryWizard : public QWizard
{
    Q_OBJECT
public:
    explicit DeviceDiscoveryWizard(QWidget* parent = nullptr);
    ~DeviceDiscoveryWizard() override;

    // The record chosen on acceptance; defaults otherwise.
    const DiscoveredDevice& SelectedDevice() const { return selectedDevice; }
    const QList<DiscoveredDevice>& Devices() const { return devices; }

    // The three column texts of a record's row.
    static QStringList RowTexts(const DiscoveredDevice& device);

    // Sets up a scan before it runs (tests replace its ports and probe).
    static std::function<void(SerialPortScan& scan)> configureScan;

private slots:
    void on_DeviceDiscoveryWizard_currentIdChanged(int id);
    void on_tvDevices_itemSelectionChanged();
    void on_DeviceDiscoveryWizard_accepted();

private:
    void SetupDeviceColumns();
    void ScanSerialPorts();
    void FillDeviceList();
    void SetFinishEnabled(bool enabled);

    std::unique_ptr<Ui::DeviceDiscoveryWizard> ui;
    DiscoveredDevice selectedDevice;
    QList<DiscoveredDevice> devices;
};
