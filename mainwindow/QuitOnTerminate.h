#pragma once

class QObject;

// A termination request (SIGTERM, SIGINT, SIGHUP) closes the main window as
// the user would, so the program shuts down in order and saves what it keeps
// on exit. Open dialogs are ended as cancelled first, without asking.
void InstallQuitOnTerminate(QObject* parent);

// Catches the termination signals from the first moment of start-up (the
// first thing main() does): a request that comes before
// InstallQuitOnTerminate is kept for it instead of ending the program on the
// spot. A broken pipe (SIGPIPE) no longer ends it either: the write fails.
void CatchTerminateSignals();

// True once a termination request was handled, until the window it was
// installed on is gone. One that comes while the program is still starting
// (the first show runs nested event loops) has nothing to quit yet: the
// caller then skips its event loop.
bool TerminationRequested();

// The close that a termination asked for could keep the open project's
// changes nowhere: the program ends with a failed exit status. Forgotten
// with the window the request came to, as the request is.
void ReportWorkLostAtTermination();
bool WorkLostAtTermination();
