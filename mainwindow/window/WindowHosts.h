#pragma once

#include "controls/MainWindowPanelHost.h"
#include "controls/QNumEditChange.h"
#include "controls/QXYControlChange.h"
#include "editor/EditWindowHost.h"
#include "editor/ToolMainWindow.h"
#include "mainwindow/window/StartupChecks.h"

#include <memory>

class DisplayChecksHost;
class MainWindow;
class ToolModesHost;

// The window's hosts of its display checks and tool modes, made in
// MainWindowDisplayChecks.cpp and MainWindowModes.cpp.
std::unique_ptr<DisplayChecksHost> MakeWindowDisplayChecksHost(MainWindow& window);
std::unique_ptr<ToolModesHost> MakeWindowModesHost(MainWindow& window);

// The window's answers to what the libraries below it ask, each a member of
// the window that forwards to it, so that the window itself derives from
// QMainWindow alone.

// What the interactive tools and the undo steps ask: the window half is the
// window's own, the command half goes on to the design commands through it.
class WindowToolHost final : public ToolMainWindow
{
public:
    explicit WindowToolHost(MainWindow& window)
        : window(window)
    {
    }

    ShapeSelection& Selection() override;
    void SetSelection(const QList<Shape*>& shapes) override;
    void SetCurrentLayer(int index) override;
    void SetCurrentTextFont(const KXFont& font) override;
    void SetToolMode(int mode) override;
    void FinishViewEdit() override;
    Point2 ProjectOriginOffset() const override;
    qreal DevicePixelRatio() const override;
    void ShowHighlitMessage(const QString& text, int style) override;
    void ClearHighlitMessage_Slot() override;
    void SetTextEditing(bool on) override;
    bool ModelessToolOpen() const override;
    void ShowModelessTool(QWidget* dialog, QWidget* attachedTo, std::function<void()> closed) override;
    void ShowToolOption(bool show) override;
    float ToolOptionValue() const override;
    void AddToolToolBar(QToolBar* toolBar) override;
    TextShape* CreateTextShape() override;
    void SetTextOptionsShape(TextShape* text, bool undoable) override;
    void MarkFontRecent(const KXFont& font) override;
    CutBuildReporter* BuildReporter() override;
    bool AskWarningQuestion(const QString& title, const QString& text) override;
    void RefreshSelectionUi() override;
    void OpenBarCodeEditor(BarCodeShape* shape) override;
    void OpenBrailleEditor(BrailleShape* shape) override;
    CutSetting* SelectedOperation() const override;
    RefitShapesPanel* CreateRefitShapesPanel() override;
    void ShowEditTextDialog() override;
    void on_actionEditText_triggered() override;
    void on_actionEdit_BarCode_triggered() override;
    void EditBraille() override;
    void on_actionEdit_Model_3D_triggered() override;
    void on_actionAlign_Bottom_triggered() override;
    void on_actionAlign_Vertical_Centers_triggered() override;
    void on_actionAlign_Horizontal_Centers_triggered() override;
    void on_actionFlip_Horizontal_triggered() override;
    void on_actionAlign_Left_triggered() override;
    void on_actionMove_to_Page_Center_triggered() override;
    void on_actionAlign_Right_triggered() override;
    void on_actionAlign_Top_triggered() override;
    void on_actionFlip_Vertical_triggered() override;
    void RotateSelection(float radians) override;

private:
    MainWindow& window;
};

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
    void ForgoRestoreOffer() override;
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
