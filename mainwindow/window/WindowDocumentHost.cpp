// The window's side of the document session: the open project, its views
// and the message boxes.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "CoreGui/laser/ProtocolHooks.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "app/Preferences.h"
#include "app/PrefsBackupHandler.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/BackupBrowser.h"
#include "app/widgets/MessageBoxes.h"
#include "app/widgets/PreferencesImportFile.h"
#include "cnc/ProjectOperationsBinding.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/VariableTextSettings.h"
#include "editor/widgets/EditWindow.h"
#include "mainwindow/QuitOnTerminate.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "undo/UndoManager.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStatusBar>

namespace {

// The device a project was saved for becomes current when the job panel lists
// it: choosing its entry switches as the user's own choice would. Otherwise the
// status line and the console say so, once for this load.
void SelectProjectDevice(QWidget* jobPanel, ProtocolMessageQueue& messages, const QString& deviceName)
{
    // Without a current device there is nothing to switch from, and the message below needs its
    // display name. A project that names no device, or already names the current one, also needs
    // no switch and no message.
    const UserDeviceDef* current = theApp.currentDevice;
    if (!current || deviceName.isEmpty() || deviceName == current->DisplayName) return;
    auto* devices = jobPanel->findChild<QComboBox*>(QStringLiteral("cbDeviceList"));
    // The name must match in full and in case, so "Bench One" does not find an entry "bench one".
    // With duplicate entries the first row is taken. A panel without the combo box gives -1, just
    // as an unknown name does, and both end at the message.
    const int row = devices ? devices->findText(deviceName, Qt::MatchExactly | Qt::MatchCaseSensitive) : -1;
    if (row >= 0) {
        // The list may show the entry already while another device is current.
        if (row == devices->currentIndex()) {
            // A combo box signals a change only when its index really changes. With row 2 already
            // shown, setting 2 again would be silent and the device would stay as it was. Moving
            // to -1 first makes the next call a change, and the blocker hides that step from
            // listeners. It ends with this block, so the call below does signal.
            const QSignalBlocker blocker(devices);
            devices->setCurrentIndex(-1);
        }
        devices->setCurrentIndex(row);
        return;
    }
    // Both names go into one arg() call, which fills the places in a single pass, so a device name
    // that itself contains "%2" is not filled in again.
    messages.Post(MsgCode_Status,
        QCoreApplication::translate("MainWindow",
            "The project was made for the device \"%1\", which is not in the "
            "device list; it stays with \"%2\".")
            .arg(deviceName, current->DisplayName));
}

} // namespace

// Keeps nothing but a reference to the window, so each answer is the window's state at the moment
// of the call. The window must outlive this object.
class WindowDocumentHost : public DocumentSessionHost
{
public:
    explicit WindowDocumentHost(MainWindow& window)
        : window(window)
    {
    }

    Project* sessionProject() const override { return window.m_project.get(); }
    Preferences* sessionPreferences() const override { return window.m_preferences.get(); }
    // Ownership passes to the window, which holds the project in m_project until dropProject()
    // resets it.
    void adoptProject(std::unique_ptr<Project> project) override { window.AdoptProject(std::move(project)); }
    void dropProject() override
    {
        // What may still refer to the project is let go while the project exists: the tool
        // dialogs, the operations list, the selection, the undo steps, the stock shared with the
        // protocol, the operations object and the view's binding. Only then does m_project.reset()
        // destroy it. A new holder of project pointers has to be released above that line.
        window.modeless.CloseOpen();
        window.designDocks.ResetOperationsList();
        window.selection.Clear();
        if (theApp.undoManager) theApp.undoManager->Clear();
        ShareProjectStockWithProtocol(nullptr);
        window.m_operations.reset();
        window.ui->ewEdit->BindProject(nullptr);
        window.m_project.reset();
        window.ui->ewEdit->ClearBackgroundCapture();
        if (window.m_registry) window.m_registry->Clear();
        // Cleared a second time, so that nothing recorded by the steps since the first call stays
        // on the stack and refers to the project that is gone.
        if (theApp.undoManager) theApp.undoManager->Clear();
        // The layers belong to the application and remain after the project, so their use counts
        // are set back here. The list may hold null entries.
        for (Layer* layer : std::as_const(theApp.layers))
            if (layer) layer->useCount = 0;
        // The selection was emptied at the start, but its display and the two events follow only
        // now, when the project is null and the registry is clear. Whoever reads the window on
        // these events finds the finished state.
        window.UpdateSelectionInfo();
        sendLaserEvent(LE_SELECTION_CHANGED);
        sendLaserEvent(LE_PROJECT_REPLACED);
    }
    void clearOperations() override
    {
        // The same list reset and registry clearing as in dropProject(), in the same order, while
        // the project itself stays open.
        window.designDocks.ResetOperationsList();
        if (window.m_registry) window.m_registry->Clear();
    }
    void resetProjectState() override
    {
        // setChecked() emits toggled() when the state changes but not triggered(), so a handler
        // connected to triggered() does not run from this reset.
        window.ui->actionAlign_Output_to_Targets->setChecked(false);
        window.ui->actionAlign_Output_to_Targets_no_scaling->setChecked(false);
        GlobalVariableText.Reset();
    }
    void cancelTool() override
    {
        // An open tool dialog ends as cancelled, taking its previews out of
        // the project before the project is saved or goes.
        window.modeless.CloseOpen();
        window.ui->ewEdit->CancelTool();
    }
    // An edit field that has the focus commits its value.
    void commitEditing() override { window.ui->ewEdit->setFocus(); }
    void showReplacedProject(bool zoomToFit) override
    {
        // The events go out first, then the mode is applied, and the zoom follows, so that the fit
        // is worked out with the mode's changes to the window already made. With zoomToFit false
        // the view keeps its place and is only repainted.
        sendLaserEvent(LE_PROJECT_REPLACED);
        sendLaserEvent(LE_REDRAW);
        window.ApplySimpleMode(window.m_preferences->SimpleMode);
        if (zoomToFit) window.ui->ewEdit->ZoomToFit();
        window.ui->ewEdit->RequestRepaint();
    }
    void leaveControlLayout() override
    {
        // Asked first, so that a call in the design layout changes nothing.
        if (window.ControlMode()) window.SetControlMode(false);
    }
    void runUpdateCheck() override { window.runUpdateCheck(); }
    void showProjectNotes() override { window.on_action_ShowNotes_triggered(); }
    void selectProjectDevice(const QString& deviceName) override
    {
        SelectProjectDevice(window.ui->dwBottom, window.messageQueue, deviceName);
    }
    // The flag that suspends the window's tick stands for a long operation here; the design view
    // reads the same flag through WindowEditHost::TickSuspended().
    bool longOperationRunning() const override { return window.tick.suspended; }
    bool terminationRequested() const override { return TerminationRequested(); }
    bool windowClosing() const override { return theApp.mainWindowClosing; }
    // The text leaves the status bar after 5000 ms, or earlier when another message replaces it.
    void showDocumentStatus(const QString& text) override { window.statusBar()->showMessage(text, 5000); }
    void showHighlitStatus(const QString& text) override { window.ShowHighlitMessage(text, true); }
    void clearHighlitStatus() override { window.ClearHighlitMessage_Slot(); }
    QString askPageName(const QString& title, const QString& label, const QString& stored, bool* ok) override
    {
        // Cancelling returns an empty string, as does accepting an empty field, so the caller has
        // to tell them apart by ok.
        return QInputDialog::getText(&window, title, label, QLineEdit::Normal, stored, ok);
    }

