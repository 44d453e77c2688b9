#pragma once

#include "mainwindow/machine/MachineSession.h"

#include <QPointer>

#include <functional>
#include <memory>

class CutBuildReporter;
class MainWindow;
class QDockWidget;
class QJsonObject;
class StaticSimulationWidget;

// The window's side of the machine session: the parts of the window that
// follow the current device and what its protocol can do, and the window's
// machine parts it builds and hands to the session: the job road with the
// job views, the G-code list, the job panel's link, the console and macro
// docks, the REST servers and the command port.
class WindowMachineHost : public MachineSessionHost
{
public:
    explicit WindowMachineHost(MainWindow& window);

    // The session, with the window's REST servers and command port.
    std::unique_ptr<MachineSession> MakeSession();

    // Construction steps of the window, in its order: the machine control
    // with the "Move" dock over it and the console and the macros dock among
    // the docks, the job road with the G-code list and the job views, the
    // job panel's link.
    void BuildControlDock();
    void BuildMachineDocks();
    void BuildJobRoad();
    void BuildJobControl();
    // The design view's job checks: the toolpath preview, the troubleshooter
    // and the tab wizard, started from the operations list.
    void BuildPreviewTools();
    // The REST servers and their firewall question, once (WindowRestServers.h).
    void SetupRest();
    // What the settings window previews and asks.
    void ShowSettingsDialog();
    // The progress dialog and questions of the preview tool's build.
    CutBuildReporter* BuildReporter();
    // The operations list's selected operation, asked without requiring the
    // list's focus; before the list is built, none.
    CutSetting* SelectedOperation() const { return selectedOperation ? selectedOperation() : nullptr; }

    // Entering control mode lists the job in the G-code view; leaving stops the view.
    void ControlModeJobView(bool entering);
    // The job's G-code in the control layout's list.
    void ShowGCodeView();
    // Every registered dock shown or hidden by the current device's settings.
    void RestorePanelVisibility();
    void SetControlPanelDevice(UserDeviceDef* device);

    Preferences* machinePreferences() const override;
    Project* machineProject() const override;
    const CNCProjectSetup* machineStockSetup() const override;
    QList<Shape*> machineSelection() const override;
    Matrix2 machinePrintAndCutTransform() const override;
    float controlXYSpeed() const override;
    void clearMachineStatus() override;
    void resetPrintAndCut() override;
    void showNoDevice() override;
    void restorePanelVisibility() override { RestorePanelVisibility(); }
    void resetOverrides() override;
    void shareProjectStock() override;
    void syncUnitControls() override;
    void shapeForDevice(UserDeviceDef* device, Protocol* protocol, const QJsonObject& settings) override;
    void updateControlPanel(UserDeviceDef* device) override;
    void finishDeviceSwitch(UserDeviceDef* device) override;
    void updateWindowTitle() override;
    void restartRestForDevice() override;
    void deviceSettingsApplied(UserDeviceDef* device) override;
    void showStatusText(const QString& text) override;
    void raiseConsole() override;
    void showDeviceError(const QString& headline, const QString& detail, bool alarm) override;
    void appendConsoleLine(const QString& line, int code) override;
    void queuePrompt(MachinePrompt prompt, const QString& text) override;
    void applyFontScale(float fontSize) override;
    void applyToolButtonSize(int size) override;
    void reloadShxFonts() override;
    void restartRestForNetworkAccess() override;
    void requestRestart() override;

private:
    MachineSession& Session() const;
    QDockWidget* RegisteredDock(const char* key) const;
    void ApplyVendorMenu(const QJsonObject& deviceSettings, const UserDeviceDef* device);
    void BuildJobPreview();
    WindowRestServers::Actions RestActions();
    WindowCommandPort::Actions CommandActions();

    MainWindow& window;
    // The control layout's job view beside the G-code list.
    QPointer<StaticSimulationWidget> simulation;
    std::shared_ptr<CutBuildReporter> buildReporter;
    std::function<CutSetting*()> selectedOperation;
    // The command port's "START" is taken and its questions have not run yet.
    bool portStartWaiting = false;
};
