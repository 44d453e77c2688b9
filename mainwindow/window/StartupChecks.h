#pragma once

#include <functional>

class Preferences;
class QDialog;
class QWidget;

// What the start-up checks need of the window they bring into use.
class StartupChecksHost
{
public:
    virtual ~StartupChecksHost() = default;

    // The window the questions stand over, and its preferences record.
    virtual QWidget* StartupParent() = 0;
    virtual Preferences& StartupPreferences() = 0;

    // Work after a delay (a timer), and the end of the program.
    virtual void ScheduleTask(int delayMs, std::function<void()> task) = 0;
    virtual void ExitProgram(int code) = 0;

    // The device manager's own dialog; nothing without one.
    virtual void OpenDeviceManager() = 0;
    virtual void ApplySimpleMode(bool simple) = 0;

    // The open project came from a file.
    virtual bool ProjectLoaded() const = 0;
    // After a crash: offers to load the backup; true when it was loaded.
    virtual bool OfferRestoreFromBackup() = 0;
    // The checks end without the offer: what waited for it goes on.
    virtual void ForgoRestoreOffer() = 0;
    virtual void NewProjectSetup() = 0;

    // Vendor-bundle edit mode: its session, the removal of a stale working
    // folder, and the open project set up from the current device.
    virtual void StartVendorEditSession() = 0;
    virtual void CleanVendorEditFolder() = 0;
    virtual void SetUpVendorEditProject() = 0;

    // The downloads of the web files and the automatic update check.
    virtual void UpdateWebFiles() = 0;
    virtual void StartAutoUpdateCheck() = 0;
};

// The checks that bring a freshly shown window into a usable state: the
// licence agreement, the usage-data question, a tool library, at least one
// device, the crash recovery; then the new-project set-up or the update
// tasks.
class StartupChecks
{
public:
    explicit StartupChecks(StartupChecksHost& host)
        : host(host)
    {
    }

    void Run();
    // The delayed tasks after the checks: web files, update check and, for
    // the first instance, the unsent crash reports.
    void RunUpdateCheck();

    // Seams; unset, the real thing runs. Whether usage data must be sent,
    // how the set-up question runs, and the device list opened with its
    // start-up flag when there is no device (else the device manager).
    std::function<bool()> telemetryMandatory;
    std::function<int(QDialog& dialog)> runStartupDialog;
    std::function<void(QWidget* parent)> openStartupDeviceManager;
    // The window's delayed work (a timer) and the end of the program, for
    // these checks and the display checks.
    std::function<void(int delayMs, std::function<void()> task)> scheduleTask;
    std::function<void(int code)> exitProgram;
    // Vendor-bundle edit mode: its session, the removal of a stale working
    // folder, the current device's defaults for the project.
    std::function<void()> startVendorEditSession;
    std::function<void()> cleanVendorEditFolder;
    std::function<void()> applyDeviceProjectDefaults;

private:
    bool CheckLicenceAgreement();
    void ProvideToolLibrary(bool vendorEdit);
    void AddDummyDevice();

    StartupChecksHost& host;
};
