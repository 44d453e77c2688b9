#pragma once

#include "app/SingleInstance.h"
#include "machine/UdpSender.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <memory>

class QUdpSocket;

// The commands of the port that open a file, drop unsaved work, end the
// program or start the machine.
enum class PortCommand
{
    Open,
    ForceOpen,
    Close,
    ForceClose,
    Start,
};

// What the commands of the local command port do. The main window carries
// them out; the port only reads, checks and answers.
class CommandPortHost
{
public:
    virtual ~CommandPortHost() = default;
    // Asks the user, in the window, whether to carry out the command (path:
    // the file it names, if any): nothing proves which program sent a
    // datagram. True when the user agreed.
    virtual bool UserAllows(PortCommand command, const QString& path) = 0;
    // "START" would be refused at once, before the user is asked: a start
    // the port asked for has not run its questions yet, or the window
    // refuses to start now (a locked controller: the reason goes to the
    // console, not into a box).
    virtual bool StartRefused() { return false; }
    // A modal dialog or a modeless tool window is open: every command but
    // "PING" is refused.
    virtual bool CommandsBlocked() = 0;
    // "LOADFILE:": brings the window to the front and opens the file as the
    // user would, asking about unsaved work; a project file is remembered
    // among the recent files.
    virtual void OpenFile(const QString& path, bool isProject) = 0;
    // "FORCELOAD:": the same without the question, unsaved changes dropped.
    virtual void ForceOpenFile(const QString& path) = 0;
    // "CLOSE": every window closes the ordinary way, with its questions.
    virtual void CloseAllWindows() = 0;
    // "FORCECLOSE": leaves the event loop without asking anything.
    virtual void QuitAtOnce() = 0;
    // "START": runs the current job in start mode. False when the start is
    // refused at once (the reason goes to the console, not into a box); the
    // start itself, with any question it asks, runs after the read.
    virtual bool StartCurrentJob() = 0;
};

// The local command port: other programs of the same user on this computer
// send one command per datagram to UDP port 19845 on the loopback address.
// Every command is answered "OK", "!" (refused or busy) or "?" (not
// recognised) on port 19841 of the sender's address, from this socket.
//
// The socket is polled: the main window's timer calls ReadPending, so the
// commands act only between timer events and never inside another handler.
// Every computer user can send to the port, and the commands open any path,
// drop unsaved work, end the program and start the machine: a datagram is
// taken only from a socket the kernel's tables show to be this user's (see
// UdpSender), any other is dropped unanswered; and since those tables cannot
// prove who sent it, one that opens, drops, ends or starts something is
// carried out only once the user agreed in the window ("!" otherwise). A
// second start of the program hands its file over through the hand-over
// socket instead, whose sender the kernel names.
class LocalCommandPort : public QObject
{
    Q_OBJECT
public:
    // Longest part of a datagram the log shows.
    static constexpr int LoggedBytes = 160;

    explicit LocalCommandPort(std::unique_ptr<CommandPortHost> host, QObject* parent = nullptr);
    ~LocalCommandPort() override;

    // Binds exclusively, so that no other program can take the port over;
    // false, and no socket, when another process holds it.
    bool Bind(
        const QHostAddress& address = QHostAddress(QHostAddress::LocalHost), quint16 port = CommandPort);
    bool IsBound() const { return socket != nullptr; }
    quint16 LocalPort() const;
    QUdpSocket* Socket() const { return socket.get(); }
    quint16 ReplyPort() const { return replyPort; }
    void SetReplyPort(quint16 port) { replyPort = port; }
    CommandPortHost& Host() const { return *host; }

    // Reads and answers the waiting datagrams. An unknown command, a refused
    // "START" or "STATUS", "CLOSE" and "FORCECLOSE" end the read; what is
    // still waiting is read by the next call. A read while a command is
    // still being carried out (a box it opened runs the event loop) answers
    // "PING" with "OK" and every other command with "!".
    void ReadPending();

    // A command is being carried out (a box it opened runs the event loop).
    bool Handling() const { return handling; }

    // The kernel's tables that tell the sender; tests put their own.
    UdpSenderProbe senderProbe = SystemUdpSenderProbe();

private:
    enum class Next
    {
        Continue,
        Stop
    };
    Next Handle(const QByteArray& datagram, const QHostAddress& sender);
    void Reply(const QByteArray& answer, const QHostAddress& to);

    std::unique_ptr<CommandPortHost> host;
    std::unique_ptr<QUdpSocket> socket;
    quint16 replyPort = CommandReplyPort;
    bool handling = false;
};

// The datagram for the log: printable ASCII as it is, every other byte as
// "\xNN", at most maxBytes of it followed by "..." when it was longer.
QString EscapedDatagram(const QByteArray& datagram, int maxBytes);

// "LOADFILE:" opens a project, and remembers it, when the lower-cased path
// ends with "qnpj"; any other file is imported.
bool OpensAsProject(const QString& path);
