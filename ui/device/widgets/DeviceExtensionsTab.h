#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class PendantBindingPanel;
class UserDeviceDef;
namespace Ui {
class DeviceExtensionsTab;
}

// The extensions tab of the device settings dialog: the phone pendant
// binding, the switch for sending output to the Ferryloft receiver app, and
// the device's permanent application-API port. SetDevice loads a device,
// Apply and SaveToDevice write the tab back; the owner saves the profile.
class DeviceExtensionsTab : public QWidget
{
    Q_OBJECT

public:
    // What applying changed: the pendant binding, the fixed-port settings.
    struct Changes
    {
        bool pendant = false;
        bool api = false;
    };

    // Ports tried for a profile that has none: FirstProposedPort and the
    // next ProposedPortCount - 1.
    static constexpr int FirstProposedPort = 20000;
    static constexpr int ProposedPortCount = 100;

    explicit DeviceExtensionsTab(QWidget* parent = nullptr);
    ~DeviceExtensionsTab() override;

    // Replaces the form's empty pendant panel (the tab takes ownership).
    void SetPendantPanel(PendantBindingPanel* panel);
    PendantBindingPanel* PendantPanel() const;

    void SetDevice(UserDeviceDef* device);
    UserDeviceDef* Device() const { return device; }
    // Writes the fixed-port switch and port into the device (a proposed port
    // only while the switch is on) and applies the pendant panel; for the
    // current device the API servers are restarted when anything changed.
    Changes Apply();
    // Writes the Ferryloft switch into the device's settings.
    void SaveToDevice(UserDeviceDef* target);
    void UpdatePortStatus();
    // The port shown was proposed because the device had none stored.
    bool PortAutoChosen() const { return autoPort; }

    // The first port from `first` on (count tried) that the free test
    // accepts; 0 when none is.
    static int FirstFreePort(int first, int count, const std::function<bool(int)>& isFree);

    // Whether a TCP port can be bound on this machine; tests replace it.
    static std::function<bool(int port)> portIsFree;
    // Whether the Ferryloft link is offered for the device; null offers it
    // for none.
    static std::function<bool(const UserDeviceDef& device)> ferryloftAvailable;
    // Restarts the REST servers of the current device after its settings
    // changed; null while the application API is not running.
    static std::function<void(UserDeviceDef* device, const Changes& changes)> restartApiServers;

signals:
    void bindRequested(UserDeviceDef* pUserDevice);

private:
    void OnBindRequested(UserDeviceDef* pUserDevice);
    Changes ApplyFixedPort();
    void UpdatePortControls();

    std::unique_ptr<Ui::DeviceExtensionsTab> ui;
    UserDeviceDef* device = nullptr;
    bool autoPort = false;
};
