// The machine-side docks and assistants of the window: the console with its
// alarm banner, the macros dock, the hotkey editor, the centre finder and the
// print-and-cut wizard, joined to the hooks the window calls them through.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "core/AppContext.h"
#include "editor/widgets/EditWindow.h"
#include "machine/PrintCutState.h"
#include "machine/widgets/CNCControlDock.h"
#include "machine/widgets/ConsoleWidget.h"
#include "machine/widgets/JobControlWidget.h"
#include "machine/widgets/MachineDocksHost.h"
#include "machine/widgets/MacroDock.h"
#include "mainwindow/DockPanels.h"
#include "ui/assistants/CenterFinderDialog.h"
#include "ui/assistants/PnCDialog.h"
#include "ui/assistants/PrintAndCutHost.h"
#include "ui/widgets/HotKeyEditor.h"

namespace {

// The window as its machine docks and the print-and-cut wizard see it.
class MachineDocksAdapter : public QObject, public MachineDocksHost, public PrintAndCutHost
{
public:
    explicit MachineDocksAdapter(MainWindow& w)
        : QObject(&w)
        , window(w)
    {
    }

    void PostProtocolMessage(int code, const QString& text) override
    {
        window.MessageCallback()->PostMessage(code, text);
    }
    void SetConsoleVerbose(bool on) override { window.SetVerboseConsole(on); }

    void SetFirstTargetPosition() override { window.on_actionSet_First_Target_Position_triggered(); }
    void SetSecondTargetPosition() override { window.on_actionSet_Second_Target_Position_triggered(); }
    void AlignOutputToTargets(bool scaled, bool) override
    {
        if (scaled)
            window.on_actionAlign_Output_to_Targets_triggered();
        else
            window.on_actionAlign_Output_to_Targets_no_scaling_triggered();
    }
    void ResetPrintAndCutTargets() override { window.on_actionReset_Print_Cut_triggered(); }
    bool SelectionBounds(Rect2& bounds) const override
    {
        const ShapeSelection& selection = window.Selection();
        if (selection.shapes.isEmpty()) return false;
        bounds = selection.GetBounds();
        return true;
    }

private:
    MainWindow& window;
};

} // namespace

void MainWindow::InstallMachineDocks()
{
    auto* adapter = new MachineDocksAdapter(*this);

    auto* console = new ConsoleWidget(adapter, this);
    console->setObjectName(QStringLiteral("Console"));
    addDockWidget(Qt::BottomDockWidgetArea, console);
    auto* macros = new MacroDock(adapter, this);
    addDockWidget(Qt::RightDockWidgetArea, macros);
    // Shown once a device whose protocol talks to its machine is selected.
    console->hide();
    macros->hide();
    dockPanels.insert(QStringLiteral("DockState_Console"), console);
    dockPanelDefaults.insert(QStringLiteral("DockState_Console"), true);
    dockPanels.insert(QStringLiteral("DockState_Macros"), macros);
    dockPanelDefaults.insert(QStringLiteral("DockState_Macros"), true);

    consoleLine = [console](const QString& line, int code) { console->appendMessage(line, code); };
    machine->consoleVerbose = [console] { return console->isVerbose(); };
    showConsole = [console] {
        console->show();
        console->raise();
    };
    showDeviceError = [console](const QString& headline, const QString& detail, bool alarm) {
        console->showAlarm(headline, detail, alarm);
    };
    // The job panel's Stop: the user's word that the alarm is seen.
    foldConsoleNotice = [console] { console->hideAlarm(); };
    followConsoleAlarm = [console] {
        Protocol* protocol = theApp.protocol;
        console->followController(protocol && protocol->IsConnected(),
            JobControlWidget::IsControllerLocked(protocol), JobControlWidget::LockAdvice(protocol));
    };
    machine->refreshMacroButtons = [macros] { macros->refreshMacros(); };
    makePnCWizard = [adapter](QWidget* parent) -> QDialog* { return new PnCDialog(*adapter, parent); };

    DialogFactory::instance().addDialog<>(
        QLatin1String(DialogNames::HotkeyEditor), [](QWidget* parent) -> QDialog* {
            return TheHotkeyTable ? new HotKeyEditor(*TheHotkeyTable, parent) : nullptr;
        });
    ui->ewEdit->Renderer().paintTargets
        = [](QPainter& painter, const QTransform& view) { GlobalPrintCut.Paint(painter, view); };
}

void MainWindow::on_actionCenter_Finder_triggered()
{
    auto* dialog = new CenterFinderDialog(this);
    dialog->pLaserComm = theApp.protocol;
    const int previousMode = ToolMode();
    // The head moves while the finder is open: the machine panel and the
    // job panel with its Stop stay usable.
    QList<QWidget*> allowed { centralWidget(), ui->dwBottom };
    if (m_controlDock) allowed.append(m_controlDock);
    OpenModelessTool(dialog, allowed, [this, previousMode](int) { SetToolMode(previousMode); });
}
