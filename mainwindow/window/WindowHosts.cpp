#include "mainwindow/window/WindowHosts.h"
#include "mainwindow/MainWindow.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "project/Project.h"

void WindowEditHost::SetToolMode(int mode)
{
    window.SetToolMode(mode);
}

void WindowEditHost::UpdateSelectionInfo()
{
    window.UpdateSelectionInfo();
}

void WindowEditHost::DeleteSelection(bool cut)
{
    window.DeleteSelection(cut);
}

void WindowEditHost::FrameSelection()
{
    window.FrameSelection();
}

void WindowEditHost::ShowCursorReadout(const QString& text)
{
    window.ShowCursorReadout(text);
}

void WindowEditHost::ApplyToolButtonSize(int size, QToolBar* toolBar)
{
    window.ApplyToolButtonSize(size, toolBar);
}

bool WindowEditHost::TickSuspended() const
{
    return window.TickSuspended();
}

void WindowEditHost::SetBackgroundCaptureSaveEnabled(bool enabled)
{
    window.SetBackgroundCaptureSaveEnabled(enabled);
}

CutSetting* WindowEditHost::FocusedOperation() const
{
    return window.FocusedOperation();
}

UserDeviceDef* WindowPanelHost::lastLoadedProfileDevice() const
{
    return window.lastLoadedProfileDevice();
}

void WindowPanelHost::EnableJobControls(bool enable)
{
    window.EnableJobControls(enable);
}

void WindowPanelHost::setJobPanelHoming(bool homing)
{
    window.setJobPanelHoming(homing);
}

void ToolbarEditReceiver::xyChanged(QXYControl* control, bool isX, float value)
{
    window.xyChanged(control, isX, value);
}

void ToolbarEditReceiver::valueChanged(QNumEdit* edit, float value)
{
    window.valueChanged(edit, value);
}

QWidget* WindowStartupHost::StartupParent()
{
    return &window;
}

Preferences& WindowStartupHost::StartupPreferences()
{
    return window.WindowPreferences();
}

void WindowStartupHost::ScheduleTask(int delayMs, std::function<void()> task)
{
    window.ScheduleTask(delayMs, std::move(task));
}

void WindowStartupHost::ExitProgram(int code)
{
    window.ExitProgram(code);
}

void WindowStartupHost::OpenDeviceManager()
{
    if (!window.openDeviceManager) return;
    QString settingsDevice;
    window.openDeviceManager(&window, settingsDevice);
}

void WindowStartupHost::ApplySimpleMode(bool simple)
{
    window.ApplySimpleMode(simple);
}

bool WindowStartupHost::ProjectLoaded() const
{
    const Project* project = window.project();
    return project && !project->fileName.isEmpty();
}

bool WindowStartupHost::OfferRestoreFromBackup()
{
    return window.OfferRestoreFromBackup();
}

void WindowStartupHost::NewProjectSetup()
{
    window.NewProjectSetup();
}

void WindowStartupHost::StartVendorEditSession()
{
    if (window.startVendorEditSession) window.startVendorEditSession();
}

void WindowStartupHost::CleanVendorEditFolder()
{
    if (window.cleanVendorEditFolder) window.cleanVendorEditFolder();
}

void WindowStartupHost::SetUpVendorEditProject()
{
    if (Project* project = window.project()) {
        if (window.applyDeviceProjectDefaults) window.applyDeviceProjectDefaults();
        project->LoadPageSetup();
    }
    sendLaserEvent(LE_PROJECT_REPLACED);
}

void WindowStartupHost::UpdateWebFiles()
{
    window.UpdateWebFiles();
}

void WindowStartupHost::StartAutoUpdateCheck()
{
    window.start_auto_update_check();
}
