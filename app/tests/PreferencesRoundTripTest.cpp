/*
 * Checks that the stored members survive ToJson with FromJson, Save with Load, and assignment. The
 * makeDistinct overloads move a record's members off their defaults, and QM_PREFERENCE_ROWS is
 * expanded again and again with other macros to fill or compare them. The position of a macro
 * among the six arguments selects a group of rows, and QM_SKIP leaves a group out. A new row in a
 * covered group is thus tested without a change here, provided its type has an overload.
 */
#include "PreferencesTestSupport.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"

#include <QFile>
#include <QJsonDocument>

namespace {

// One value per member type that differs from every default in the table.
void makeDistinct(bool& v, const char*)
{
    // Flipped and not set to a fixed value, since the defaults differ from row to row.
    v = !v;
}
void makeDistinct(int& v, const char*)
{
    v += 7;
}
void makeDistinct(float& v, const char*)
{
    // 1.625 is exact in binary, so a default such as 1.0 becomes 2.625 without rounding and can be
    // compared with ==.
    v += 1.625f;
}
void makeDistinct(QString& v, const char* key)
{
    // The key makes the text unique, so two members mixed up on reading would show.
    v = QStringLiteral("/nonexistent-qm/") + QLatin1String(key);
}
void makeDistinct(QStringList& v, const char* key)
{
    v = { QStringLiteral("/nonexistent-qm/%1/a").arg(QLatin1String(key)),
        QStringLiteral("/nonexistent-qm/%1/b").arg(QLatin1String(key)) };
}
void makeDistinct(QByteArray& v, const char*)
{
    // The length is given because the data begins with a zero byte. The 12 covers four raw bytes,
    // the seven characters of " window" and the literal's closing zero.
    v = QByteArray("\x00\x01\xfe\xff window", 12);
}
void makeDistinct(QJsonObject& v, const char* key)
{
    v = { { QLatin1String(key), 42 },
        { QStringLiteral("nested"), QJsonObject { { QStringLiteral("x"), true } } } };
}
void makeDistinct(QList<PreferenceFont>& v, const char*)
{
    v = { { 2, QStringLiteral("b") }, { 0, QStringLiteral("A") } };
}
void makeDistinct(QList<RestAppAuth>& v, const char*)
{
    RestAppAuth a;
    a.secret = QStringLiteral("s3cret-value");
    a.appName = QStringLiteral("Pendant");
    a.authorizedAt = QDateTime::fromString(QStringLiteral("2026-03-04T05:06:07Z"), Qt::ISODate);
    a.capabilities = { QStringLiteral("state"), QStringLiteral("control") };
    v = { a };
}
void makeDistinct(Preferences::DevicePtrList& v, const char*)
{
    auto* d = new UserDeviceDef;
    d->Name = QStringLiteral("GRBL");
    d->DisplayName = QStringLiteral("Router");
    d->GUID = QStringLiteral("abcdefghij");
    d->LastDevLibraryPath = QStringLiteral("/nonexistent-qm/dev.tools");
    d->Settings = { { QStringLiteral("GridSnap"), 2.5 } };
    d->Width = 800.0f;
    d->OtherKeys = { { QStringLiteral("FutureKey"), QStringLiteral("kept") } };
    v.append(d);
}

QJsonArray devicesJson(const Preferences& p)
{
    // The list holds pointers, and == on it would compare addresses; the JSON compares contents.
    return Preferences::DevicesToJson(p.DeviceList);
}

Preferences distinctRecord()
{
    Preferences p;
    p.SaveDragHandleStates = true;
#define QM_SET(type, member, key, value) makeDistinct(p.member, key);
#define QM_SKIP(type, member, key, value)
    // This flips the bools in the rows, SaveDragHandleStates among them, so the switch must be set
    // again afterwards or the handle states would not be read back.
    QM_PREFERENCE_ROWS(QM_SET, QM_SET, QM_SET, QM_SET, QM_SKIP, QM_SKIP)
#undef QM_SET
#undef QM_SKIP
    p.SaveDragHandleStates = true;
    // The library paths join "ToolLibraries" on reading; list them already.
    p.ToolLibraries.append(p.LastLibraryPath);
    // Appended after the fill, which replaces the whole list, and in the order in which reading
    // adds them: the general path, then the device's.
    p.ToolLibraries.append(p.DeviceList.first()->LastDevLibraryPath);
    return p;
}

} // namespace

