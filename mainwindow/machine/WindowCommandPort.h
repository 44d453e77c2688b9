#pragma once

#include "machine/LocalCommandPort.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>

class HandOverServer;
class QObject;
class QTimer;

// The window's side of the local command port and of the hand-over: what each
// command does, as callbacks the window fills in, the port itself, bound on
// the loopback address, and the hand-over socket a second start of the same
// user and session gives its file through. Opening again replaces the port;
// when another program holds the port number this instance runs without one.
//
// A file handed over while the window is busy (a dialog open, another file
// being opened) is kept and opened once the window is free again, in the
// order the files came; a dialog that gives way to it (the set-up of a new
// project, the notes of a first start) opens it at once instead, as its own
// Open Project would. So the second start that sent it is answered at once
// and ends.
class WindowCommandPort
{
public:
    struct Actions
    {
        // A modal dialog or a modeless tool window is open.
        std::function<bool()> blocked;
        // "LOADFILE:" and a handed-over file: the file opened as the user
        // would open it (a project open here already is brought forward);
        // true when it is open.
        std::function<bool(const QString& path, bool isProject)> open;
        // "FORCELOAD:": the same with unsaved changes dropped unasked.
        std::function<void(const QString& path)> forceOpen;
        std::function<void()> closeAllWindows;
        std::function<void()> quitAtOnce;
        // "START": false when refused at once, the reason in the console.
        std::function<bool()> startCurrentJob;
        // "START" is refused before anything is asked: one asked for by the
        // port still waits for its questions, or the machine refuses.
        std::function<bool()> startRefused;
        // The user's word, asked in the window, on a command that came by
        // UDP (see LocalCommandPort); unset, nothing of the kind is done.
        std::function<bool(PortCommand command, const QString& path)> allow;
        // The dialog open now gives way to a handed-over file: it runs open
        // (the window's own opening of the file) and closes; false, and
        // nothing run, when no such dialog is open.
        std::function<bool(const std::function<bool()>& open)> giveWay;
    };

    // Handed-over files kept at most while the window is busy; past them a
    // second start is answered "!" and opens its own window.
    static constexpr int MaxKeptHandOvers = 8;

    WindowCommandPort(Actions actions, QObject* parent);
    ~WindowCommandPort();
    WindowCommandPort(const WindowCommandPort&) = delete;
    WindowCommandPort& operator=(const WindowCommandPort&) = delete;

    // False, and no port, when the port number is taken.
    bool Open(quint16 port);
    // False, and no hand-over, when the socket's name is taken (another
    // window of the session listens there) or cannot be made.
    bool ListenForHandOver(const QString& socketPath);
    // Closes the port and the hand-over socket.
    void Close();
    // Reads and answers what is waiting; nothing without a port.
    void ReadPending();
    // The same once the event that asks has been handled: a box a command
    // opens then leaves the window's timers running, and with them the
    // reads that answer "PING" meanwhile (a timer whose event is still
    // being handled does not fire again).
    void ReadPendingSoon();
    LocalCommandPort* Port() const { return port; }
    HandOverServer* HandOver() const { return handOver; }
    // The handed-over files waiting for the window to be free.
    const QStringList& KeptHandOvers() const { return kept; }

private:
    // Opens the kept files while the window is free; looks again a little
    // later while one still waits.
    void OpenKeptHandOvers();

    Actions actions;
    QObject* parent = nullptr;
    LocalCommandPort* port = nullptr;
    HandOverServer* handOver = nullptr;
    QStringList kept;
    std::unique_ptr<QTimer> keptTimer;
    // A handed-over file is being opened (its questions run the event loop).
    bool openingHandOver = false;
};
