#pragma once

#include "controls/MainWindowPanelHost.h"
#include "controls/QNumEditChange.h"
#include "controls/QXYControlChange.h"
#include "editor/EditWindowHost.h"
#include "mainwindow/window/StartupChecks.h"

class MainWindow;

// The window's answers to what the libraries below it ask, each a member of
// the window that forwards to it, so that the window itself derives from
// QMainWindow alone.

// What the design view asks beyond its tools' needs.
class WindowEditHost final : public EditWindowHost
{
public:
    explicit WindowEditHost(MainWindow& window)
        : window(window)
    {
    }

    void SetToolMode(int mode) override;
    void UpdateSelectionInfo() override;
    void DeleteSelection(bool cut) override;
    void FrameSelection() override;
    void ShowCursorReadout(const QString& text) override;
    void ApplyToolButtonSize(int size, QToolBar* toolBar) override;
    bool TickSuspended() const override;
    void SetBackgroundCaptureSaveEnabled(bool enabled) override;
    CutSetting* FocusedOperation() const override;

private:
    MainWindow& window;
};

// What the device lists and the job panel ask; installed while the window
// lives (MainWindowPanelHost::instance()).
class WindowPanelHost final : public MainWindowPanelHost
{
public:
    explicit WindowPanelHost(MainWindow& window)
        : window(window)
    {
    }

    UserDeviceDef* lastLoadedProfileDevice() const override;
    void EnableJobControls(bool enable) override;
    void setJobPanelHoming(bool homing) override;

private:
    MainWindow& window;
};

// What the start-up checks need of the window.
class WindowStartupHost final : public StartupChecksHost
{
public:
    explicit WindowStartupHost(MainWindow& window)
        : window(window)
    {
    }

    QWidget* StartupParent() override;
    Preferences& StartupPreferences() override;
    void ScheduleTask(int delayMs, std::function<void()> task) override;
    void ExitProgram(int code) override;
    void OpenDeviceManager() override;
    void ApplySimpleMode(bool simple) override;
    bool ProjectLoaded() const override;
    bool OfferRestoreFromBackup() override;
    void NewProjectSetup() override;
    void StartVendorEditSession() override;
    void CleanVendorEditFolder() override;
    void SetUpVendorEditProject() override;
    void UpdateWebFiles() override;
    void StartAutoUpdateCheck() override;

private:
    MainWindow& window;
};

// The user's edits of the numeric toolbar's position, size, scale and
// rotation fields.
class ToolbarEditReceiver final : public QXYControlChange, public QNumEditChange
{
public:
    explicit ToolbarEditReceiver(MainWindow& window)
        : window(window)
    {
    }

    void xyChanged(QXYControl* control, bool isX, float value) override;
    void valueChanged(QNumEdit* edit, float value) override;

private:
    MainWindow& window;
};
