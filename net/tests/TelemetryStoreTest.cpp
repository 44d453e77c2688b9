/*
 * Exercises the telemetry store on a real SQLite file, both through its own calls and by opening
 * that file directly to inspect or alter rows. Events go in through AddEvent, come out in batches
 * together with their ids, and leave when those ids are handed to DeleteEvents; the full report
 * shows what is stored without removing it. The store takes consent, units, devices and the
 * install key from the global preferences, so the tests swap in their own object and put the old
 * one back. The remaining tests cover the unit names, the conditions for sending and the version
 * text.
 */
#include "net/TelemetryStore.h"
#include "net/UsageUpload.h"

#include "app/BuildInfo.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

// Runs one statement on the database file behind the store's back.
void rawExec(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    // On failure this returns from the helper only; the calling test continues.
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Returns the first column of each result row. A database that won't open or a statement that
// won't compile gives an empty list, which then fails the caller's comparison.
QList<int> rawInts(const QString& path, const char* sql)
{
    QList<int> values;
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW)
            values.append(sqlite3_column_int(st, 0));
        // The statement has to go before the connection: sqlite3_close refuses to close while one
        // is still pending.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return values;
}

// Gives each test a fresh folder, database path and preferences. The path is only a name until a
// store opens it.
class TelemetryStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = theApp.preferences;
        theApp.preferences = &prefs;
        dbPath = dir.filePath(QStringLiteral("telemetry.db"));
    }
    void TearDown() override
    {
        // prefs dies with the fixture, so the global pointer must stop referring to it first.
        theApp.preferences = saved;
        // The lookup is static and would otherwise carry over into later tests.
        TelemetryStore::SetDeviceLookup({});
    }
    QTemporaryDir dir;
    QString dbPath;
    Preferences prefs;
    Preferences* saved = nullptr;
};

} // namespace

TEST_F(TelemetryStoreTest, NewDatabaseHasSchemaTwoAndOtherVersionsLoseTheirEvents)
{
    {
        // The inner scope destroys the store before the file is read from outside or opened by the
        // next store.
        TelemetryStore store;
        store.Open(dbPath);
        ASSERT_TRUE(store.isOpen());
        store.AddEvent(QStringLiteral("ui"), QStringLiteral("actionOpen"));
    }
    EXPECT_EQ(rawInts(dbPath, "SELECT version FROM schema_info"), QList<int> { 2 });
    {
        TelemetryStore reopened; // same version: events kept
        reopened.Open(dbPath);
        EXPECT_EQ(reopened.FullReport().value(QStringLiteral("events")).toArray().size(), 1);
    }
    // Two ways to miss the expected version: a different number, and a version table without a
    // row.
    for (const char* change : { "UPDATE schema_info SET version=1", "DELETE FROM schema_info" }) {
        SCOPED_TRACE(change);
        // Puts in an event that can be lost. The first pass leaves the table empty, so without
        // this the second would prove nothing.
        rawExec(dbPath, "INSERT INTO events (ts, grp, type) VALUES (1, 'ui', 'x')");
        rawExec(dbPath, change);
        TelemetryStore store;
        store.Open(dbPath);
        EXPECT_TRUE(store.FullReport().value(QStringLiteral("events")).toArray().isEmpty());
        EXPECT_EQ(rawInts(dbPath, "SELECT version FROM schema_info"), QList<int> { 2 });
    }
}