    Point2 viewCentre() const override
    {
        // In scene coordinates: a visible area at (100, 50) of 400 by 300 gives (300, 200).
        const Rect2 view = window.ui->ewEdit->VisibleSceneRect();
        return Point2(view.x + view.width / 2, view.y + view.height / 2);
    }
    bool shiftHeld() const override
    {
        // A shiftHeld function set on the window takes precedence over the keyboard. Otherwise the
        // platform is asked for the keys held right now, not for those of the last event Qt
        // handled.
        return window.shiftHeld ? window.shiftHeld()
                                : QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    }
    // Returned by value, so the caller can go through the list while the selection changes.
    QList<Shape*> selectedShapes() const override { return window.selection.shapes; }
    void clearSelection() override { window.SetSelection({}); }
    void storePreferences() override { window.StorePreferences(); }
    void applyNewPreferences() override
    {
        // Applied before the refresh, so that the refresh works from the new settings.
        window.ApplyPreferences(false);
        window.RefreshAfterPreferences();
    }
    QString choosePreferencesFile(bool askBeforeOverwrite, bool projectEmpty) override
    {
        return ChoosePreferencesImportFile(askBeforeOverwrite, projectEmpty, &window);
    }
    QString choosePreferencesBackup() override
    {
        // Declared before the browser that is built on it, so it is destroyed after it. Closing
        // the browser without accepting gives an empty path.
        const PrefsBackupHandler handler;
        BackupBrowser browser(handler, &window);
        return browser.exec() == QDialog::Accepted ? browser.selectedPath : QString();
    }
    double askNumber(const QString& title, const QString& label, double value, double minimum, double maximum,
        int decimals, bool* ok) override
    {
        // The last argument is the step of the field's arrows: 2.5 goes to 3.5. The window flags
        // are spelled out only because they come before it. Cancelling returns the given value
        // with ok set to false.
        return QInputDialog::getDouble(
            &window, title, label, value, minimum, maximum, decimals, ok, Qt::WindowFlags(), 1.0);
    }

    QWidget* documentDialogParent() override { return &window; }
    void showDocumentError(const QString& title, const QString& text) override
    {
        ShowCritical(title, text, false, false, &window);
    }
    bool showDocumentWarning(const QString& title, const QString& text, bool askYesNo) override
    {
        return ShowWarning(title, text, askYesNo, false, &window);
    }
    bool askDocumentQuestion(const QString& title, const QString& text) override
    {
        return ShowQuestion(title, text, true, false, &window);
    }
    int askDocumentChoice(const QString& title, const QString& text, const QString& first,
        const QString& second, const QString& third) override
    {
        return ShowWarningChoice(title, text, first, second, third, 0, &window);
    }

private:
    MainWindow& window;
};

// The class is defined in this source file, so the caller knows it only as a DocumentSessionHost.
// The caller owns the result and must let it go before the window is destroyed.
std::unique_ptr<DocumentSessionHost> MainWindow::MakeDocumentHost(MainWindow& window)
{
    return std::make_unique<WindowDocumentHost>(window);
}
