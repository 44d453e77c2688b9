/*
 * Passes the requests of the tools, the design view, the panels, the numeric toolbar and the
 * start-up checks on to the main window and its parts, so that those callers depend on small
 * interfaces and not on the window. The hosts hold only a reference to the window, which must
 * outlive them; all state stays there. Many methods are a single call. The others check for a part
 * or function that may not be set, and either do nothing, return null or fall back to Qt.
 */
#include "mainwindow/window/WindowHosts.h"
#include "mainwindow/MainWindow.h"
#include "ui_MainWindow.h"

#include "app/UiStyle.h"
#include "app/widgets/MessageBoxes.h"
#include "editor/ToolMode.h"
#include "editor/widgets/EditWindow.h"
#include "ui/widgets/fonts/QTextOptions.h"

#include <QCoreApplication>
#include <QTimer>
#include <QToolBar>

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "project/Project.h"

#include <utility>

ShapeSelection& WindowToolHost::Selection()
{
    // A reference to the window's own selection, not a copy: changes made through it act on the
    // window directly, without passing through SetSelection().
    return window.Selection();
}

void WindowToolHost::SetSelection(const QList<Shape*>& shapes)
{
    window.SetSelection(shapes);
}

void WindowToolHost::SetCurrentLayer(int index)
{
    // The change goes through the design side's palette, which holds the current layer index.
    window.design->Palette().SetCurrentLayerIndex(index);
}

void WindowToolHost::SetCurrentTextFont(const KXFont& font)
{
    // The text options panel keeps the font new texts start with.
    Q_UNUSED(font);
}

void WindowToolHost::SetToolMode(int mode)
{
    window.SetToolMode(mode);
}

void WindowToolHost::FinishViewEdit()
{
    window.FinishViewEdit();
}

Point2 WindowToolHost::ProjectOriginOffset() const
{
    // Without a project a default Point2 is returned, so the tools can ask at any time.
    return window.m_project ? window.m_project->GetOriginOffset() : Point2();
}

qreal WindowToolHost::DevicePixelRatio() const
{
    return window.devicePixelRatioF();
}

void WindowToolHost::ShowHighlitMessage(const QString& text, int style)
{
    window.ShowHighlitMessage(text, style);
}

void WindowToolHost::ClearHighlitMessage_Slot()
{
    window.ClearHighlitMessage_Slot();
}

void WindowToolHost::SetTextEditing(bool on)
{
    // The design view keeps this state, not the window.
    window.ui->ewEdit->SetTextEntryActive(on);
}

bool WindowToolHost::ModelessToolOpen() const
{
    return window.ModelessToolOpen();
}

void WindowToolHost::ShowModelessTool(QWidget* dialog, QWidget* attachedTo, std::function<void()> closed)
{
    window.ShowModelessTool(dialog, attachedTo, std::move(closed));
}

void WindowToolHost::ShowToolOption(bool show)
{
    window.numericBar.ShowToolOptionField(show);
}

float WindowToolHost::ToolOptionValue() const
{
    return window.numericBar.ToolOptionValue();
}

void WindowToolHost::AddToolToolBar(QToolBar* toolBar)
{
    if (!toolBar) return;
    // A column of its own beside the tool buttons.
    window.addToolBarBreak(Qt::LeftToolBarArea);
    // A tool bar break affects the bars added after it, so it has to come before this call.
    window.addToolBar(Qt::LeftToolBarArea, toolBar);
}

TextShape* WindowToolHost::CreateTextShape()
{
    // Null when the window has no text options panel, so the caller must check the result before
    // using it.
    return window.textOptions ? window.textOptions->createTextShape() : nullptr;
}

void WindowToolHost::SetTextOptionsShape(TextShape* text, bool undoable)
{
    if (!window.textOptions) return;
    // Binding comes before the enabling below. Whatever state a null text leaves the panel in, it
    // ends enabled while the text tool is current.
    window.textOptions->setTextShape(text, undoable);
    // Unbound, the panel still sets up the next text while the text tool is current.
    if (!text && window.ToolMode() == ToolMode_Text) window.textOptions->setEnabled(true);
}

void WindowToolHost::MarkFontRecent(const KXFont& font)
{
    // The recent fonts are a shared list, so no part of this window is involved.
    RecentFontRecorder::MarkInSharedList(font);
}

CutBuildReporter* WindowToolHost::BuildReporter()
{
    return window.machineHost->BuildReporter();
}

bool WindowToolHost::AskWarningQuestion(const QString& title, const QString& text)
{
    // The fixed true stands where showDocumentWarning() passes askYesNo, so the box asks for a
    // decision and the result is the user's answer.
    return ShowWarning(title, text, true, false, &window);
}

void WindowToolHost::RefreshSelectionUi()
{
    window.RefreshSelectionUi();
}

void WindowToolHost::OpenBarCodeEditor(BarCodeShape* shape)
{
    window.design->OpenBarCodeEditor(shape);
}

void WindowToolHost::OpenBrailleEditor(BrailleShape* shape)
{
    window.design->OpenBrailleEditor(shape);
}

CutSetting* WindowToolHost::SelectedOperation() const
{
    // The window's selected operation; the design view asks for the focused one instead, which the
    // docks answer in WindowEditHost::FocusedOperation().
    return window.SelectedOperation();
}

RefitShapesPanel* WindowToolHost::CreateRefitShapesPanel()
{
    return window.design->CreateRefitShapesPanel();
}

void WindowToolHost::ShowEditTextDialog()
{
    window.design->ShowEditTextDialog();
}

void WindowToolHost::on_actionEditText_triggered()
{
    // Runs the window's own handler for the action, so a tool's request and the command share one
    // path. The align, flip and move requests below work the same way.
    window.on_actionEditText_triggered();
}