TEST_F(TelemetryStoreTest, EventObjects)
{
    TelemetryStore store;
    store.Open(dbPath);
    struct Row
    {
        QByteArray params;
        bool hasParams;
    };
    // Only a JSON object makes it into the report; an array or broken text leaves the event in
    // place but without a params field.
    const Row rows[] = {
        { {}, false },
        { "{\"page\":2}", true },
        { "[1,2]", false },
        { "not json", false },
    };
    for (const Row& row : rows)
        store.AddEvent(QStringLiteral("ui"), QStringLiteral("t"), row.params);
    // Only empty params become NULL. The array and the broken text are stored all the same, so it
    // is the report that leaves them out.
    EXPECT_EQ(rawInts(dbPath, "SELECT params IS NULL FROM events ORDER BY id"), (QList<int> { 1, 0, 0, 0 }));
    const QJsonArray events = store.FullReport().value(QStringLiteral("events")).toArray();
    ASSERT_EQ(events.size(), 4);
    const QRegularExpression utc(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject e = events[i].toObject();
        EXPECT_TRUE(utc.match(e.value(QStringLiteral("time")).toString()).hasMatch());
        EXPECT_EQ(e.value(QStringLiteral("group")).toString(), QStringLiteral("ui"));
        EXPECT_EQ(e.contains(QStringLiteral("params")), rows[i].hasParams);
    }
    EXPECT_EQ(
        events[1].toObject().value(QStringLiteral("params")).toObject().value(QStringLiteral("page")).toInt(),
        2);

    // Sets a known time to check the conversion: ts counts seconds since 1970 in UTC, and
    // 1714564800 is noon on 1 May 2024. The row with id 1 is the oldest and so comes first in the
    // report.
    rawExec(dbPath, "UPDATE events SET ts=1714564800 WHERE id=1");
    EXPECT_EQ(store.FullReport()
                  .value(QStringLiteral("events"))
                  .toArray()[0]
                  .toObject()
                  .value(QStringLiteral("time")),
        QStringLiteral("2024-05-01T12:00:00Z"));
}

TEST_F(TelemetryStoreTest, BatchesComeOldestFirstAndCreateTheInstallKey)
{
    TelemetryStore store;
    store.Open(dbPath);
    // Starts with a stale id to show that ReadBatch clears the list even when there is nothing to
    // send.
    QList<qint64> ids { 99 };
    EXPECT_TRUE(store.ReadBatch(500, &ids).isEmpty());
    EXPECT_TRUE(ids.isEmpty());
    // An empty batch must not create the install key; the first batch with events does that.
    EXPECT_TRUE(prefs.telemetryInstallId.isEmpty());

    // One event more than the batch limit, so that exactly one stays behind.
    for (int i = 0; i < 501; ++i)
        store.AddEvent(QStringLiteral("ui"), QStringLiteral("e%1").arg(i));

    // Looking at the report does not create a key either; a placeholder stands in its place.
    const QJsonObject before = store.FullReport();
    EXPECT_EQ(before.value(QStringLiteral("sender")).toObject().value(QStringLiteral("key")),
        QStringLiteral("(generated when first sent)"));
    EXPECT_EQ(before.value(QStringLiteral("session")).toObject().value(QStringLiteral("key")),
        QStringLiteral("(generated when first sent)"));

    const QJsonObject batch = store.ReadBatch(500, &ids);
    ASSERT_EQ(ids.size(), 500);
    // Ids start at 1 while the names start at e0, so event eN has id N+1 and the batch of 500 ends
    // with e499.
    EXPECT_EQ(ids.front(), 1);
    EXPECT_EQ(ids.back(), 500);
    const QJsonArray events = batch.value(QStringLiteral("events")).toArray();
    EXPECT_EQ(events.first().toObject().value(QStringLiteral("type")), QStringLiteral("e0"));
    EXPECT_EQ(events.last().toObject().value(QStringLiteral("type")), QStringLiteral("e499"));
    // The new key is a lower-case UUID without braces. It is written to the preferences, and both
    // the batch and later reports use it.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
            .match(prefs.telemetryInstallId)
            .hasMatch());
    EXPECT_EQ(batch.value(QStringLiteral("sender")).toObject().value(QStringLiteral("key")),
        prefs.telemetryInstallId);
    EXPECT_EQ(store.FullReport().value(QStringLiteral("session")).toObject().value(QStringLiteral("key")),
        prefs.telemetryInstallId);
    // The session id is separate from the install key and stays the same when the key comes into
    // being.
    EXPECT_EQ(batch.value(QStringLiteral("session")).toObject().value(QStringLiteral("id")),
        before.value(QStringLiteral("session")).toObject().value(QStringLiteral("id")));

    store.DeleteEvents(ids);
    // Just the ids that were read are gone. The list is replaced, not appended to, so it now holds
    // only the event left over, 501.
    store.ReadBatch(500, &ids);
    EXPECT_EQ(ids, QList<qint64> { 501 });

    // This form drops both keys but keeps the session id.
    const QJsonObject bare = store.FullReportWithoutKeys();
    EXPECT_FALSE(bare.value(QStringLiteral("sender")).toObject().contains(QStringLiteral("key")));
    EXPECT_FALSE(bare.value(QStringLiteral("session")).toObject().contains(QStringLiteral("key")));
    EXPECT_TRUE(bare.value(QStringLiteral("session")).toObject().contains(QStringLiteral("id")));

    store.ClearEvents();
    EXPECT_TRUE(store.FullReport().value(QStringLiteral("events")).toArray().isEmpty());
}

