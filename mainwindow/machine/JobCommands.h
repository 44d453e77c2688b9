#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

// The job-control panel's commands that the job shortcuts repeat.
enum class JobCommand
{
    Start,
    Send,
    Frame,
    RubberBandFrame,
    Home,
};

// The job shortcuts and head keys of the menus: each presses what the job
// panel's button presses, and only while that button could be clicked. Pause
// and Stop act at once, also while a job runs.
class JobCommands
{
public:
    // The panel whose buttons the shortcuts look at; set when it is built.
    void SetPanel(QWidget* jobPanel) { panel = jobPanel; }

    // What the panel's buttons do; set with the panel, tests put recorders
    // in. Unset, the commands do nothing.
    std::function<void(JobCommand command)> runJobCommand;
    std::function<void()> pauseJob;
    std::function<void()> stopJob;
    // The current job run in start mode, as a press of Start asks it (the
    // command port's "START"); unset, nothing runs.
    std::function<void()> startCurrentJob;

    void Start() { RunJobCommandIf("pbStart", false, JobCommand::Start); }
    void Send() { RunJobCommandIf("pbSendFile", true, JobCommand::Send); }
    void Frame() { RunJobCommandIf("pbFrame", true, JobCommand::Frame); }
    void RubberBandFrame() { RunJobCommandIf("pbOFrame", true, JobCommand::RubberBandFrame); }
    // Only with a protocol.
    void Home();
    void Pause();
    void Stop();
    // False when there is no Stop to press.
    bool StopFromPanel();
    // Clicks the panel's own save button.
    void SaveCutFile();
    // One jog step of the machine head (-1, 0 or 1 per axis).
    static void Jog(int x, int y);
    // The controller's status text, or the error reading it, in a message box.
    static void ShowControllerInfo(QWidget* parent);

private:
    void RunJobCommandIf(const char* button, bool mustBeEnabled, JobCommand command);

    QPointer<QWidget> panel;
};
