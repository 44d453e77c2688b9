#pragma once

#include "net/Core_NetworkRequest.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

// A receiver app as the network search found it: its name, the address it
// answered from, and the two numbers of its answer (the link value and the
// receiver's interface version).
struct FerryloftReceiver {
    QString name;
    QString address;
    int linkValue = 0;
    int apiVersion = 0;
};

// The client of the companion receiver app on another computer of the local
// network. It keeps the receiver the user chose and talks to its small plain
// HTTP interface (check, list, info, link, upload), one request at a time;
// every request ends in requestSuccess or requestFail, and requestKind() tells
// which request it was.
//
// The search datagrams themselves belong to the discovery code: it sets
// sendSearch and hands the receivers that answer to receiversAnswered.
class FerryloftConnection : public Core_NetworkRequest {
    Q_OBJECT
public:
    enum RequestKind { Link = 0, Check = 1, List = 2, Upload = 3, Info = 4 };

    static constexpr quint16 DefaultHttpPort = 5066;
    static constexpr int LowestLinkValue = 0x100000;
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
    static QMap<QString, QString> uploadHeaders(const QString& hash, const QString& name, const QString& extension,
                                                const QString& targetPath);
    // Replaces the header set, adding the authorisation the receiver checks.
    void setHeaders(const QMap<QString, QString>& headerSet);
    // The authorisation text for a link value on a local date: decimal digits, at most 20.
    static QString authorization(int linkValue, const QDate& date);

    void requestCheck();
    void requestList();
    void requestInfo();
    void requestLink();
    void upload(const QString& localFile, const QString& hash, const QString& name, const QString& extension,
                const QString& targetPath);

    RequestKind requestKind() const { return kind; }
    // One line per file on the receiver, from the latest list answer.
    const QStringList& fileList() const { return files; }

    // True once this program's own link request for the chosen receiver
    // succeeded and the receiver's link value is a six-digit one. The value
    // alone comes from whatever host answered the search, so it proves nothing.
    bool isLinked() const;

    void startSearch();
    // Adds every found receiver with a name and an address to names, unless
    // the name is there already; searches first when nothing was found and
    // the last search is more than a second old.
    void foundReceivers(QMap<QString, QString>& names);
    const QList<FerryloftReceiver>& found() const { return receivers; }

    // Sends the search datagrams; set by the discovery code, nothing until then.
    std::function<void()> sendSearch;
    // Called by the discovery code with the receivers of one batch of answers.
    void receiversAnswered(const QList<FerryloftReceiver>& answered);

signals:
    void FerryloftFound();
    void requestSuccess();
    void requestFail();

public slots:
    void handleComplete(int statusCode);

private:
    bool readReply(int statusCode);
    void readFileList();

    QString currentName;
    QString currentHost;
    quint16 httpPort = DefaultHttpPort;
    int link = 0;
    int receiverVersion = 0;
    RequestKind kind = Link;
    QStringList files;

    QList<FerryloftReceiver> receivers;
    qint64 lastSearchMs = 0; // monotonic; 0 = never searched

    // Receivers whose link request of ours succeeded, and the one a link
    // request in flight was sent for.
    QList<FerryloftReceiver> linked;
    FerryloftReceiver linkTarget;
};
