#pragma once

#include "app/UserDeviceDef.h"
#include "net/beacon/BeaconRecords.h"

#include <QHash>
#include <QString>
#include <QWizard>

#include <memory>

class QListWidgetItem;
namespace Beacon {
class NetworkBeacon;
}
namespace Ui {
class MDNSDeviceFinderWizard;
}

// Lists the machines that network discovery finds, keeps the list current
// while it is open (stale and lost ones stay, greyed, until Refresh), and
// makes a device definition from the one the user picks through the
// discovery profile that found it.
class MDNSDeviceFinderWizard : public QWizard
{
    Q_OBJECT
public:
    static constexpr int PollMs = 500;
    // Ticks after a Refresh before it can be clicked again.
    static constexpr int RefreshTicks = 6;

    explicit MDNSDeviceFinderWizard(QWidget* parent = nullptr);
    ~MDNSDeviceFinderWizard() override;

    // After the dialog closed: the device made on acceptance, and 1 when there is one.
    UserDeviceDef device;
    int deviceChosen = 0;

    // Lists or updates the endpoint's row (one row per key, whatever its case).
    void ListEndpoint(const Beacon::Endpoint& endpoint, int event);
    // The tool tip of an endpoint's row: its port and its properties.
    static QString ToolTip(const Beacon::Endpoint& endpoint);

    void accept() override;
    void reject() override;

protected:
    void timerEvent(QTimerEvent* event) override;

private slots:
    void on_MDNSDeviceFinderWizard_currentIdChanged(int id);
    void on_pbRefresh_clicked();
    void on_lwDevices_itemSelectionChanged();
    void on_lwDevices_itemDoubleClicked(QListWidgetItem* item);

private:
    void ClearList();
    void AddKnownEndpoints();
    void ResetStatusTexts();
    void UpdateFinish();
    void StopTimer();
    bool DeviceFromItem(const QListWidgetItem* item, UserDeviceDef& def);

    std::unique_ptr<Ui::MDNSDeviceFinderWizard> ui;
    Beacon::NetworkBeacon* beacon = nullptr;
    QHash<QString, Beacon::Endpoint> endpointsByKey;
    int timerId = 0;
    int refreshCountdown = 0;
};
