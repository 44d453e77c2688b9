#include "net/UsageUpload.h"

#include "app/BuildInfo.h"
#include "app/ServiceEndpoints.h"
#include "core/AppContext.h"
#include "net/Core_NetworkRequest.h"
#include "net/TelemetryStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>

#include <zlib.h>

namespace {

// Release and Beta builds report to the public service, the others to the
// test one; a service the build names no address for gets nothing.
QString serviceUrl(const char* pattern, const char* publicServer, const char* testServer)
{
    const bool publicService = IsReleaseBuild() || IsBetaBuild();
    const QString server = QString::fromLatin1(publicService ? publicServer : testServer);
    if (server.isEmpty()) return QString();
    return QString::fromLatin1(pattern).arg(server, QStringLiteral("quenmark"), AppVersionNumber());
}

QPointer<UsageUploader> sharedUploader;

} // namespace

QByteArray GzipCompress(const QByteArray& data)
{
    z_stream stream {};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    QByteArray out;
    char chunk[32768];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        result = deflate(&stream, Z_FINISH);
        out.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
    }
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

QString UsageSubmitUrl()
{
    return serviceUrl("%1/submit/%2/%3/", ServiceEndpoints::UsageServer, ServiceEndpoints::UsageTestServer);
}

QString ProblemReportUrl()
{
    return serviceUrl("%1/report/%2/%3/", ServiceEndpoints::ReportServer, ServiceEndpoints::ReportTestServer);
}

UsageUploader::UsageUploader(TelemetryStore* store, QString submitUrl, QObject* parent)
    : QObject(parent)
    , store(store)
    , url(std::move(submitUrl))
    , sender(new Core_NetworkRequest(this))
{
    connect(sender, &Core_NetworkRequest::requestComplete, this, &UsageUploader::completed);
    // The events stay and go with a later batch.
    connect(sender, &Core_NetworkRequest::requestError, this, [this] { pendingIds.clear(); });
}

void UsageUploader::Upload(bool wait)
{
    if (!store || !store->isOpen()) return;
    if (!TelemetryStore::IsEnabled(url)) {
        if (wait) store->ClearEvents();
        return;
    }
    if (isPending()) return;
    QList<qint64> ids;
    const QJsonObject batch = store->ReadBatch(BatchSize, &ids);
    if (ids.isEmpty()) return;
    const QByteArray body = GzipCompress(QJsonDocument(batch).toJson(QJsonDocument::Compact));
    if (body.isEmpty()) return;
    pendingIds = ids;
    sender->Post(url, body, "application/json+gzip");
    if (!wait) return;
    QEventLoop loop;
    connect(sender, &Core_NetworkRequest::requestComplete, &loop, &QEventLoop::quit);
    connect(sender, &Core_NetworkRequest::requestError, &loop, &QEventLoop::quit);
    QTimer::singleShot(QuitWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
}

void UsageUploader::completed(int status)
{
    if (status >= 200 && status < 300) store->DeleteEvents(pendingIds);
    pendingIds.clear();
}

void StartUsageUpload()
{
    if (sharedUploader || UsageSubmitUrl().isEmpty()) return;
    QCoreApplication* app = QCoreApplication::instance();
    sharedUploader = new UsageUploader(theApp.telemetryStore, UsageSubmitUrl(), app);
    auto* timer = new QTimer(app);
    QObject::connect(timer, &QTimer::timeout, sharedUploader, [] { UploadUsageEvents(false); });
    timer->start(86400000);
    QObject::connect(app, &QCoreApplication::aboutToQuit, sharedUploader, [] { UploadUsageEvents(true); });
}

void UploadUsageEvents(bool wait)
{
    if (sharedUploader) sharedUploader->Upload(wait);
}
