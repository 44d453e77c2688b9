#include "net/TelemetryStore.h"

#include "app/BuildInfo.h"
#include "app/Preferences.h"
#include "app/SettingsPaths.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "net/UsageUpload.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QLocale>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSysInfo>
#include <QUuid>

#include <sqlite3.h>

namespace {

TelemetryDeviceLookup& deviceLookup()
{
    static TelemetryDeviceLookup lookup;
    return lookup;
}

QString columnText(sqlite3_stmt* st, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(st, column)) : QString();
}

QJsonObject eventObject(sqlite3_stmt* st, int first)
{
    QJsonObject event;
    event.insert(QStringLiteral("time"),
        QDateTime::fromSecsSinceEpoch(sqlite3_column_int64(st, first), Qt::UTC).toString(Qt::ISODate));
    event.insert(QStringLiteral("group"), columnText(st, first + 1));
    event.insert(QStringLiteral("type"), columnText(st, first + 2));
    if (sqlite3_column_type(st, first + 3) != SQLITE_NULL) {
        const QJsonDocument params = QJsonDocument::fromJson(columnText(st, first + 3).toUtf8());
        if (params.isObject()) event.insert(QStringLiteral("params"), params.object());
    }
    return event;
}

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

bool IsTelemetryMandatory()
{
    // A pre-release build must report, but only where it has a service to
    // report to: with none configured nothing would be sent, and refusing
    // would only close the program.
    return !IsReleaseBuild() && !UsageSubmitUrl().isEmpty();
}

QString TelemetryPlatformName()
{
    QString os = QSysInfo::productType();
    if (os == QLatin1String("windows"))
        os = QStringLiteral("win");
    else if (os == QLatin1String("macos"))
        os = QStringLiteral("osx");
    QString cpu = QSysInfo::currentCpuArchitecture();
    if (cpu == QLatin1String("x86_64")) cpu = QStringLiteral("x64");
    return os + QLatin1Char('-') + cpu;
}

QString TelemetryUnitsName(int value)
{
    static const char* const words[] = { "mm/sec", "mm/min", "in/sec", "in/min", "in+mm/sec", "in+mm/min" };
    if (value < 0 || value >= int(std::size(words))) return QStringLiteral("unknown");
    return QLatin1String(words[value]);
}

QString TelemetryVersionText()
{
    QString text = AppVersionNumber();
    if (!IsReleaseBuild()) text += QLatin1Char('-') + BuildTypeName();
    return text;
}

TelemetryStore::~TelemetryStore()
{
    if (db) {
        sqlite3_close(db);
        db = nullptr;
    }
}

void TelemetryStore::SetDeviceLookup(TelemetryDeviceLookup lookup)
{
    deviceLookup() = std::move(lookup);
}

