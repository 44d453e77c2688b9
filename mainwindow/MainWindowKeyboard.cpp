// Events that do not come from the window's own widgets: the application-wide
// key filter (window/KeyboardFilter.h), and the system locale, language and
// display changes.

#include "mainwindow/MainWindow.h"
#include "ui_MainWindow.h"

#include "CoreGui/laser/Protocol.h"
#include "controls/QNumEdit.h"
#include "controls/QXYControl.h"
#include "core/AppContext.h"
#include "mainwindow/machine/GCodeListPanel.h"
#include "mainwindow/window/WindowShell.h"

#include <QCheckBox>

// Handles events that reach the window from outside its own widgets. The shell's keyboard filter
// sees watched events first and asks this host which window jogs, whether a tool needs the keys
// and where G-code searches go. Locale and language changes arrive through changeEvent, which
// loads the system language or rebuilds the window's texts.
class WindowKeyboardHost final : public KeyboardFilterHost
{
public:
    explicit WindowKeyboardHost(MainWindow& window)
        : window(window)
    {
    }

    const QWidget* JogWindow() const override { return &window; }
    bool ToolHoldsKeys() const override
    {
        // The class is tested by its meta-object name, which also matches derived classes. An open
        // tool window of webTools counts as well.
        const QWidget* tool = window.modeless.Tool();
        return (tool && tool->inherits("WebTool")) || window.webTools.ToolWindow();
    }
    const QObject* FindKeyList() const override { return window.ui ? window.ui->listOperations : nullptr; }
    void FindInGCode(int which) override { window.machine->GCodeList().findInGCode(which); }

private:
    MainWindow& window;
};

std::unique_ptr<KeyboardFilterHost> MakeWindowKeyboardHost(MainWindow& window)
{
    return std::make_unique<WindowKeyboardHost>(window);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // True from the keyboard filter ends the event here; the base class sees only what the filter
    // lets through.
    return shell->keyboard.Filter(watched, event) || QMainWindow::eventFilter(watched, event);
}

void MainWindow::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::LocaleChange:
        LoadLanguage(interfaceLanguage.SystemLanguageCode());
        break;
    case QEvent::LanguageChange:
        // Retranslating touches the form and the status widgets, so a language change that comes
        // before both exist is passed over.
        if (ui && statusWidgets.Built()) RetranslateWindow();
        break;
    default:
        break;
    }
    QMainWindow::changeEvent(event);
}

void MainWindow::RetranslateWindow()
{
    // Has to come first, since it resets the form's texts and the steps below replace some of
    // them.
    retranslateUi();
    documents->RetranslateRecentMenus();
    numericBar.Retranslate();
    statusWidgets.Retranslate();
    if (Protocol* protocol = theApp.protocol) {
        const QString kind = protocol->GetOutputFileTypeName();
        ui->actionSave_cut_file->setText(tr("Save %1", "Save <laser file format name>").arg(kind));
    }
    UpdateWindowTitle();
    SyncUnitControls();
    // Retranslating put back the form's default shortcuts and tool tips.
    SetupHotkeys();
    // Appends the F1 text to the help entry, so it must follow a fresh retranslateUi; run twice on
    // the same text it would add the key twice.
    AfterRetranslation();
}