void WindowToolHost::on_actionEdit_BarCode_triggered()
{
    window.on_actionEdit_BarCode_triggered();
}

void WindowToolHost::EditBraille()
{
    window.design->EditBraille();
}

void WindowToolHost::on_actionEdit_Model_3D_triggered()
{
    window.on_actionEdit_Model_3D_triggered();
}

void WindowToolHost::on_actionAlign_Bottom_triggered()
{
    window.on_actionAlign_Bottom_triggered();
}

void WindowToolHost::on_actionAlign_Vertical_Centers_triggered()
{
    window.on_actionAlign_Vertical_Centers_triggered();
}

void WindowToolHost::on_actionAlign_Horizontal_Centers_triggered()
{
    window.on_actionAlign_Horizontal_Centers_triggered();
}

void WindowToolHost::on_actionFlip_Horizontal_triggered()
{
    window.on_actionFlip_Horizontal_triggered();
}

void WindowToolHost::on_actionAlign_Left_triggered()
{
    window.on_actionAlign_Left_triggered();
}

void WindowToolHost::on_actionMove_to_Page_Center_triggered()
{
    window.on_actionMove_to_Page_Center_triggered();
}

void WindowToolHost::on_actionAlign_Right_triggered()
{
    window.on_actionAlign_Right_triggered();
}

void WindowToolHost::on_actionAlign_Top_triggered()
{
    window.on_actionAlign_Top_triggered();
}

void WindowToolHost::on_actionFlip_Vertical_triggered()
{
    window.on_actionFlip_Vertical_triggered();
}

void WindowToolHost::RotateSelection(float radians)
{
    // The angle is handed on in radians, without conversion.
    window.RotateSelection(radians);
}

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
    window.Design().DeleteSelection(cut);
}

void WindowEditHost::FrameSelection()
{
    window.design->FrameSelection();
}

void WindowEditHost::ShowCursorReadout(const QString& text)
{
    window.StatusWidgets().ShowCursorReadout(text);
}

void WindowEditHost::ApplyToolButtonSize(int size, QToolBar* toolBar)
{
    // The view hands in the preference's step (or the high-DPI offset); the
    // other toolbars' size follows the style, set from the preference.
    Q_UNUSED(size);
    // The style's size is used whatever step the view passed, so this bar matches the others. A
    // null bar is ignored.
    if (toolBar) toolBar->setIconSize(UiStyle::global().toolbarIconSize());
}

bool WindowEditHost::TickSuspended() const
{
    // Read at each call from the flag that the document session takes as a long operation running.
    return window.tick.suspended;
}

void WindowEditHost::SetBackgroundCaptureSaveEnabled(bool enabled)
{
    window.ui->actionSave_Background_Capture->setEnabled(enabled);
}

CutSetting* WindowEditHost::FocusedOperation() const
{
    return window.designDocks.FocusedOperation();
}

UserDeviceDef* WindowPanelHost::lastLoadedProfileDevice() const
{
    return window.Documents().LastLoadedProfileDevice();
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
    // One receiver serves several controls: the control itself is passed along so that the window
    // can tell which was edited, and isX says which of its two values changed.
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
    // A scheduling function that is set takes over completely. The task is moved into it, so the
    // return is needed: going on would hand an emptied task to the timer as well.
    if (const auto& schedule = window.Startup().scheduleTask) {
        schedule(delayMs, std::move(task));
        return;
    }
    // The window is the timer's context object, so Qt drops the task if the window is destroyed
    // before the delay has passed.
    QTimer::singleShot(delayMs, &window, std::move(task));
}

void WindowStartupHost::ExitProgram(int code)
{
    if (const auto& endProgram = window.Startup().exitProgram) {
        endProgram(code);
        return;
    }
    // Only asks the event loop to end and then returns, so the caller's code continues after this
    // call. Before the loop has started it has no effect.
    QCoreApplication::exit(code);
}

void WindowStartupHost::OpenDeviceManager()
{
    MachineSession& machine = window.Machine();
    // Without the function to open the manager, start-up goes on with no dialog.
    if (!machine.openDeviceManager) return;
    QString settingsDevice;
    machine.openDeviceManager(&window, settingsDevice);
}

void WindowStartupHost::ApplySimpleMode(bool simple)
{
    window.ApplySimpleMode(simple);
}

bool WindowStartupHost::ProjectLoaded() const
{
    const Project* project = window.project();
    // A project counts as loaded only once it has a file name. A new project that was never saved
    // gives false, as does having no project.
    return project && !project->fileName.isEmpty();
}

bool WindowStartupHost::OfferRestoreFromBackup()
{
    return window.Documents().OfferRestoreFromBackup();
}

void WindowStartupHost::ForgoRestoreOffer()
{
    window.Documents().ForgoRestoreOffer();
}

void WindowStartupHost::NewProjectSetup()
{
    window.NewProjectSetup();
}

void WindowStartupHost::StartVendorEditSession()
{
    // Unlike ScheduleTask() and ExitProgram(), nothing stands in for an unset function here, and
    // the same holds for the folder cleaning below.
    if (const auto& start = window.Startup().startVendorEditSession) start();
}

void WindowStartupHost::CleanVendorEditFolder()
{
    if (const auto& clean = window.Startup().cleanVendorEditFolder) clean();
}

void WindowStartupHost::SetUpVendorEditProject()
{
    if (Project* project = window.project()) {
        // The device's defaults are applied before LoadPageSetup(), so the page is set up with
        // them in place. When no such function is set the page setup is still loaded.
        if (const auto& apply = window.Startup().applyDeviceProjectDefaults) apply();
        project->LoadPageSetup();
    }
    // Sent without a project too, so listeners refresh in either case.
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
