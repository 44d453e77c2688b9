// Closing the window: the streaming question, the window layout and
// position for the next run, the project question and the panels of the
// current device.

#include "mainwindow/MainWindow.h"

#include "CoreGui/laser/Protocol.h"
#include "app/Preferences.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "mainwindow/DockPanels.h"
#include "mainwindow/QuitOnTerminate.h"
#include "mainwindow/window/WindowGeometry.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>
#include <QWindow>

namespace {

// How long a termination waits for a streaming job's stop to finish.
constexpr qint64 StopWaitMs = 5000;

// Qt closes a top-level widget through its QWindow (File > Exit, a held
// close carried out after a job), and the QWindow stays marked as closing
// while the close handler runs. A window manager's close that comes while
// the handler's question waits is let past the question's modality for that
// mark, finds the widget closing already and counts as accepted, without
// the handler: the window would go and the program end with the question
// unanswered and nothing saved. Until the handler is done, such a close is
// ignored, as a second title-bar close is; a termination's closes still end
// the session as they did.
class ClosesWhileClosing : public QObject
{
public:
    explicit ClosesWhileClosing(QWindow* window)
        : handle(window)
    {
        if (handle) handle->installEventFilter(this);
    }
    ~ClosesWhileClosing() override
    {
        if (handle) handle->removeEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close || TerminationRequested())
            return QObject::eventFilter(watched, event);
        event->ignore();
        return true;
    }

private:
    QPointer<QWindow> handle;
};

} // namespace

void MainWindow::closeEvent(QCloseEvent* event)
{
    const ClosesWhileClosing ignoredCloses(windowHandle());
    Protocol* protocol = theApp.protocol;
    // A port where no controller ever answered stays busy with the link's
    // set-up queries; nothing streams there, so there is nothing to ask. One
    // that answered and fell silent mid-job may still be cutting.
    const bool streaming
        = protocol && protocol->StreamsGCode() && protocol->IsBusy() && protocol->ControllerHasAnswered();
    if (streaming && TerminationRequested()) {
        // Nobody is there to answer, and the machine is not left to run out
        // its buffer with the spindle on: the job stops as Stop stops it.
        qWarning() << "Termination while streaming: the job is stopped";
        protocol->Stop(0);
        // The stop holds the motion and resets the controller once it
        // stands; ending before that would reset it mid-move, into an alarm.
        QElapsedTimer clock;
        clock.start();
        while (protocol->IsBusy() && clock.elapsed() < StopWaitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    } else if (streaming
        && !ShowWarning(tr("Confirm Close"),
            tr("You are currently streaming to your device. Are you sure you want to close?"), true, false,
            this)) {
        event->ignore();
        return;
    }

    if (modeless.Tool()) {
        // Its closing runs the tool's callback, which gives the window back.
        modeless.Tool()->close();
        QCoreApplication::processEvents();
    }
    const bool leftControlMode = ControlMode() && protocol;
    // A streaming machine may not stop the switch, either way.
    const auto toggleLayout = [this] {
        const bool toggleWhileBusy = modes.ToggleWhileBusy();
        modes.SetToggleWhileBusy(true);
        ToggleControlOrEditMode();
        modes.SetToggleWhileBusy(toggleWhileBusy);
    };
    // The layout is stored below in the edit layout.
    if (leftControlMode) toggleLayout();
    ShowSidePanels(true);

    m_preferences->WindowState = saveState(0);
    theApp.mainWindowClosing = true;
    StoreWindowGeometry(*this, *m_preferences);

    // The layout stays stored when the user cancels here; the next close
    // stores it again. The window goes on working in full.
    if (!CloseProject()) {
        theApp.mainWindowClosing = false;
        // Cancelled: the window is back as the user left it.
        if (leftControlMode && !ControlMode()) toggleLayout();
        event->ignore();
        return;
    }
    event->accept();
    if (isVisible()) StorePanelVisibility();
}
