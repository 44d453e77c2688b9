#pragma once

#include "app/SingleInstance.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QUdpSocket;

// What the commands of the local command port do. The main window carries
// them out; the port only reads, checks and answers.
class CommandPortHost
{
public:
    virtual ~CommandPortHost() = default;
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

// The local command port: a second start of the program, and other programs
// of the same user on this computer, send one command per datagram to UDP
// port 19845 on the loopback address. Every command is answered "OK", "!"
// (refused or busy) or "?" (not recognised) on port 19841 of the sender's
// address, from this socket.
//
// The socket is polled: the main window's timer calls ReadPending, so the
// commands act only between timer events and never inside another handler.
// Commands open any path, drop unsaved work and start the machine, so a
// datagram whose sending socket belongs to another user of this computer is
// dropped unanswered.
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

    // Whether the datagram comes from a socket of this user; null asks the
    // kernel's socket tables.
    std::function<bool(const QHostAddress& sender, quint16 senderPort)> senderIsOwn;

private:
    enum class Next
    {
        Continue,
        Stop
    };
    Next Handle(const QByteArray& datagram, const QHostAddress& sender);
    void Reply(const QByteArray& answer, const QHostAddress& to);
    bool FromThisUser(const QHostAddress& sender, quint16 senderPort) const;

    std::unique_ptr<CommandPortHost> host;
    std::unique_ptr<QUdpSocket> socket;
    quint16 replyPort = CommandReplyPort;
    bool handling = false;
};

// The datagram for the log: printable ASCII as it is, every other byte as
// "\xNN", at most maxBytes of it followed by "..." when it was longer.
QString EscapedDatagram(const QByteArray& datagram, int maxBytes);

// The owners (user ids) of the UDP sockets that send from the address and
// port, read from the text of /proc/net/udp (v6 false) or /proc/net/udp6 (v6
// true). A socket bound to the wildcard address sends from every address; an
// IPv6 socket sends IPv4 datagrams from a mapped address.
QList<uint> UdpSocketOwners(const QByteArray& table, bool v6, const QHostAddress& address, quint16 port);

// True when a socket sends from the address and port and every such socket
// belongs to the user; false when the tables cannot be read.
bool UdpSenderBelongsToUser(const QHostAddress& address, quint16 port, uint uid);
