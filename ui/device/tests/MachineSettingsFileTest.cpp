// The machine settings files: ids, values by kind, names, the edits a file
// makes, and the pruning of the backup folder.
#include "ui/device/MachineSettingsFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace MachineSettingsFile;

namespace {

FirmwareSettingInfo Entry(int id, FirmwareSettingType type, const char* name)
{
    FirmwareSettingInfo e;
    e.id = id;
    e.type = type;
    e.name = QString::fromLatin1(name);
    return e;
}

// Holds one entry of each kind the tests need, plus a setting, id 5, for which Values has no
// value. The order differs from the order of the ids, so a test can tell table order from sorted
// order.
FirmwareSettingsTable Table()
{
    FirmwareSettingInfo choice = Entry(13, FST_Choice, "Report inches");
    choice.options = { { 0, QStringLiteral("mm") }, { 1, QStringLiteral("inch") } };
    return {
        Entry(0, FST_Group, "General"),
        Entry(100, FST_Decimal, "X steps/mm"),
        Entry(10, FST_Integer, "Status mask"),
        Entry(0xa0001, FST_Bool, "Report buffer"),
        choice,
        Entry(1, FST_Text, "Units"),
        Entry(5, FST_Bool, "Not reported"),
    };
}

// Leaves out id 5 and adds 999, which has no table entry. The two cover a mismatch from either
// side.
FirmwareSettingValues Values()
{
    return { { 100, 80.0 }, { 10, 3 }, { 0xa0001, true }, { 13, 1 }, { 1, QStringLiteral("mm") },
        { 999, 7 } };
}

// Builds one setting as it stands in a file. The description shows up in the log messages, so a
// test passes its own to tell the elements apart.
QJsonObject Element(const char* id, const QJsonValue& value, const char* desc = "Desc")
{
    return QJsonObject { { "ID", id }, { "Value", value }, { "Desc", desc } };
}

} // namespace

