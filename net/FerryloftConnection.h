#pragma once

#include "net/Core_NetworkRequest.h"

#include <QDate>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class QUdpSocket;

// A receiver app: its name, its address, the link value agreed with it and
// its interface version. The search finds only the name and the address it
// answered from; the other two come from the device settings or the user.
struct FerryloftReceiver
{
    QString name;
    QString address;
    int linkValue = 0;
    int apiVersion = 0;
};

// One file to send: its local path, its hash (fileHash), its name without and
// its extension without the dot, and the folder on the receiver ("a/b/", empty
// for the top level).
struct FerryloftUploadItem
{
    QString localPath;
    QString hash;
    QString name;
    QString extension;
    QString targetPath;
};

// The client of the companion receiver app on another computer of the local
// network. It finds running receivers by a UDP datagram to the broadcast
// address and to this computer, keeps the receiver the user chose and talks
// to its small plain HTTP interface (check, list, info, link, upload), one
// request at a time; every request ends in requestSuccess or requestFail, and
// requestKind() tells which request it was.
class FerryloftConnection : public Core_NetworkRequest
{
    Q_OBJECT
public:
    enum RequestKind
    {
        Link = 0,
        Check = 1,
        List = 2,
        Upload = 3,
        Info = 4
    };

    static constexpr quint16 DefaultHttpPort = 5066;
    static constexpr quint16 DefaultSearchPort = 5061;
    // The MD5 of a file is read in pieces of this many bytes.
    static constexpr qint64 HashPieceBytes = 10240;
    // A link code is six hexadecimal digits, leading zeros included.
    static constexpr int LowestLinkValue = 0x000001;
    static constexpr int HighestLinkValue = 0xFFFFFF;
    // A call of foundReceivers that finds nothing searches again only this long after the last search.
    static constexpr qint64 SearchRepeatMs = 1000;

    explicit FerryloftConnection(QObject* parent = nullptr);

    void selectReceiver(const FerryloftReceiver& receiver);
    const QString& receiverName() const { return currentName; }
    const QString& host() const { return currentHost; }
    quint16 port() const { return httpPort; }
    void setPort(quint16 port) { httpPort = port; }
    int linkValue() const { return link; }
    int receiverApiVersion() const { return receiverVersion; }

    // The plain HTTP address of an endpoint of the chosen receiver.
    QString endpointUrl(const QString& endpoint) const;

    static QMap<QString, QString> jsonHeaders();
    static QMap<QString, QString> uploadHeaders(
        const QString& hash, const QString& name, const QString& extension, const QString& targetPath);
    // Replaces the header set, adding the authorisation the receiver checks.
    void setHeaders(const QMap<QString, QString>& headerSet);
    // The authorisation text for a link value on a local date: decimal digits, at most 20.
    static QString authorization(int linkValue, const QDate& date);

    void requestCheck();
    void requestList();
    void requestInfo();
    void requestLink();
    void upload(const FerryloftUploadItem& item);

    // Sets hash to the lower-case hexadecimal MD5 of the file; leaves it as
    // it was when the file cannot be read.
    static void fileHash(const QString& path, QString& hash);

    RequestKind requestKind() const { return kind; }
    // One line per file on the receiver, from the latest list answer.
    const QStringList& fileList() const { return files; }

    // True once a check of this program's for the chosen receiver (name,
    // address and link value) succeeded and the value is a link code's. The
    // value alone comes from settings or from the user, so it proves nothing.
    bool isLinked() const;

    void startSearch();
    // Adds every found receiver with a name and an address to names, unless
    // the name is there already; searches first when nothing was found and
    // the last search is more than a second old.
    void foundReceivers(QMap<QString, QString>& names);
    const QList<FerryloftReceiver>& found() const { return receivers; }

    // Where the search goes: the receivers' UDP port, the broadcast address
    // and the local address the search socket is bound to (any, port 0).
    quint16 searchPort() const { return udpPort; }
    void setSearchPort(quint16 port) { udpPort = port; }
    void setBroadcastAddress(const QHostAddress& address) { broadcastAddress = address; }
    void setSearchBindAddress(const QHostAddress& address) { bindAddress = address; }

    // Sends the search datagrams; the UDP search unless replaced.
    std::function<void()> sendSearch;
    // Takes one batch of answers: adds each receiver with a name that is not
    // listed with the same address yet, then emits FerryloftFound.
    void receiversAnswered(const QList<FerryloftReceiver>& answered);

    // Shows the message when the search cannot start. The main window sets
    // it to its critical message box; unset, the message goes to the log.
    using CriticalHook = std::function<void(const QString& title, const QString& text)>;
    static void setCriticalHook(CriticalHook hook);

signals:
    void FerryloftFound();
    void requestSuccess();
    void requestFail();

public slots:
    void handleComplete(int statusCode);

private:
    bool readReply(int statusCode);
    void readFileList();
    void searchDatagrams();
    void readSearchReplies();
    void searchFailed();

    QString currentName;
    QString currentHost;
    quint16 httpPort = DefaultHttpPort;
    int link = 0;
    int receiverVersion = 0;
    RequestKind kind = Link;
    QStringList files;

    QList<FerryloftReceiver> receivers;
    qint64 lastSearchMs = 0; // monotonic; 0 = never searched

    quint16 udpPort = DefaultSearchPort;
    QHostAddress broadcastAddress { QHostAddress::Broadcast };
    QHostAddress bindAddress { QHostAddress::AnyIPv4 };
    // Made by a search and kept; made again by the search after a failed bind.
    QUdpSocket* searchSocket = nullptr;

    // Receivers whose check of ours succeeded, and the one a check in
    // flight was sent for.
    QList<FerryloftReceiver> linked;
    FerryloftReceiver linkTarget;
};