TEST_F(TelemetryStoreTest, UnopenableDatabaseDropsEventsSilently)
{
    TelemetryStore store;
    // SQLite creates a missing file but not missing folders, so this open has to fail.
    store.Open(dir.filePath(QStringLiteral("missing/folder/telemetry.db")));
    EXPECT_FALSE(store.isOpen());
    store.AddEvent(QStringLiteral("ui"), QStringLiteral("x"));
    QList<qint64> ids;
    EXPECT_TRUE(store.ReadBatch(500, &ids).isEmpty());
    EXPECT_TRUE(ids.isEmpty());
    const QJsonObject report = store.FullReport();
    // The report keeps its shape with an empty events array, so readers need no special case for a
    // store that isn't open.
    ASSERT_TRUE(report.value(QStringLiteral("events")).isArray());
    EXPECT_TRUE(report.value(QStringLiteral("events")).toArray().isEmpty());
    // Nothing to compare here: the calls only have to return quietly without a database.
    store.DeleteEvents({ 1 });
    store.ClearEvents();
}

TEST_F(TelemetryStoreTest, DevicesAndSettings)
{
    UserDeviceDef known;
    known.GUID = QStringLiteral("AAAA");
    known.Name = QStringLiteral("GRBL");
    known.ConnectionType = 1;
    known.Width = 400;
    known.Height = 300;
    // Stored as a fraction to pin down the conversion: 1.7 is cut to 1 and gives "mm/min", whereas
    // rounding to 2 would give "in/sec".
    known.Settings.insert(QStringLiteral("Units"), 1.7);
    // Text where a unit number would go; the report is expected to leave control_units out. The
    // empty DeviceClassSource below is left out as well.
    known.Settings.insert(QStringLiteral("ControlUnits"), QStringLiteral("mm"));
    known.Settings.insert(QStringLiteral("DeviceClassModel"), QStringLiteral("Router"));
    known.Settings.insert(QStringLiteral("DeviceClassSource"), QString());
    UserDeviceDef unknown;
    unknown.Name = QStringLiteral("Other");
    unknown.ConnectionType = 42;
    // The null entry must be skipped, so three entries give two devices. The list points at locals
    // of this test.
    prefs.DeviceList = { &known, nullptr, &unknown };
    prefs.units = 3;
    prefs.Language = QStringLiteral("fr");
    // The first function maps a device name to its controller class, the second a connection type
    // to its name. For an empty answer the report omits the class but writes the connection as
    // "unknown".
    TelemetryStore::SetDeviceLookup({ [](const QString& name) {
                                         return name == QLatin1String("GRBL") ? QStringLiteral("GCode")
                                                                              : QString();
                                     },
        [](int type) { return type == 1 ? QStringLiteral("Serial") : QString(); } });
    // Never opened: BuildReport works from the events passed in and the preferences, without a
    // database.
    TelemetryStore store;
    const QJsonObject report = store.BuildReport({}, QStringLiteral("k"));
    // prefs outlives the two local devices, so their pointers are removed before they go out of
    // scope.
    prefs.DeviceList.clear();

    // Compares the whole object, so a setting added to the report fails here until it is listed.
    EXPECT_EQ(report.value(QStringLiteral("settings")).toObject(),
        (QJsonObject { { QStringLiteral("units"), QStringLiteral("in/min") },
            { QStringLiteral("language"), QStringLiteral("fr") } }));
    const QJsonArray devices = report.value(QStringLiteral("devices")).toArray();
    ASSERT_EQ(devices.size(), 2);
    const QJsonObject a = devices[0].toObject();
    EXPECT_EQ(a.value(QStringLiteral("connection")), QStringLiteral("Serial"));
    EXPECT_EQ(a.value(QStringLiteral("controller_class")), QStringLiteral("GCode"));
    EXPECT_EQ(a.value(QStringLiteral("width_mm")).toDouble(), 400.0);
    EXPECT_EQ(a.value(QStringLiteral("units")), QStringLiteral("mm/min"));
    EXPECT_FALSE(a.contains(QStringLiteral("control_units")));
    EXPECT_EQ(a.value(QStringLiteral("class_model")), QStringLiteral("Router"));
    EXPECT_FALSE(a.contains(QStringLiteral("class_source")));
    const QJsonObject b = devices[1].toObject();
    EXPECT_EQ(b.value(QStringLiteral("connection")), QStringLiteral("unknown"));
    EXPECT_FALSE(b.contains(QStringLiteral("controller_class")));
    EXPECT_FALSE(b.contains(QStringLiteral("units")));
}

