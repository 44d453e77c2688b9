/*
 * These tests pin down how an operations library is read from JSON, held as a tree of entries,
 * written back and shown through an item model with drag and drop. The file tests work in a
 * temporary folder, so each expectation can be checked against the bytes on disk as well as
 * against the tree. The model tests put two loaded libraries side by side and address entries by
 * row path, from the library down to the entry. A drop changes the tree and then saves the target
 * library, which is why many tests read the file again afterwards. Warnings and log lines reach
 * the tests through global hooks, which small guard objects install and take away again.
 */
#include "cnc/Cut_Profile.h"
#include "cnc/oplibrary/OperationsLibraryEntry.h"
#include "cnc/oplibrary/OperationsLibraryFile.h"
#include "cnc/oplibrary/OperationsLibraryModel.h"
#include "core/AppContext.h"
#include "core/InterfaceVocabulary.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QPixmap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives an empty array when the file cannot be opened, so an absent file and an empty one look the
// same to the caller.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper, not the
// calling test. The file closes when f goes out of scope, so the bytes are on disk before the
// caller loads them.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The smallest entry the tests use: a type and a name. Tests insert further members where they
// matter.
QJsonObject op(const char* type, const char* name)
{
    return QJsonObject { { "type", type }, { "name", name } };
}

QJsonObject folder(const char* name, const QJsonArray& children)
{
    return QJsonObject { { "type", "Folder" }, { "name", name }, { "operations", children } };
}

// Text of a whole library file. The default versions are the pair that loads without a warning, as
// the "same" row of VersionRules shows.
QByteArray libraryText(const QJsonArray& operations, const QString& program = QStringLiteral("1.0.00"),
    const QJsonValue& format = QStringLiteral("1.0"))
{
    QJsonObject version { { "OpLibrary", format }, { "Quenmark", program } };
    return QJsonDocument(QJsonObject { { "operations", operations }, { "version", version } }).toJson();
}

// Records the warnings the library file shows.
struct Warnings
{
    // The list is static and outlives each object, so it is emptied here; otherwise a test would
    // see the warnings of the one before it.
    Warnings()
    {
        texts().clear();
        OperationsLibraryFile::warningMessage
            = [](const QString& title, const QString& text) { texts() << title + QLatin1Char('|') + text; };
    }
    // Clears the hook, so warnings are recorded only while a Warnings object lives.
    ~Warnings() { OperationsLibraryFile::warningMessage = nullptr; }
    static QStringList& texts()
    {
        static QStringList list;
        return list;
    }
};

// Collects qDebug lines.
struct LogCapture
{
    // Qt takes a plain function pointer as message handler, so the lambda cannot capture this
    // object and has to write to a static list. The handler found here is kept and put back by the
    // destructor.
    LogCapture()
    {
        lines().clear();
        previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { lines() << text; });
    }
    ~LogCapture() { qInstallMessageHandler(previous); }
    static QStringList& lines()
    {
        static QStringList list;
        return list;
    }
    // Compares only the start of each line, so a test need not know the text that follows the
    // fixed prefix.
    bool has(const QString& start) const
    {
        for (const QString& line : lines())
            if (line.startsWith(start)) return true;
        return false;
    }
    QtMessageHandler previous;
};

