// Closing the window: the streaming question, the window layout and
// position for the next run, the project question and the panels of the
// current device.

#include "mainwindow/MainWindow.h"

#include "CoreGui/laser/Protocol.h"
#include "app/DebugLog.h"
#include "app/PixelHelpers.h"
#include "app/Preferences.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "mainwindow/DockPanels.h"
#include "mainwindow/ScreenHash.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QScreen>

void MainWindow::closeEvent(QCloseEvent* event)
{
    Protocol* protocol = theApp.protocol;
    // A port where no controller ever answered stays busy with the link's
    // set-up queries; nothing streams there, so there is nothing to ask.
    if (protocol && protocol->StreamsGCode() && protocol->IsBusy() && protocol->ControllerAnswered()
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
    if (controlMode && protocol) {
        // The layout is stored below; a streaming machine may not stop the switch.
        const bool toggleWhileBusy = modeToggleWhileBusy;
        modeToggleWhileBusy = true;
        ToggleControlOrEditMode();
        modeToggleWhileBusy = toggleWhileBusy;
    }
    if (showSidePanels) showSidePanels(true);

    m_preferences->WindowState = saveState(0);
    theApp.mainWindowClosing = true;
    StoreWindowGeometry();

    // The layout stays stored when the user cancels here; the next close
    // stores it again. The window goes on working in full.
    if (!CloseProject()) {
        theApp.mainWindowClosing = false;
        event->ignore();
        return;
    }
    event->accept();
    if (isVisible()) StorePanelVisibility();
}

void MainWindow::StoreWindowGeometry()
{
    QScreen* screen = this->screen();
    if (!screen) return;
    const qreal ratio = devicePixelRatioF();
    // Positions are kept relative to the available area, less the frame,
    // which is how the first show places the window again; both sides use
    // the same frame allowance, so the window comes back where it was.
    const QRect frame = frameGeometry();
    const int dx = frame.width() - width();
    const int dy = frame.height() - height();
    QRect reference = screen->availableGeometry();
    reference.translate(dx, dy);
    QRect window = isMaximized() ? normalGeometry() : geometry();
    window.translate(-reference.topLeft());
    const qreal screenRatio = screen->devicePixelRatio();
    const QRect stored = toDeviceRect(window, screenRatio);

    m_preferences->WindowPosX = float(stored.left());
    m_preferences->WindowPosY = float(stored.top());
    m_preferences->WindowSizeX = float(stored.width());
    m_preferences->WindowSizeY = float(stored.height());
    m_preferences->WindowIsMaximized = isMaximized();
    m_preferences->WindowScreenHash = ScreenHash(screen);
    m_preferences->WindowScale = float(ratio);

    if (!DebugLogEnabled) return;
    qDebug().noquote() << "\n\tSaving Main Window Position";
    qDebug().noquote() << "\t\t- Application Screen:\t" << screen->name() << "\tDPI:\t" << screenRatio;
    qDebug().noquote() << "\t\t- Current Screen Hash:\t\t" << m_preferences->WindowScreenHash;
    qDebug().noquote() << "\t\t- Screen Geometry:\t\tVirtual:\t" << reference << "\tPhysical:\t"
                       << toDeviceRect(reference, screenRatio);
    qDebug().noquote() << "\t\t- Window Geometry:\t\tVirtual:\t" << window << "\tPhysical:\t" << stored;
    qDebug().noquote() << "\t\t- Window Scale:\t\t\t" << ratio << "\n";
}
