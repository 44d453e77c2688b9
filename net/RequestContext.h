#pragma once

#include <QByteArray>
#include <QHash>
#include <QMetaType>
#include <QString>

#include <atomic>

namespace WebAPI {

// A built request on its way through the scheduler to the transport. The
// pointers lead into the request's shared state, which the engine keeps
// alive while the request is in flight; any of them may be null.
struct RequestContext
{
    QString requestId;
    QString endpointName;
    QString method;
    QString url;
    QString contentType;
    QByteArray body;
    QHash<QString, QString> headers;
    int stallTimeoutMs = 5000;
    QString message;
    bool hasBinary = false;
    QByteArray binaryPayload;
    std::atomic<float>* uploadProgress = nullptr;
    std::atomic<qint64>* bytesSent = nullptr;
    std::atomic<bool>* uploadDone = nullptr;
    std::atomic<qint64>* uploadDoneAtMs = nullptr;
    std::atomic<float>* downloadProgress = nullptr;
    std::atomic<qint64>* bytesReceived = nullptr;
    qint64 maxTransferSize = 0;
    // The largest answer body taken: maxTransferSize, or where that sets no
    // limit the most the engine keeps of any answer in memory.
    static constexpr qint64 AnswerCeiling = 16 * 1024 * 1024;
    qint64 answerLimit() const { return maxTransferSize > 0 ? maxTransferSize : AnswerCeiling; }
    bool redactLog = false;
    // A body of no stated type goes out as JSON (the devices' own); off,
    // the headers given are all there is.
    bool defaultContentType = true;
    // Written exactly once (see HttpOnceRequest).
    bool sendOnce = false;
    // Asks the peer to switch protocols (a WebSocket's opening handshake):
    // "Connection: Upgrade", and a 101 answer hands the connection over
    // (HttpOnceRequest::switched).
    bool upgrade = false;
    // Set by the transport once the request may have reached the peer.
    std::atomic<bool>* reachedPeer = nullptr;
};

} // namespace WebAPI

Q_DECLARE_METATYPE(WebAPI::RequestContext)
