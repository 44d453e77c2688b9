#include "mainwindow/QuitOnTerminate.h"

#include "app/widgets/InputHold.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QProgressDialog>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = { -1, -1 };
bool terminationRequested = false;
bool workLost = false;
QPointer<QSocketNotifier> pipeNotifier;

void onTerminate(int)
{
    const char byte = 1;
    // Only async-signal-safe work here: the event loop does the rest.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

void EndSession()
{
    const bool jobRuns = InputHold::Active();
    // Open dialogs end as cancelled, without the questions their own
    // Cancel asks: nobody is there to answer when the session ends. A job's
    // progress stays up while the job runs on to its end.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (!dialog || !dialog->isVisible() || (jobRuns && qobject_cast<QProgressDialog*>(dialog))) continue;
        dialog->done(QDialog::Rejected);
    }
    // A job that runs the event loop for its progress holds the project's
    // shapes: closing the window under it would free them. The session ends
    // once the job has returned, and the job opens nothing more meanwhile.
    if (InputHold::DeferEnd(&EndSession)) return;
    QApplication::closeAllWindows();
    // quit(), never exit(): outside the loop (a termination during the
    // first show) exit() would end every later loop at once. The program
    // reads WorkLostAtTermination for its exit status.
    QApplication::quit();
}

void onBrokenPipe(int) { }

} // namespace

void CatchTerminateSignals()
{
    // The handlers are put in place at every call, the pipe made once: what
    // is ignored at the time is so asked by whoever started the process.
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
    struct sigaction action
    {
    };
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    // A hang-up is the terminal the program was started from going away. A
    // start that ignores it (nohup) or the interrupt (a shell's background
    // job) asked to outlive the terminal, and keeps doing so.
    for (const int signal : { SIGINT, SIGHUP }) {
        struct sigaction before
        {
        };
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
    // Output piped into a program that has ended would end this one at the
    // next log line. A handler rather than ignoring the signal: programs
    // started from here get its default back at their exec.
    struct sigaction broken
    {
    };
    broken.sa_handler = onBrokenPipe;
    sigemptyset(&broken.sa_mask);
    broken.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &broken, nullptr);
}

void InstallQuitOnTerminate(QObject* parent)
{
    CatchTerminateSignals();
    if (signalPipe[1] < 0 || pipeNotifier) return;
    // A request caught before now is already in the pipe: the notifier sees
    // it as soon as events are processed.
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, parent);
    pipeNotifier = notifier;
    // The request ended the window it came to, and goes with it, one still
    // unread too: a window made afterwards in the same process (each test's)
    // starts unasked.
    QObject::connect(notifier, &QObject::destroyed, [] {
        char byte = 0;
        while (::recv(signalPipe[1], &byte, 1, MSG_DONTWAIT) == 1) { }
        terminationRequested = false;
        workLost = false;
    });
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(signalPipe[1], &byte, 1);
        terminationRequested = true;
        EndSession();
    });
}

bool TerminationRequested()
{
    return terminationRequested;
}

void ReportWorkLostAtTermination()
{
    workLost = true;
}

bool WorkLostAtTermination()
{
    return workLost;
}
