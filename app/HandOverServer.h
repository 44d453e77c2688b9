#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <QList>

#include <functional>
#include <memory>

class QSocketNotifier;

// The running window's end of the hand-over (see ForwardToRunningInstance):
// a local socket beside the instance lock, through which a second start of
// the same user and session gives its file (an absolute path) and learns
// whether the window took it.
//
// Only processes of this user reach it: the socket file is made private
// before anyone can connect, and the credentials the kernel gives with each
// connection must be this user's. A file already at the name that is not a
// socket of this user is left alone, and so is a socket another process
// still listens on; the window then takes no hand-over.
//
// "OK" goes out before the file is opened, since opening may ask about
// unsaved work for as long as the user takes; the file is opened only when
// the answer reached a sender that still waited for it, so that a second
// start that gave up and opened its own window is not followed by this one.
class HandOverServer : public QObject
{
    Q_OBJECT
public:
    // Connections a sender holds open unanswered are let go of after this.
    static constexpr int ConnectionWaitMs = 5000;
    // More connections waiting at once than a user's starts make are refused.
    static constexpr int MaxConnections = 16;

    explicit HandOverServer(QObject* parent = nullptr);
    ~HandOverServer() override;

    // False, and no listening, when the name is taken or cannot be made.
    bool Listen(const QString& path);
    // Stops listening and removes the socket file while it is still this
    // server's.
    void Close();
    bool IsListening() const { return fd >= 0; }
    const QString& Path() const { return path; }

    // Whether the window takes a file now (it keeps those that come while
    // it is busy, up to a bound); "!" otherwise.
    std::function<bool()> canTake;
    // The file, once its "OK" reached the sender; called from the event loop
    // after the connection is closed.
    std::function<void(const QString& path)> take;

private:
    class Connection;
    void Accept();
    void Read(Connection* connection);
    void Drop(Connection* connection);
    // Answers and closes; true when the whole answer went out.
    bool Answer(Connection* connection, const QByteArray& answer);

    int fd = -1;
    QString path;
    // The socket file this server made, told from one put there later.
    quint64 fileDevice = 0;
    quint64 fileInode = 0;
    std::unique_ptr<QSocketNotifier> notifier;
    // Children of the server, each let go of once answered or given up.
    QList<Connection*> connections;
};
