#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class Core_NetworkRequest;
class TelemetryStore;

QByteArray GzipCompress(const QByteArray& data);

// The reporting services' addresses for this build; empty when the build
// names no service.
QString UsageSubmitUrl();
QString ProblemReportUrl();

// Sends stored usage events in gzip batches of at most 500 through one
// request object; events leave the store only once the service accepted them.
class UsageUploader : public QObject
{
    Q_OBJECT
public:
    static constexpr int BatchSize = 500;
    static constexpr int QuitWaitMs = 2500;

    UsageUploader(TelemetryStore* store, QString submitUrl, QObject* parent = nullptr);

    // One batch when possible; with wait set returns once the request ended or 2.5 s passed.
    void Upload(bool wait);
    bool isPending() const { return !pendingIds.isEmpty(); }
    Core_NetworkRequest* request() const { return sender; }

private:
    void completed(int status);

    TelemetryStore* store;
    QString url;
    Core_NetworkRequest* sender;
    QList<qint64> pendingIds;
};

// Start-up: the shared uploader of theApp.telemetryStore, every 24 hours and
// at quit; nothing without a usage service.
void StartUsageUpload();
void UploadUsageEvents(bool wait);