TEST(TelemetryWordsTest, UnitsNames)
{
    // Positions are the stored unit numbers, so their order matters. 6 and -1 lie just outside the
    // range on either side and both give "unknown".
    const char* const words[]
        = { "mm/sec", "mm/min", "in/sec", "in/min", "in+mm/sec", "in+mm/min", "unknown" };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(TelemetryUnitsName(i), QLatin1String(words[i])) << i;
    EXPECT_EQ(TelemetryUnitsName(-1), QStringLiteral("unknown"));
}

TEST(TelemetryWordsTest, SendingNeedsConsentAndAService)
{
    Preferences prefs;
    // There is no fixture in this suite, so the globals are saved by hand and restored at the end.
    // The checks are EXPECTs, which do not leave the test early and so cannot skip the restore.
    Preferences* saved = theApp.preferences;
    const bool savedMode = theApp.releaseMode;
    theApp.preferences = &prefs;
    struct Row
    {
        bool release;
        bool enabledPref;
        const char* endpoint;
        bool enabled;
    };
    // Consent and a non-empty endpoint are both needed; the release flag changes nothing in this
    // result. The last row leaves consent on, which the check after the loop depends on.
    const Row rows[] = {
        { false, false, "https://usage.example.org/submit/", false },
        { false, true, "https://usage.example.org/submit/", true },
        { true, false, "https://usage.example.org/submit/", false },
        { true, true, "https://usage.example.org/submit/", true },
        { false, true, "", false },
        { true, true, "", false },
    };
    for (const Row& row : rows) {
        theApp.releaseMode = row.release;
        prefs.TelemetryEnabled = row.enabledPref;
        EXPECT_EQ(TelemetryStore::IsEnabled(QString::fromLatin1(row.endpoint)), row.enabled)
            << row.release << row.enabledPref << row.endpoint;
        // Mandatory only for a pre-release build that has a service to report to.
        EXPECT_EQ(IsTelemetryMandatory(), !row.release && !UsageSubmitUrl().isEmpty());
        if (UsageSubmitUrl().isEmpty()) {
            EXPECT_FALSE(IsTelemetryMandatory()) << row.release;
        }
    }
    // The build's own service, empty by default.
    EXPECT_EQ(TelemetryStore::IsEnabled(), !UsageSubmitUrl().isEmpty());
    // Outside release mode the build type follows the version number after a dash; in release mode
    // the number stands alone.
    theApp.releaseMode = false;
    EXPECT_EQ(TelemetryVersionText(), AppVersionNumber() + QLatin1Char('-') + BuildTypeName());
    theApp.releaseMode = true;
    EXPECT_EQ(TelemetryVersionText(), AppVersionNumber());
    // Without preferences there is no consent to read, so sending counts as disabled even with an
    // endpoint given.
    theApp.preferences = nullptr;
    EXPECT_FALSE(TelemetryStore::IsEnabled(QStringLiteral("https://usage.example.org/submit/")));
    theApp.releaseMode = savedMode;
    theApp.preferences = saved;
}