void TelemetryStore::exec(const char* sql)
{
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

void TelemetryStore::Open()
{
    Open(GetSettingsDir() + QStringLiteral("/telemetry.db"));
}

void TelemetryStore::Open(const QString& databasePath)
{
    if (db) return;
    if (sqlite3_open(databasePath.toUtf8().constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        db = nullptr;
        return;
    }
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    exec("CREATE TABLE IF NOT EXISTS schema_info (version INTEGER)");
    int version = 0;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT version FROM schema_info LIMIT 1", -1, &st, nullptr) == SQLITE_OK) {
        if (sqlite3_step(st) == SQLITE_ROW) version = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    if (version == SchemaVersion) return;
    // Events of another layout are discarded, not converted.
    exec("DROP TABLE IF EXISTS events");
    exec("CREATE TABLE events (id INTEGER PRIMARY KEY AUTOINCREMENT,ts INTEGER NOT NULL,grp TEXT NOT NULL,"
         "type TEXT NOT NULL,params TEXT)");
    exec("CREATE INDEX idx_events_grp_type ON events(grp, type)");
    exec("DELETE FROM schema_info");
    exec("INSERT INTO schema_info (version) VALUES (2)");
}

void TelemetryStore::AddEvent(const QString& group, const QString& type, const QByteArray& params)
{
    if (!db) return;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(
            db, "INSERT INTO events (ts, grp, type, params) VALUES (?, ?, ?, ?)", -1, &st, nullptr)
        != SQLITE_OK)
        return;
    const QByteArray g = group.toUtf8();
    const QByteArray t = type.toUtf8();
    sqlite3_bind_int64(st, 1, QDateTime::currentSecsSinceEpoch());
    sqlite3_bind_text(st, 2, g.constData(), int(g.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    if (params.isEmpty())
        sqlite3_bind_null(st, 4);
    else
        sqlite3_bind_text(st, 4, params.constData(), int(params.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
}

QJsonObject TelemetryStore::ReadBatch(int limit, QList<qint64>* ids)
{
    ids->clear();
    if (!db) return {};
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(
            db, "SELECT id, ts, grp, type, params FROM events ORDER BY id LIMIT ?", -1, &st, nullptr)
        != SQLITE_OK)
        return {};
    sqlite3_bind_int(st, 1, limit);
    QJsonArray events;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ids->append(sqlite3_column_int64(st, 0));
        events.append(eventObject(st, 1));
    }
    sqlite3_finalize(st);
    if (events.isEmpty()) return {};
    QString key;
    if (Preferences* prefs = theApp.preferences) {
        if (prefs->telemetryInstallId.isEmpty()) prefs->telemetryInstallId = newUuid();
        key = prefs->telemetryInstallId;
    }
    return BuildReport(events, key);
}

void TelemetryStore::DeleteEvents(const QList<qint64>& ids)
{
    if (!db || ids.isEmpty()) return;
    exec("BEGIN");
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "DELETE FROM events WHERE id=?", -1, &st, nullptr) == SQLITE_OK) {
        for (qint64 id : ids) {
            sqlite3_bind_int64(st, 1, id);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    exec("COMMIT");
}

void TelemetryStore::ClearEvents()
{
    if (db) exec("DELETE FROM events");
}

QJsonObject TelemetryStore::FullReport()
{
    QJsonArray events;
    sqlite3_stmt* st = nullptr;
    if (db
        && sqlite3_prepare_v2(db, "SELECT ts, grp, type, params FROM events ORDER BY id", -1, &st, nullptr)
            == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW)
            events.append(eventObject(st, 0));
        sqlite3_finalize(st);
    }
    QString key = theApp.preferences ? theApp.preferences->telemetryInstallId : QString();
    if (key.isEmpty()) key = QStringLiteral("(generated when first sent)");
    return BuildReport(events, key);
}

QJsonObject TelemetryStore::FullReportWithoutKeys()
{
    QJsonObject report = FullReport();
    for (const QString& name : { QStringLiteral("sender"), QStringLiteral("session") }) {
        QJsonObject part = report.value(name).toObject();
        part.remove(QStringLiteral("key"));
        report.insert(name, part);
    }
    return report;
}

QJsonObject TelemetryStore::BuildReport(const QJsonArray& events, const QString& key)
{
    if (sessionId.isEmpty()) sessionId = newUuid();
    QJsonObject report;
    report.insert(QStringLiteral("sender"),
        QJsonObject { { QStringLiteral("key"), key },
            { QStringLiteral("software"),
                QJsonObject { { QStringLiteral("version"), TelemetryVersionText() } } },
            { QStringLiteral("hardware"),
                QJsonObject { { QStringLiteral("platform"), TelemetryPlatformName() } } } });
    report.insert(QStringLiteral("session"),
        QJsonObject { { QStringLiteral("id"), sessionId }, { QStringLiteral("key"), key },
            { QStringLiteral("software"), QJsonObject() },
            { QStringLiteral("hardware"), QJsonObject { { QStringLiteral("gpu"), GpuName() } } } });
    QJsonArray devices;
    if (const Preferences* prefs = theApp.preferences) {
        QString language = prefs->Language;
        if (language.isEmpty()) {
            language = QLocale::system().name();
            const qsizetype cut = language.indexOf(QLatin1Char('_'));
            if (cut > 0) language = language.left(cut);
        }
        report.insert(QStringLiteral("settings"),
            QJsonObject { { QStringLiteral("units"), TelemetryUnitsName(prefs->units) },
                { QStringLiteral("language"), language } });
        const TelemetryDeviceLookup& lookup = deviceLookup();
        for (const UserDeviceDef* device : prefs->DeviceList) {
            if (!device) continue;
            QJsonObject d;
            d.insert(QStringLiteral("guid"), device->GUID);
            d.insert(QStringLiteral("protocol"), device->Name);
            QString connection
                = lookup.connectionCode ? lookup.connectionCode(device->ConnectionType) : QString();
            d.insert(
                QStringLiteral("connection"), connection.isEmpty() ? QStringLiteral("unknown") : connection);
            d.insert(QStringLiteral("profile"), device->ProfilePath);
            d.insert(QStringLiteral("width_mm"), double(device->Width));
            d.insert(QStringLiteral("height_mm"), double(device->Height));
            const QString category
                = lookup.controllerClass ? lookup.controllerClass(device->Name) : QString();
            if (!category.isEmpty()) d.insert(QStringLiteral("controller_class"), category);
            for (const auto& [setting, member] :
                { std::pair { QStringLiteral("Units"), QStringLiteral("units") },
                    std::pair { QStringLiteral("ControlUnits"), QStringLiteral("control_units") } }) {
                const QJsonValue v = device->Settings.value(setting);
                if (v.isDouble()) d.insert(member, TelemetryUnitsName(int(v.toDouble())));
            }
            for (const auto& [setting, member] :
                { std::pair { QStringLiteral("DeviceClassModel"), QStringLiteral("class_model") },
                    std::pair { QStringLiteral("DeviceClassSource"), QStringLiteral("class_source") } }) {
                const QJsonValue v = device->Settings.value(setting);
                if (v.isString() && !v.toString().isEmpty()) d.insert(member, v.toString());
            }
            devices.append(d);
        }
    }
    report.insert(QStringLiteral("devices"), devices);
    report.insert(QStringLiteral("events"), events);
    return report;
}

QString TelemetryStore::GpuName()
{
    if (gpuNameKnown) return gpuName;
    gpuNameKnown = true;
    QOpenGLContext context;
    if (!context.create()) return gpuName;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (surface.isValid() && context.makeCurrent(&surface)) {
        const auto* renderer = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
        if (renderer) gpuName = QString::fromUtf8(renderer);
        context.doneCurrent();
    }
    return gpuName;
}

bool TelemetryStore::IsEnabled()
{
    return IsEnabled(UsageSubmitUrl());
}

bool TelemetryStore::IsEnabled(const QString& usageEndpoint)
{
    // Pre-release builds ask at start-up and go on only after a yes, so the
    // stored answer is the consent on every build.
    return !usageEndpoint.isEmpty() && theApp.preferences && theApp.preferences->TelemetryEnabled;
}