using PreferencesRoundTrip = PreferencesTest;

TEST_F(PreferencesRoundTrip, EveryStoredKeyIsWrittenAndReadBack)
{
    const Preferences original = distinctRecord();
    const QJsonObject json = original.ToJson();

    QStringList written = json.keys();
    QStringList expected = Preferences::StoredKeys();
    written.sort();
    expected.sort();
    EXPECT_EQ(written, expected);
    // A set drops repeats, so equal sizes mean that no key is listed twice.
    EXPECT_EQ(Preferences::StoredKeys().size(), QSet<QString>(expected.begin(), expected.end()).size());

    Preferences loaded;
    loaded.FromJson(json);
#define QM_CHECK(type, member, key, value) EXPECT_TRUE(loaded.member == original.member) << key;
#define QM_SKIP(type, member, key, value)
    // The fourth group was filled above but is skipped here; the devices are compared through
    // their JSON instead.
    QM_PREFERENCE_ROWS(QM_CHECK, QM_CHECK, QM_CHECK, QM_SKIP, QM_SKIP, QM_SKIP)
#undef QM_CHECK
#undef QM_SKIP
    EXPECT_EQ(devicesJson(loaded), devicesJson(original));
}

TEST_F(PreferencesRoundTrip, EveryStoredKeySurvivesTheFile)
{
    const Preferences original = distinctRecord();
    ASSERT_TRUE(const_cast<Preferences&>(original).Save(path("prefs.ini")));
    Preferences loaded;
    ASSERT_EQ(loaded.Load(path("prefs.ini")), Preferences::Loaded);
#define QM_CHECK(type, member, key, value) EXPECT_TRUE(loaded.member == original.member) << key;
#define QM_SKIP(type, member, key, value)
    QM_PREFERENCE_ROWS(QM_CHECK, QM_CHECK, QM_CHECK, QM_SKIP, QM_SKIP, QM_SKIP)
#undef QM_CHECK
#undef QM_SKIP
    EXPECT_EQ(devicesJson(loaded), devicesJson(original));
}

TEST_F(PreferencesRoundTrip, AssignmentCopiesStoredAndCopiedRunTimeMembers)
{
    Preferences source = distinctRecord();
    // Run-time members are not filled by distinctRecord, so they are changed by hand.
    source.mirrorX = true;
    source.designUnits = 4;
    source.telemetryInstallId = QStringLiteral("install");
    source.ToolButtonSizeHDPIMin = -99;
    source.envHighDpiScaling = true;
    source.ShareImages = false;
    source.systemThemeName = QStringLiteral("other");

    Preferences copy;
    copy = source;
#define QM_CHECK(type, member, key, value) EXPECT_TRUE(copy.member == source.member) << #member;
#define QM_SKIP(type, member, key, value)
    QM_PREFERENCE_ROWS(QM_CHECK, QM_CHECK, QM_CHECK, QM_SKIP, QM_CHECK, QM_SKIP)
#undef QM_CHECK
#undef QM_SKIP
    const Preferences fresh;
// Assignment copies the fifth group but not the sixth, whose members must still match a fresh
// record.
#define QM_CHECK_KEPT(type, member, key, value) EXPECT_TRUE(copy.member == fresh.member) << #member;
#define QM_SKIP(type, member, key, value)
    QM_PREFERENCE_ROWS(QM_SKIP, QM_SKIP, QM_SKIP, QM_SKIP, QM_SKIP, QM_CHECK_KEPT)
#undef QM_CHECK_KEPT
#undef QM_SKIP
    // Deep copy: the devices are the copy's own.
    ASSERT_EQ(copy.DeviceList.size(), 1);
    EXPECT_NE(copy.DeviceList.first(), source.DeviceList.first());
    EXPECT_EQ(devicesJson(copy), devicesJson(source));
}
