// The window's side of the display checks (window/DisplayChecks.h).

#include "mainwindow/MainWindow.h"

#include <QGuiApplication>

// Lets the display checks act on the window through an interface, so they need not know
// MainWindow. It holds a reference and must not outlive the window.
class WindowDisplayChecksHost final : public DisplayChecksHost
{
public:
    explicit WindowDisplayChecksHost(MainWindow& window)
        : window(window)
    {
    }

    void ApplyFontScale(float fontSize) override { window.ApplyFontScale(fontSize); }
    void ApplyToolButtonSize(int step, bool skipMain) override { window.ApplyToolButtonSize(step, skipMain); }
    float BaseFontPixelSize() const override { return window.BaseFontPixelSize(); }
    void RestorePanelVisibility() override { window.RestorePanelVisibility(); }
    void ScheduleTask(int delayMs, std::function<void()> task) override
    {
        // Timed tasks and the program's exit both go through the startup host. The task is moved
        // along, not copied.
        window.startupHost.ScheduleTask(delayMs, std::move(task));
    }
    bool CloseProject() override { return window.CloseProject(); }
    void ExitProgram(int code) override { window.startupHost.ExitProgram(code); }
    bool ShiftHeld() const override
    {
        // An installed shiftHeld function answers first. Otherwise the keyboard is queried
        // directly, which sees a key held before any key event has reached the program.
        return window.shiftHeld ? window.shiftHeld()
                                : QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    }

private:
    MainWindow& window;
};

std::unique_ptr<DisplayChecksHost> MainWindow::MakeDisplayChecksHost(MainWindow& window)
{
    return std::make_unique<WindowDisplayChecksHost>(window);
}
