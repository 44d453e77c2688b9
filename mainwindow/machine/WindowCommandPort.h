#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class HandOverServer;
class LocalCommandPort;
class QObject;

// The window's side of the local command port and of the hand-over: what each
// command does, as callbacks the window fills in, the port itself, bound on
// the loopback address, and the hand-over socket a second start of the same
// user and session gives its file through. Opening again replaces the port;
// when another program holds the port number this instance runs without one.
class WindowCommandPort
{
public:
    struct Actions
    {
        // A modal dialog or a modeless tool window is open.
        std::function<bool()> blocked;
        // "LOADFILE:": the file opened as the user would open it.
        std::function<void(const QString& path, bool isProject)> open;
        // "FORCELOAD:": the same with unsaved changes dropped unasked.
        std::function<void(const QString& path)> forceOpen;
        std::function<void()> closeAllWindows;
        std::function<void()> quitAtOnce;
        // "START": false when refused at once, the reason in the console.
        std::function<bool()> startCurrentJob;
    };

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

private:
    // A command of either kind is being carried out: the other refuses.
    bool Busy() const;

    Actions actions;
    QObject* parent = nullptr;
    LocalCommandPort* port = nullptr;
    HandOverServer* handOver = nullptr;
    // A handed-over file is being opened (its questions run the event loop).
    bool openingHandOver = false;
};