TEST(MachineSettingsFile, IdsAreLowerCaseHexWithoutLeadingZeros)
{
    EXPECT_EQ(FormatId(100), "0x64");
    EXPECT_EQ(FormatId(0xa0001), "0xa0001");
    EXPECT_EQ(FormatId(0), "0x0");
    // The prefix is optional and letters may be of either case. Text that is not hex, or a number
    // too large for 32 bits, gives 0. Eight f digits still fit into 32 bits and come out as -1.
    const struct
    {
        const char* text;
        int id;
    } cases[] = {
        { "0x64", 100 },
        { "0xA0001", 0xa0001 },
        { "0XA0001", 0xa0001 },
        { "a0001", 0xa0001 },
        { "0x", 0 },
        { "zz", 0 },
        { "", 0 },
        { "0x123456789", 0 },
        { "0xffffffff", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseId(QString::fromLatin1(c.text)), c.id) << c.text;
}

TEST(MachineSettingsFile, SavesEachKindInTableOrderAndLeavesTheRestOut)
{
    FirmwareSettingValues values = Values();
    const QJsonObject root = Build(Table(), values, QStringLiteral("Custom GCode"));
    EXPECT_EQ(root.value("Name").toString(), "Custom GCode");
    const QJsonArray settings = root.value("Settings").toArray();
    ASSERT_EQ(settings.size(), 4); // no group, no text, nothing without a value or without an entry
    // 0x64 is id 100. It comes first because the table lists it first, although 10 is the lowest
    // id with a value.
    EXPECT_EQ(settings[0].toObject(),
        (QJsonObject { { "Desc", "X steps/mm" }, { "ID", "0x64" }, { "Value", 80.0 } }));
    EXPECT_EQ(settings[1].toObject().value("Value"), QJsonValue(3));
    EXPECT_EQ(settings[2].toObject().value("ID").toString(), "0xa0001");
    EXPECT_EQ(settings[2].toObject().value("Value"), QJsonValue(true));
    // A choice is saved by the name of its option: the value 1 becomes "inch".
    EXPECT_EQ(settings[3].toObject().value("Value"), QJsonValue("inch"));

    // A value no choice has is saved as null; without a protocol there is no name.
    values.insert(13, 7);
    // The value 7 matches no option of id 13. The setting keeps its place as the fourth element,
    // so the gap shows up as null and not as a shorter list.
    const QJsonObject unnamed = Build(Table(), values, QString());
    EXPECT_FALSE(unnamed.contains("Name"));
    EXPECT_TRUE(unnamed.value("Settings").toArray()[3].toObject().value("Value").isNull());

    // Keys sorted, four-space indentation.
    const QByteArray text = Serialise(root);
    EXPECT_TRUE(text.contains("\n    \"Name\": \"Custom GCode\",\n    \"Settings\""));
    EXPECT_LT(text.indexOf("\"Desc\""), text.indexOf("\"ID\""));
    EXPECT_LT(text.indexOf("\"ID\""), text.indexOf("\"Value\""));
}

TEST(MachineSettingsFile, AFileRoundTripsAndBadFilesSayNothingOrWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.qnset");
    ASSERT_TRUE(Save(path, Build(Table(), Values(), QStringLiteral("Custom GCode"))));
    QJsonObject root;
    ASSERT_TRUE(Read(path, root));
    EXPECT_TRUE(NameMatches(root, "Custom GCode"));
    // The name must match exactly, including case. A file without a name, or with a number for a
    // name, matches nothing.
    EXPECT_FALSE(NameMatches(root, "custom gcode"));
    EXPECT_FALSE(NameMatches(QJsonObject { { "Settings", QJsonArray() } }, "Custom GCode"));
    EXPECT_FALSE(NameMatches(QJsonObject { { "Name", 3 } }, "3"));

    // Starts with text in it, so the test notices if Read does not clear it.
    QString error = "x";
    EXPECT_FALSE(Read(dir.filePath("missing.qnset"), root, &error));
    EXPECT_TRUE(error.isEmpty());
    QFile empty(dir.filePath("empty.qnset"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    // An empty file is treated like one that does not exist: Read fails but gives no message.
    // Broken JSON below does give one.
    EXPECT_FALSE(Read(empty.fileName(), root, &error));
    EXPECT_TRUE(error.isEmpty());
    QFile broken(dir.filePath("broken.qnset"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{\"Name\": ");
    broken.close();
    EXPECT_FALSE(Read(broken.fileName(), root, &error));
    EXPECT_FALSE(error.isEmpty());

    // A folder cannot be written over; the save fails and says so.
    EXPECT_FALSE(Save(dir.path(), root));
}

TEST(MachineSettingsFile, OnlyDifferingValuesOfTheRightKindBecomeEdits)
{
    const QJsonObject root { { "Name", "Custom GCode" },
        { "Settings",
            QJsonArray {
                Element("0x64", 80.0), // equal: nothing
                Element("0xA", 7), // upper case id, differs
                Element("0xa0001", false), // a bit, differs
                Element("0xd", "mm"), // enum by name: index 0
                Element("0x3e7", 1), // reported but not in the table
                Element("0x5", true), // in the table, not reported
                Element("0x64", "fast", "X"), // wrong kind
                Element("0xa", 2.5, "Mask"), // not whole: 0
                Element("0xd", "furlong", "R"), // no such choice
                Element("0xd", QJsonValue(QJsonValue::Null), "N"),
                Element("nonsense", 1), // id 0 is not reported
                QJsonValue(5),
                QJsonObject { { "ID", "0x64" } },
            } } };
    QStringList log;
    // The function says whether an id has a property to edit. It denies 999, which is 0x3e7 in the
    // file, and that gives the first log line. Id 5 has no reported value and is skipped without a
    // message.
    const QList<Edit> edits = Edits(
        root, Table(), Values(), [](int id) { return id != 999; }, &log);
    // Edits follow the order of the file and are not merged. Id 10 appears twice, first with 7 and
    // later with 0, because 2.5 is not whole and reads as 0. Both differ from the reported 3.
    ASSERT_EQ(edits.size(), 4);
    EXPECT_EQ(edits[0].id, 10);
    EXPECT_EQ(edits[0].value, QVariant(7));
    EXPECT_EQ(edits[1].id, 0xa0001);
    EXPECT_EQ(edits[1].value, QVariant(false));
    EXPECT_EQ(edits[2].id, 13);
    EXPECT_EQ(edits[2].value, QVariant(0));
    EXPECT_EQ(edits[3].id, 10);
    EXPECT_EQ(edits[3].value, QVariant(0));
    // Wrong kinds and unknown options are logged under the element's own description and make no
    // edit. The bare number and the element without a value are passed over silently.
    EXPECT_EQ(log,
        (QStringList { "Could not find a property for Desc",
            "Loaded setting for X is not numeric, but \"fast\"",
            "Loaded setting for R : Enum value furlong not found.",
            "Loaded setting for N is not a string, but null" }));
}

// The GUID names the backup folder, so separators, dots and spaces are refused, as is an empty
// one. The last case is made of letters, but not all of them are ASCII.
TEST(MachineSettingsFile, BackupFoldersNeedAPlainGuid)
{
    const struct
    {
        const char* guid;
        bool safe;
    } cases[] = { { "AB12cd34EF", true }, { "", false }, { "..", false }, { "a/b", false }, { "a\\b", false },
        { "ab cd", false }, { "\xc3\xa9t\xc3\xa9", false } };
    for (const auto& c : cases)
        EXPECT_EQ(IsSafeGuid(QString::fromUtf8(c.guid)), c.safe) << c.guid;
    // The year comes first and each part is padded with zeros, so sorting by name is sorting by
    // time.
    EXPECT_EQ(BackupName(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))), "20260304_050607.qnset");
}

TEST(MachineSettingsFile, PruningKeepsTheNewestAndTouchesNothingElse)
{
    QTemporaryDir dir;
    QDir folder(dir.path());
    ASSERT_TRUE(folder.mkdir("device"));
    const QString path = dir.filePath("device");
    for (int i = 0; i < 50; ++i) {
        // The names run from 20260110 to 20260159. They need not be real dates, since what counts
        // is how they sort.
        QFile f(QDir(path).filePath(QStringLiteral("202601%1_000000.qnset").arg(i + 10)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QFile other(QDir(path).filePath("notes.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    // This name would sort before all the backups, so it would be the first to go if pruning
    // looked beyond its own folder.
    QFile outside(dir.filePath("00000000_000000.qnset"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();

    // Fifty files shrink to 49, which leaves room for the backup about to be written. The result
    // is the number of files removed.
    EXPECT_EQ(PruneBackups(path), 1);
    const QStringList left = QDir(path).entryList({ "*.qnset" }, QDir::Files, QDir::Name);
    EXPECT_EQ(left.size(), 49);
    EXPECT_EQ(left.first(), "20260111_000000.qnset");
    EXPECT_TRUE(other.exists());
    EXPECT_TRUE(outside.exists());
    EXPECT_EQ(PruneBackups(path), 0);
    // An empty path would mean the current directory to QDir, so it has to be turned away before
    // anything is deleted.
    EXPECT_EQ(PruneBackups(QString()), 0);
}
