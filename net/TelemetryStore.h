#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

struct sqlite3;

// Words of the device records that live in folders above this one; the
// program installs them at start-up.
struct TelemetryDeviceLookup
{
    // Category of the protocol descriptor registered under a name; empty when none.
    std::function<QString(const QString& protocolName)> controllerClass;
    // Short code of a connection type; empty when the type is not registered.
    std::function<QString(int connectionType)> connectionCode;
};

bool IsTelemetryMandatory();
QString TelemetryPlatformName();
QString TelemetryUnitsName(int value);
QString TelemetryVersionText();

// Usage events in "telemetry.db" of the settings folder, and the JSON report
// built from them. GUI thread only. Without a database every call does nothing.
class TelemetryStore
{
public:
    static constexpr int SchemaVersion = 2;

    TelemetryStore() = default;
    ~TelemetryStore();
    TelemetryStore(const TelemetryStore&) = delete;
    TelemetryStore& operator=(const TelemetryStore&) = delete;

    static void SetDeviceLookup(TelemetryDeviceLookup lookup);

    // Opens the store in the settings folder.
    void Open();
    void Open(const QString& databasePath);
    bool isOpen() const { return db != nullptr; }

    void AddEvent(const QString& group, const QString& type, const QByteArray& params = {});
    QJsonObject ReadBatch(int limit, QList<qint64>* ids);
    void DeleteEvents(const QList<qint64>& ids);
    void ClearEvents();

    QJsonObject FullReport();
    QJsonObject FullReportWithoutKeys();
    QJsonObject BuildReport(const QJsonArray& events, const QString& key);

    QString GpuName();
    // Whether usage data may leave: the user agreed ("TelemetryEnabled") and
    // the build names a usage service (the second form: that service).
    static bool IsEnabled();
    static bool IsEnabled(const QString& usageEndpoint);

private:
    void exec(const char* sql);

    sqlite3* db = nullptr;
    QString sessionId;
    QString gpuName;
    bool gpuNameKnown = false;
};
