#pragma once

class UserDeviceDef;

// What the device lists and the job status label need of the main window,
// which sits above this library: it implements this and installs itself for
// its lifetime. Without a host the widgets skip these calls.
class MainWindowPanelHost
{
public:
    virtual ~MainWindowPanelHost() = default;

    // The device most recently loaded from a device-profile file; null when
    // none was loaded or it has gone.
    virtual UserDeviceDef* lastLoadedProfileDevice() const = 0;
    // The job panel's controls on or off; homing keeps them on.
    virtual void EnableJobControls(bool enable) = 0;
    // The flag the job panel's Home button raises so that the panel stays
    // usable while the machine is busy homing.
    virtual void setJobPanelHoming(bool homing) = 0;
    // Runs the job panel's Stop; false when the window has no job panel.
    virtual bool PressStop() { return false; }

    // The installed host, or null; not owned.
    static MainWindowPanelHost* instance();
    static void install(MainWindowPanelHost* host);
};
