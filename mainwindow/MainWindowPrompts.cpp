// The window's side of the prompts the tick queues (MachinePrompts).

#include "mainwindow/MainWindow.h"

#include "mainwindow/window/WindowShell.h"
#include "net/Core_Docs.h"

// Hands each request of the prompts on to the window. It keeps a reference, so the window must
// outlive it.
class WindowPromptsHost final : public MachinePromptsHost
{
public:
    explicit WindowPromptsHost(MainWindow& window)
        : window(window)
    {
    }

    QWidget* PromptParent() override { return &window; }
    Preferences* PromptPreferences() override { return &window.WindowPreferences(); }
    QString SelectedPort() override
    {
        // Without a port hook the answer is an empty string.
        const MachineSession& machine = window.Machine();
        return machine.selectedPort ? machine.selectedPort() : QString();
    }
    void ReconnectDevice(UserDeviceDef* device, const QString& port) override
    {
        // The current device is closed before the new one is set on the given port.
        window.CloseCurrentDevice();
        window.SetCurrentDevice(device, port, true);
    }
    void OpenDocTopic(const QString& key) override { window.OpenDocTopic(key); }
    void ShowAlarm2Help() override
    {
        if (window.Machine().alarm2Help) window.Machine().alarm2Help();
    }

private:
    MainWindow& window;
};

// The caller owns the host and sees only its interface.
std::unique_ptr<MachinePromptsHost> MakeWindowPromptsHost(MainWindow& window)
{
    return std::make_unique<WindowPromptsHost>(window);
}

bool MainWindow::ShowMachineStatusMsg()
{
    return shell->prompts.ShowMachineStatus();
}
void MainWindow::ShowMachineSizeMismatch()
{
    shell->prompts.ShowSizeMismatch();
}
void MainWindow::ShowConnectionLostHelp()
{
    shell->prompts.ShowConnectionLostHelp();
}
void MainWindow::ShowAlarm2Help()
{
    shell->prompts.ShowAlarm2Help();
}
void MainWindow::OpenDocTopic(const QString& key)
{
    // The window's own hook goes before the shared documentation object. With neither set, the
    // request does nothing.
    if (openDoc)
        openDoc(key);
    else if (TheDocs)
        TheDocs->OpenDoc(key);
}