// Every test gets its own temporary folder, removed with the fixture, so the same file names can
// be used again in other tests.
class OperationsLibraryFileTest : public ::testing::Test
{
protected:
    QString file(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QTemporaryDir dir;
    Warnings warnings;
};

TEST_F(OperationsLibraryFileTest, RoundTripKeepsNestedFoldersAndOperationsVerbatim)
{
    // A member called futureMember stands for data the program does not know. It has to survive
    // load and save unchanged, which the comparison with pocket below checks.
    QJsonObject pocket = op("Pocket", "Clear");
    pocket.insert("futureMember", QJsonArray { 1, 2 });
    const QJsonArray content { op("Profile", "Outline"),
        folder("Wood", { pocket, folder("Deep", { op("Drill", "Holes") }) }), folder("Empty", {}) };
    writeFile(file("Mill.qnops"), libraryText(content));

    OperationsLibraryFile lib;
    ASSERT_TRUE(lib.load(file("Mill.qnops")));
    EXPECT_EQ(lib.name, "Mill");
    EXPECT_TRUE(lib.exists);
    EXPECT_TRUE(lib.writable());
    // Three top entries in file order: Outline at 0, Wood at 1 and Empty at 2. This is an ASSERT
    // because the lines after it index into the list.
    ASSERT_EQ(lib.root->children.size(), 3);
    const OperationsLibraryEntry* wood = lib.root->children.at(1);
    EXPECT_EQ(wood->kind, OperationsLibraryEntry::Folder);
    EXPECT_EQ(wood->properties.value("icon").toString(), "folder");
    ASSERT_EQ(wood->children.size(), 2);
    // The icon property is a key made of "operation:" and the type; the model looks it up in its
    // icon table. Folders use the plain key "folder".
    EXPECT_EQ(wood->children.at(0)->properties.value("icon").toString(), "operation:Pocket");
    EXPECT_EQ(wood->children.at(0)->parent, wood);
    EXPECT_EQ(wood->children.at(1)->children.at(0)->json.value("name").toString(), "Holes");
    EXPECT_EQ(lib.root->properties.value("desc").toString(), file("Mill.qnops"));

    // Saved and read back: the same tree, unknown members kept, the version written.
    lib.root->children.at(0)->json.insert("name", "Renamed");
    ASSERT_TRUE(lib.save());
    EXPECT_FALSE(lib.modified);
    const QJsonObject top = QJsonDocument::fromJson(readFile(file("Mill.qnops"))).object();
    EXPECT_EQ(
        top.value("version").toObject(), (QJsonObject { { "OpLibrary", "1.0" }, { "Quenmark", "1.0.00" } }));
    EXPECT_EQ(
        top.value("operations").toArray().at(1).toObject().value("operations").toArray().at(0).toObject(),
        pocket);
    OperationsLibraryFile back;
    ASSERT_TRUE(back.load(file("Mill.qnops")));
    // Compares whole trees through their JSON, so nesting, order and unknown members are all
    // covered at once.
    EXPECT_EQ(back.toJson(), lib.toJson());
    EXPECT_EQ(back.root->children.at(0)->json.value("name").toString(), "Renamed");
    // The size property is taken from the file on disk, so it must match the file as the save left
    // it.
    EXPECT_EQ(back.root->properties.value("size").toLongLong(), QFileInfo(file("Mill.qnops")).size());
    EXPECT_TRUE(warnings.texts().isEmpty());
}

// A library loads only if its format is exactly the string "1.0" and its program version has three
// parts. A higher major or minor number still loads but warns; a library that is refused gives no
// warning.
TEST_F(OperationsLibraryFileTest, VersionRules)
{
    struct Case
    {
        const char* name;
        QJsonValue program;
        QJsonValue format;
        bool loads;
        bool warns;
    };
    // The program counts as 1.0 here. "1.5.9" warns because 5 is above 0 in the second part, while
    // "1.0.99" differs only in the third and stays silent. "x.y.z" reads as 0.0, which is older,
    // so it loads quietly. The number 1.0 is refused because the format has to be a string.
    const Case cases[] = {
        { "same", "1.0.00", "1.0", true, false },
        { "newer major", "2.0.0", "1.0", true, true },
        { "newer minor", "1.5.9", "1.0", true, true },
        { "third part never compared", "1.0.99", "1.0", true, false },
        { "older", "0.9.1", "1.0", true, false },
        { "non-numbers count as 0", "x.y.z", "1.0", true, false },
        { "two parts", "1.0", "1.0", false, false },
        { "missing product version", QJsonValue(), "1.0", false, false },
        { "other format", "1.0.00", "1.1", false, false },
        { "format as a number", "1.0.00", 1.0, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        warnings.texts().clear();
        QJsonObject version { { "OpLibrary", c.format } };
        // A null program version leaves the key out altogether, so that row tests an absent member
        // and not one holding null.
        if (!c.program.isUndefined() && !c.program.isNull()) version.insert("Quenmark", c.program);
        writeFile(file("V.qnops"),
            QJsonDocument(
                QJsonObject { { "operations", QJsonArray { op("Pocket", "p") } }, { "version", version } })
                .toJson());
        OperationsLibraryFile lib;
        EXPECT_EQ(lib.load(file("V.qnops")), c.loads);
        // The root entry exists even after a refused load; it just has no children.
        EXPECT_EQ(lib.root->children.size(), c.loads ? 1 : 0);
        EXPECT_EQ(lib.writable(), c.loads);
        // Has to be an ASSERT, since the text at index 0 is read next when a warning is expected.
        ASSERT_EQ(warnings.texts().size(), c.warns ? 1 : 0);
        if (c.warns) {
            EXPECT_EQ(warnings.texts().at(0),
                "Newer Library Format|Warning: The operations library \"V\" was saved with a later version "
                "of the "
                "application.");
        }
    }
}

TEST_F(OperationsLibraryFileTest, OddEntriesAndBadFiles)
{
    // A folder without an operations array, plus a member the program does not know.
    QJsonObject bareFolder { { "type", "Folder" }, { "name", "Bare" }, { "colour", "red" } };
    // Six values, of which the three objects become entries. Neither a missing type nor the
    // lower-case "folder" makes a folder, so both of those load as operations.
    const QJsonArray content { 3, "text", QJsonValue(), QJsonObject { { "name", "untyped" } },
        QJsonObject { { "type", "folder" }, { "name", "lower" } }, bareFolder };
    writeFile(file("Odd.qnops"), libraryText(content));
    OperationsLibraryFile lib;
    ASSERT_TRUE(lib.load(file("Odd.qnops")));
    ASSERT_EQ(lib.root->children.size(), 3) << "numbers, strings and nulls are skipped";
    EXPECT_EQ(lib.root->children.at(0)->kind, OperationsLibraryEntry::Operation);
    EXPECT_EQ(lib.root->children.at(0)->properties.value("icon").toString(), "operation:");
    EXPECT_EQ(lib.root->children.at(1)->kind, OperationsLibraryEntry::Operation) << "\"folder\" is no folder";
    EXPECT_EQ(lib.root->children.at(2)->kind, OperationsLibraryEntry::Folder);
    ASSERT_TRUE(lib.save());
    const QJsonArray saved
        = QJsonDocument::fromJson(readFile(file("Odd.qnops"))).object().value("operations").toArray();
    ASSERT_EQ(saved.size(), 3);
    // The expected result is the original folder plus an empty array, since a save writes the
    // operations member of a folder even when it has no children.
    bareFolder.insert("operations", QJsonArray());
    EXPECT_EQ(saved.at(2).toObject(), bareFolder) << "other members kept, an empty operations array added";

    // Removed children do not come back.
    writeFile(file("F.qnops"), libraryText({ folder("F", { op("Pocket", "a"), op("Pocket", "b") }) }));
    OperationsLibraryFile f;
    ASSERT_TRUE(f.load(file("F.qnops")));
    // The folder's JSON was read with two operations in it. The save has to take the children from
    // the tree, or "a" and "b" would return from that stored JSON.
    f.root->children.at(0)->deleteChildren();
    ASSERT_TRUE(f.save());
    OperationsLibraryFile again;
    ASSERT_TRUE(again.load(file("F.qnops")));
    EXPECT_TRUE(again.root->children.at(0)->children.isEmpty());

    struct Bad
    {
        const char* name;
        QByteArray text;
    };
    // The last text has valid versions, so it can only be refused because operations is an object
    // and not an array.
    const Bad bad[] = { { "not JSON", "{ nope" }, { "an array", "[1, 2]" },
        { "no operations array",
            R"({"operations": {}, "version": {"OpLibrary": "1.0", "Quenmark": "1.0.00"}})" } };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        writeFile(file("Bad.qnops"), b.text);
        OperationsLibraryFile broken;
        EXPECT_FALSE(broken.load(file("Bad.qnops")));
        EXPECT_TRUE(broken.exists);
        EXPECT_TRUE(broken.root->children.isEmpty());
        // The name comes from the file name, so a library that failed to load can still be shown
        // under it.
        EXPECT_EQ(broken.root->properties.value("name").toString(), "Bad");
        // A file that did not read as a library is never written over.
        QString error;
        EXPECT_FALSE(broken.save(&error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readFile(file("Bad.qnops")), b.text);
    }
    // An absent file and an unreadable one both fail to load; exists is what tells them apart.
    OperationsLibraryFile missing;
    EXPECT_FALSE(missing.load(file("none.qnops")));
    EXPECT_FALSE(missing.exists);
    EXPECT_EQ(missing.root->properties.value("size").toLongLong(), 0);
}

// Covers a first save, a save beside a leftover file, a save after the file was deleted, and one
// that cannot write. In both failing cases modified stays true, so the changes still count as
// unsaved.
TEST_F(OperationsLibraryFileTest, SavesReplaceTheFileSafely)
{
    // A library that was never loaded becomes writable through saveAs, which gives it a path and
    // creates the file.
    OperationsLibraryFile lib;
    ASSERT_TRUE(lib.saveAs(file("Lib.qnops")));
    EXPECT_TRUE(lib.writable());
    EXPECT_TRUE(lib.exists);
    // An empty library still has to write an operations array, because a file without one is
    // refused on load.
    EXPECT_EQ(QJsonDocument::fromJson(readFile(file("Lib.qnops"))).object().value("operations").toArray(),
        QJsonArray());

    // A backup left behind by an interrupted save of older versions blocks nothing.
    writeFile(file("Lib__tempqnops"), "stale");
    OperationsLibraryEntry::AppendChild(lib.root, OperationsLibraryFile::createFolder(&lib, "New"));
    lib.setModified();
    ASSERT_TRUE(lib.save());
    EXPECT_FALSE(lib.modified);
    EXPECT_EQ(readFile(file("Lib__tempqnops")), "stale");

    // The file deleted outside the program: the save fails and creates nothing.
    QFile::remove(file("Lib.qnops"));
    lib.setModified();
    EXPECT_FALSE(lib.save());
    EXPECT_TRUE(lib.modified);
    EXPECT_FALSE(QFileInfo::exists(file("Lib.qnops")));
    // Unlike save, saveAs may create the file, so it brings the deleted library back.
    ASSERT_TRUE(lib.saveAs(file("Lib.qnops")));

    // A write that fails keeps the file as it was and the library modified.
    const QByteArray before = readFile(file("Lib.qnops"));
    // A directory with this name stands in the way of the save and makes it fail. The old bytes
    // must still be there afterwards, so the library file may not be opened for writing before the
    // new content is complete.
    QDir(dir.path()).mkdir("Lib.qnops.new");
    lib.setModified();
    QString error;
    EXPECT_FALSE(lib.save(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(lib.modified);
    EXPECT_EQ(readFile(file("Lib.qnops")), before);

    // Lib.qnops is a file, so no folder of that name can be made to hold x.qnops.
    EXPECT_FALSE(lib.saveAs(file("Lib.qnops") + "/x.qnops")) << "a folder that cannot be made";
}

// The row of an entry is its position in its parent's list. It is 0 for an entry without a parent
// and -1 when the parent does not list it.
TEST(OperationsLibraryEntryTest, RowsAndAncestors)
{
    OperationsLibraryEntry root;
    auto* a = new OperationsLibraryEntry(OperationsLibraryEntry::Folder, nullptr);
    auto* b = new OperationsLibraryEntry(OperationsLibraryEntry::Operation, nullptr);
    OperationsLibraryEntry::AppendChild(&root, a);
    OperationsLibraryEntry::AppendChild(a, b);
    EXPECT_EQ(OperationsLibraryEntry::row(&root), 0);
    EXPECT_EQ(OperationsLibraryEntry::row(b), 0);
    EXPECT_TRUE(a->isAncestorOf(b));
    EXPECT_TRUE(root.isAncestorOf(b));
    EXPECT_FALSE(b->isAncestorOf(a));
    // An entry is not its own ancestor, so code that must refuse a drop onto the dragged entry has
    // to test for that separately.
    EXPECT_FALSE(a->isAncestorOf(a));
    // Clearing the list removes only the pointers, so b stays alive and must be deleted by hand
    // below.
    a->children.clear(); // b no longer listed
    EXPECT_EQ(OperationsLibraryEntry::row(b), -1);
    delete b;
}

// Two libraries in one model, as the dock shows them.
class OperationsLibraryModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model.buildTypeTables();
        const char* keys[] = { "default", "file", "folder", "tool", "operation:FemalePocket", "tool:V-Bit" };
        // Gives each icon its own shade of red: 10, 30, 50 and so on up to 110. There is
        // deliberately no icon for Flute, so that the fallback to "default" can be tested.
        int shade = 10;
        for (const char* key : keys) {
            QPixmap p(4, 4);
            p.fill(QColor(shade, 0, 0));
            shade += 20;
            model.icons.insert(key, QIcon(p));
        }
        // Row paths used below: {0,0} is F1 with p1 at {0,0,0} and p2 at {0,0,1}, {0,1} is the
        // empty F2, {0,2} is Top and {0,2,0} is Sub. In library B, {1,0} is d1.
        writeFile(file("A.qnops"),
            libraryText({ folder("F1", { op("Pocket", "p1"), op("Profile", "p2") }), folder("F2", {}),
                folder("Top", { folder("Sub", {}) }) }));
        writeFile(file("B.qnops"), libraryText({ op("Drill", "d1") }));
        ASSERT_TRUE(a->load(file("A.qnops")));
        ASSERT_TRUE(b->load(file("B.qnops")));
        model.appendLibrary(a.get());
        model.appendLibrary(b.get());
    }
    QString file(const QString& name) const { return QDir(dir.path()).filePath(name); }
    // Walks down from the invisible root, one row for each level, in column 0. An index found this
    // way is good only until rows move, so tests call this again after each drop.
    QModelIndex at(std::initializer_list<int> path) const
    {
        QModelIndex i;
        for (int r : path)
            i = model.index(r, 0, i);
        return i;
    }
    // The caller owns what mimeData returns, so it is wrapped at once.
    std::unique_ptr<QMimeData> drag(const QModelIndexList& indexes) const
    {
        return std::unique_ptr<QMimeData>(model.mimeData(indexes));
    }
    QStringList names(const QModelIndex& parent) const
    {
        QStringList list;
        for (int r = 0; r < model.rowCount(parent); ++r)
            list << model.index(r, 0, parent).data().toString();
        return list;
    }

    // Members are destroyed in reverse order, so the tester goes first, then the model, then the
    // libraries. The model is given raw pointers to a and b and must not outlive them.
    QTemporaryDir dir;
    Warnings warnings;
    std::unique_ptr<OperationsLibraryFile> a = std::make_unique<OperationsLibraryFile>();
    std::unique_ptr<OperationsLibraryFile> b = std::make_unique<OperationsLibraryFile>();
    OperationsLibraryModel model;
    // Attached while the model is still empty, so it checks each insert, move and removal the
    // tests cause. In Fatal mode a broken model rule ends the whole run.
    QAbstractItemModelTester tester { &model, QAbstractItemModelTester::FailureReportingMode::Fatal };
};

TEST_F(OperationsLibraryModelTest, ColumnsTypesIconsAndGreyRows)
{
    // The units are global to the application, so they are kept here and put back at the end of
    // the test.
    const UnitInfo savedUnits = theApp.controlUnits;
    theApp.controlUnits.SetType(1); // distances per minute
    QJsonObject profile = op("Profile", "Edge");
    profile.insert("whichSide", 2);
    profile.insert("feedRate", 10);
    profile.insert("spindleSpeed", 18000);
    profile.insert("finalDepth", 3);
    profile.insert("ToolDef", QJsonObject { { "Name", "6mm" }, { "Type", "V-Bit" } });
    const QJsonArray content { profile, op("Foo", "odd"), op("FemalePocket", "fp"), op("Flute", "fl") };
    writeFile(file("C.qnops"), libraryText(content));
    OperationsLibraryFile c;
    ASSERT_TRUE(c.load(file("C.qnops")));
    model.appendLibrary(&c);
    const QModelIndex lib = model.indexOfLibrary(&c);
    ASSERT_EQ(lib.row(), 2);
    EXPECT_EQ(lib.data().toString(), "C");
    EXPECT_EQ(lib.data(Qt::ToolTipRole).toString(), file("C.qnops"));
    EXPECT_TRUE(model.index(0, 1, lib).data().toString().startsWith("Profile "));
    // The type column of a profile joins the display name of type 0 with the name of the side
    // stored in whichSide, here 2.
    EXPECT_EQ(model.index(0, 1, lib).data().toString(),
        CutSetting::TypeDisplayName(0) + " " + Cut_Profile::SideName(2));
    EXPECT_EQ(model.index(0, 2, lib).data().toString(), "6mm");
    // The stored feed rate counts distance per second. With units per minute, 10 is shown as 10 *
    // 60 = 600, while the depth of 3 in column 6 stays as it is.
    EXPECT_FLOAT_EQ(model.index(0, 3, lib).data().toFloat(), 600.0f);
    EXPECT_DOUBLE_EQ(model.index(0, 4, lib).data().toDouble(), 18000.0);
    EXPECT_FLOAT_EQ(model.index(0, 6, lib).data().toFloat(), 3.0f);
    // A type the program does not know is shown as it stands in the file.
    EXPECT_EQ(model.index(1, 1, lib).data().toString(), "Foo");
    // Copies of one QIcon share a cache key, so equal keys prove that the icon came from that
    // entry of the table.
    const auto iconKey = [&](int row, int column) {
        return model.index(row, column, lib).data(Qt::DecorationRole).value<QIcon>().cacheKey();
    };
    EXPECT_EQ(iconKey(0, 2), model.icons.value("tool:V-Bit").cacheKey());
    EXPECT_EQ(iconKey(2, 0), model.icons.value("operation:FemalePocket").cacheKey());
    EXPECT_EQ(iconKey(3, 0), model.icons.value("default").cacheKey()) << "Flute has no icon of its own";
    EXPECT_EQ(iconKey(1, 2), model.icons.value("tool").cacheKey()) << "no ToolDef";
    EXPECT_EQ(model.headerData(5, Qt::Horizontal).toString(), "Start Depth");
    EXPECT_FALSE(lib.data(Qt::ForegroundRole).isValid());
    // Compared for exact equality, so an operation may be neither editable nor a drop target.
    EXPECT_EQ(model.flags(model.index(0, 0, lib)),
        Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);

    OperationsLibraryFile gone;
    // The load fails because there is no such file, yet the library can still be appended and
    // shows as a grey row without children.
    gone.load(file("Gone.qnops"));
    model.appendLibrary(&gone);
    const QModelIndex grey = model.indexOfLibrary(&gone);
    EXPECT_EQ(grey.data().toString(), "Gone");
    // Libraries A, B and C hold rows 0 to 2, so this one is row 3. Its type column gives the file
    // label and a size of 0.
    EXPECT_EQ(model.index(3, 1).data().toString(),
        model.fileLabel + " " + QLocale().formattedDataSize(0, 2, QLocale::DataSizeTraditionalFormat));
    EXPECT_EQ(model.index(3, 4).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::gray));
    EXPECT_EQ(model.rowCount(grey), 0);
    // Both libraries are local to this test and the model is not, so they must leave the model
    // before they are destroyed.
    model.removeEntry(gone.root);
    model.removeEntry(c.root);
    EXPECT_EQ(gone.root->parent, nullptr);
    theApp.controlUnits = savedUnits;
}

TEST_F(OperationsLibraryModelTest, DragDataNamesRowPaths)
{
    // The second index lies in column 3 and adds no path. The others become the row paths [0,0,1]
    // and [1,0].
    const std::unique_ptr<QMimeData> data
        = drag({ at({ 0, 0, 1 }), model.index(0, 3, at({ 0, 0 })), at({ 1, 0 }) });
    const QJsonObject object = QJsonDocument::fromJson(data->data(OperationsLibraryMimeType)).object();
    EXPECT_EQ(object.value("domain").toString(), model.domain);
    EXPECT_EQ(object.value("paths").toArray(), (QJsonArray { QJsonArray { 0, 0, 1 }, QJsonArray { 1, 0 } }))
        << "only column 0 counts";
    // Each model has a domain of its own, which lets a drop tell its own drags from those of
    // another model.
    OperationsLibraryModel other;
    EXPECT_NE(other.domain, model.domain);
}

TEST_F(OperationsLibraryModelTest, DropsInsideALibraryMoveWhateverTheAction)
{
    LogCapture log;
    const QByteArray bOnDisk = readFile(file("B.qnops"));
    // Onto the folder that holds it already: nothing changes, with either action.
    for (Qt::DropAction action : { Qt::CopyAction, Qt::MoveAction }) {
        const auto data = drag({ at({ 0, 0, 0 }) });
        // Row -1 and column -1 with a valid parent is how Qt reports a drop directly onto an item.
        EXPECT_TRUE(model.dropMimeData(data.get(), action, -1, -1, at({ 0, 0 })));
        EXPECT_EQ(names(at({ 0, 0 })), QStringList({ "p1", "p2" }));
    }
    EXPECT_TRUE(log.has("OPLIB: No need to nove to same parent within library:"));

    // Into another folder of the same library: re-parented, with either action.
    auto data = drag({ at({ 0, 0, 0 }) });
    EXPECT_TRUE(model.dropMimeData(data.get(), Qt::MoveAction, -1, -1, at({ 0, 1 })));
    // The drag data holds row numbers, so it is made anew after the first move: p1 has left F1 and
    // {0,0,0} now means p2.
    data = drag({ at({ 0, 0, 0 }) });
    EXPECT_TRUE(model.dropMimeData(data.get(), Qt::CopyAction, -1, -1, at({ 0, 1 })));
    EXPECT_TRUE(names(at({ 0, 0 })).isEmpty());
    EXPECT_EQ(names(at({ 0, 1 })), QStringList({ "p1", "p2" }));
    EXPECT_TRUE(log.has("OPLIB: Moved within library:"));
    // Saved at once; the other library untouched.
    OperationsLibraryFile reread;
    ASSERT_TRUE(reread.load(file("A.qnops")));
    EXPECT_EQ(reread.root->children.at(1)->children.size(), 2);
    EXPECT_EQ(readFile(file("B.qnops")), bOnDisk);

    // A folder onto its own subfolder, or onto itself, is refused.
    data = drag({ at({ 0, 2 }) });
    EXPECT_FALSE(model.dropMimeData(data.get(), Qt::CopyAction, -1, -1, at({ 0, 2, 0 })));
    EXPECT_TRUE(log.has("OPLIB: Dropped on child or descendant"));
    // Dropping onto itself has its own check and log line, since an entry does not count as its
    // own ancestor.
    EXPECT_FALSE(model.dropMimeData(data.get(), Qt::CopyAction, -1, -1, at({ 0, 2 })));
    EXPECT_TRUE(log.has("OPLIB: Dropped on self"));
    EXPECT_EQ(names(at({ 0 })), QStringList({ "F1", "F2", "Top" }));
}

TEST_F(OperationsLibraryModelTest, DropsOntoAnotherLibraryCopy)
{
    const QByteArray aOnDisk = readFile(file("A.qnops"));
    for (Qt::DropAction action : { Qt::CopyAction, Qt::MoveAction }) {
        const auto data = drag({ at({ 0, 0 }) });
        // Both passes copy, even with MoveAction, and nothing stops a second F1 beside the first.
        EXPECT_TRUE(model.dropMimeData(data.get(), action, -1, -1, at({ 1 })));
    }
    EXPECT_EQ(names(at({ 1 })), QStringList({ "d1", "F1", "F1" }));
    EXPECT_EQ(names(at({ 1, 1 })), QStringList({ "p1", "p2" })) << "a folder comes with its content";
    // Checked on an operation inside the second copy: the file pointer has to be changed for the
    // whole copied subtree and not just for its top folder.
    EXPECT_EQ(model.entryOf(at({ 1, 2, 0 }))->file, b.get());
    EXPECT_EQ(names(at({ 0, 0 })), QStringList({ "p1", "p2" })) << "the source keeps its entries";
    EXPECT_EQ(readFile(file("A.qnops")), aOnDisk) << "only the target is saved";
    OperationsLibraryFile reread;
    ASSERT_TRUE(reread.load(file("B.qnops")));
    EXPECT_EQ(reread.root->children.size(), 3);
}

// Each refusal is asked of both canDropMimeData and dropMimeData, because the drop has to hold the
// rules itself and cannot count on having been asked first.
TEST_F(OperationsLibraryModelTest, RefusedDrops)
{
    const auto data = drag({ at({ 1, 0 }) });
    struct Case
    {
        const char* name;
        int row;
        QModelIndex parent;
    };
    OperationsLibraryFile gone;
    gone.load(file("Gone.qnops"));
    writeFile(file("Junk.qnops"), "junk");
    OperationsLibraryFile junk;
    EXPECT_FALSE(junk.load(file("Junk.qnops")));
    // Appended before the cases are built, as their indexes {2} and {3} stand for these two rows.
    model.appendLibrary(&gone);
    model.appendLibrary(&junk);
    // Row 0 with a parent means a place before its first child, not the parent itself, so the
    // first case is refused even though the library accepts drops onto it.
    const Case cases[] = {
        { "between rows", 0, at({ 0 }) },
        { "onto an operation", -1, at({ 0, 0, 0 }) },
        { "onto a missing library", -1, at({ 2 }) },
        { "onto a library that did not load", -1, at({ 3 }) },
        { "onto empty space without URLs", -1, QModelIndex() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(model.canDropMimeData(data.get(), Qt::CopyAction, c.row, -1, c.parent));
        EXPECT_FALSE(model.dropMimeData(data.get(), Qt::CopyAction, c.row, -1, c.parent));
    }
    EXPECT_EQ(readFile(file("Junk.qnops")), "junk");

    // Another model's data resolves no entry; the target is saved unchanged.
    OperationsLibraryModel other;
    OperationsLibraryFile d;
    writeFile(file("D.qnops"), libraryText({ op("Pocket", "x") }));
    ASSERT_TRUE(d.load(file("D.qnops")));
    other.appendLibrary(&d);
    // The foreign path is [0,0], which in this model would lead to F1. Only the differing domain
    // keeps F1 from being moved into F2.
    const std::unique_ptr<QMimeData> foreign(other.mimeData({ other.index(0, 0, other.index(0, 0)) }));
    EXPECT_TRUE(model.dropMimeData(foreign.get(), Qt::CopyAction, -1, -1, at({ 0, 1 })));
    EXPECT_TRUE(names(at({ 0, 1 })).isEmpty());

    // Files dropped on empty space are accepted and only logged.
    QMimeData files;
    files.setUrls({ QUrl::fromLocalFile(file("x.svg")) });
    EXPECT_TRUE(model.canDropMimeData(&files, Qt::CopyAction, -1, -1, QModelIndex()));
    EXPECT_TRUE(model.dropMimeData(&files, Qt::CopyAction, -1, -1, QModelIndex()));
    // The library d is declared after the model holding it and would be destroyed first, so it is
    // taken out here. The other two leave the fixture's model for the same reason.
    other.removeEntry(d.root);
    model.removeEntry(junk.root);
    model.removeEntry(gone.root);
}

TEST_F(OperationsLibraryModelTest, AFailedSaveIsReportedAndKeepsTheLibraryModified)
{
    // The spy stores signal arguments as QVariant, so the pointer type is registered before the
    // spy is created.
    qRegisterMetaType<OperationsLibraryFile*>();
    QSignalSpy failed(&model, &OperationsLibraryModel::saveFailed);
    // With its file gone the library cannot be saved, as a plain save does not create a file.
    QFile::remove(file("A.qnops"));
    const auto data = drag({ at({ 0, 0, 0 }) });
    // The drop still returns true, since the entry did move in the tree. The failure is told only
    // through the signal and the modified flag.
    EXPECT_TRUE(model.dropMimeData(data.get(), Qt::CopyAction, -1, -1, at({ 0, 1 })));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(0).value<OperationsLibraryFile*>(), a.get());
    EXPECT_TRUE(a->modified);
}

TEST_F(OperationsLibraryModelTest, LibraryRowsComeAndGo)
{
    model.removeEntry(a->root);
    EXPECT_EQ(model.rowCount(), 1);
    // B moves up to row 0 once A is gone, so a library's row has to be looked up and not
    // remembered.
    EXPECT_EQ(model.indexOfLibrary(b.get()).row(), 0);
    EXPECT_FALSE(model.indexOfLibrary(a.get()).isValid());
    model.removeAllLibraries();
    EXPECT_EQ(model.rowCount(), 0);
    // Removing a library only detaches its root; the library object still holds its tree.
    EXPECT_EQ(b->root->parent, nullptr);
    EXPECT_FALSE(model.hasChildren());
}

// A check is announced through rowChecked alone. The empty dataChanged spy at the end holds for
// all the cases together.
TEST_F(OperationsLibraryModelTest, CheckStatesAreStoredAndAnnouncedWithoutADataChange)
{
    QSignalSpy checked(&model, &OperationsLibraryModel::rowChecked);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QModelIndex entry = at({ 0, 0, 1 });
    // The second case follows a checked state, so it shows true turning to false. The column 1
    // case points at the same row as entry, so only the column can be the reason for refusing it.
    const struct
    {
        const char* name;
        QModelIndex index;
        QVariant value;
        int role;
        bool stored;
        bool state;
    } cases[] = {
        { "checked", entry, int(Qt::Checked), Qt::CheckStateRole, true, true },
        { "partly checked is unchecked", entry, int(Qt::PartiallyChecked), Qt::CheckStateRole, true, false },
        { "column 1", model.index(1, 1, at({ 0, 0 })), int(Qt::Checked), Qt::CheckStateRole, false, false },
        { "another role", entry, int(Qt::Checked), Qt::EditRole, false, false },
        { "no entry", QModelIndex(), int(Qt::Checked), Qt::CheckStateRole, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        checked.clear();
        EXPECT_EQ(model.setData(c.index, c.value, c.role), c.stored);
        ASSERT_EQ(checked.size(), c.stored ? 1 : 0);
        // A refused call sends no signal, so there are no arguments to look at.
        if (!c.stored) continue;
        EXPECT_EQ(checked[0][0].value<QModelIndex>(), c.index);
        EXPECT_EQ(checked[0][1].toBool(), c.state);
        EXPECT_EQ(model.entryOf(entry)->checkState, c.state);
    }
    EXPECT_TRUE(changed.isEmpty());
    model.removeAllLibraries();
    EXPECT_EQ(model.rowCount(QModelIndex()), 0);
}

} // namespace
