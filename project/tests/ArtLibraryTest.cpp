/*
 * Checks the art library's file format, its editing operations and the list of open libraries
 * against real files in a temporary folder. The fixture installs its own preferences and a
 * scripted host for the whole process and takes them away again after each test, together with the
 * libraries left open. Most tests start from a small saved library, change it, and then compare
 * its sorted entry names, the raw bytes on disk or a second library loaded from the same path. The
 * expected offsets follow from an 8-byte header, then thumbnail and data of each entry, then a
 * directory of 136-byte records.
 */
#include "project/ArtLibrary.h"

#include "ProjectTestSupport.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "project/ArtLibraries.h"
#include "project/ArtLibraryHost.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace {

// Returns a new closed square with (x, y) as its lowest corner. AddShapes does not take ownership,
// which is why the tests hold the result in a unique_ptr and pass the bare pointer.
PathShape* Square(float x, float y, float side)
{
    auto* p = new PathShape;
    for (const Point2& c :
        { Point2(x, y), Point2(x + side, y), Point2(x + side, y + side), Point2(x, y + side) })
        p->AddVert(c);
    for (int i = 0; i < 4; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % 4);
    return p;
}

// Answers the library's questions from a script and records them.
class ScriptedHost : public ArtLibraryHost
{
public:
    Shape* ImportFile(const QString& path) override
    {
        imports << path;
        // An unset makeImport stands for a file from which nothing could be imported.
        return makeImport ? makeImport() : nullptr;
    }
    ClashAnswer AskNameClash(const QString& name) override
    {
        clashes << name;
        // A clash the test did not script is skipped, so the library cannot go on asking forever;
        // it is still recorded in clashes.
        if (answers.empty()) return ClashAnswer::Skip;
        const ClashAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    bool AskNewName(QString& name, int maxLength) override
    {
        proposed << name;
        EXPECT_EQ(maxLength, 52);
        // The name goes in as the proposal and comes out as the answer. With no scripted name
        // left, the request is declined.
        if (newNames.empty()) return false;
        name = newNames.front();
        newNames.pop_front();
        return true;
    }

    // A function rather than a shape, so that each import gets a new object.
    std::function<Shape*()> makeImport;
    // Both queues are used up from the front, so a test can check that a question was asked as
    // often as it has answers.
    std::deque<ClashAnswer> answers;
    std::deque<QString> newNames;
    QStringList imports, clashes, proposed;
};

// A file that cannot be opened gives the same empty array as an empty one, so a comparison with
// expected bytes fails instead of stopping the test.
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QDataStream reads big-endian by default, which is the byte order of the file. A position past
// the end gives 0.
qint32 Int32At(const QByteArray& bytes, qint64 at)
{
    QDataStream in(bytes.mid(at, 4));
    qint32 v = 0;
    in >> v;
    return v;
}

// Keeps the library's own order, so comparing the result checks the sorting as well as the names.
QStringList Names(const ArtLibrary& library)
{
    QStringList names;
    for (const ArtLibraryEntry& e : library.Entries())
        names << e.name;
    return names;
}

class ArtLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        theApp.preferences = &prefs;
        ArtLibraryHost::SetCurrent(&host);
    }
    void TearDown() override
    {
        // The host and the open libraries are reached through static calls and would outlast the
        // fixture. Without this, the next test would find a pointer to a destroyed host and
        // libraries already in the list.
        ArtLibraryHost::SetCurrent(nullptr);
        ArtLibraries::closeAll();
        theApp.preferences = nullptr;
    }
    QString PathOf(const QString& file) const { return dir.filePath(file); }
    // A created library with one square entry per name, saved.
    void Fill(ArtLibrary& library, const QString& file, const QStringList& names)
    {
        // A failed ASSERT leaves only this function; the calling test is marked as failed but runs
        // on.
        ASSERT_TRUE(library.Create(PathOf(file)));
        float x = 0;
        for (const QString& n : names) {
            // The side grows with x, so the entries get sides 10, 15, 20 and so on. Their stored
            // data then differ, and a mix-up between entries shows.
            std::unique_ptr<Shape> s(Square(x, 0, 10 + x));
            ASSERT_TRUE(library.AddShapes({ s.get() }, n)) << n.toStdString();
            x += 5;
        }
        ASSERT_TRUE(library.Save());
    }

    QTemporaryDir dir;
    Preferences prefs;
    ScopedLayerTable layers;
    ScriptedHost host;
};

} // namespace

TEST_F(ArtLibraryTest, ANewLibraryIsTheEightByteHeaderAndLoadsEmpty)
{
    ArtLibrary library;
    ASSERT_TRUE(library.Create(PathOf("Shapes.kxart")));
    EXPECT_EQ(library.Name(), QStringLiteral("Shapes"));
    // The first four bytes give the directory's offset, 8, right behind the header; the last four
    // give the entry count, 0.
    EXPECT_EQ(FileBytes(PathOf("Shapes.kxart")), QByteArray::fromHex("0000000800000000"));
    ArtLibrary loaded;
    ASSERT_TRUE(loaded.Load(PathOf("Shapes.kxart")));
    EXPECT_EQ(loaded.Count(), 0);
    EXPECT_TRUE(loaded.IsWritable());
    EXPECT_FALSE(ArtLibrary().IsWritable());
    // A file where the folder should be.
    QFile plain(PathOf("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The parent in this path is the plain file made above, so nothing can be created under it.
    EXPECT_FALSE(library.Create(PathOf("plain/Lib.kxart")));
}

TEST_F(ArtLibraryTest, TheFileHoldsHeaderDataAndBigEndianRecords)
{
    ArtLibrary library;
    ASSERT_TRUE(library.Create(PathOf("One.kxart")));
    std::unique_ptr<Shape> a(Square(0, 0, 30));
    std::unique_ptr<Shape> b(Square(40, 10, 20)); // together 60 x 30 mm
    ASSERT_TRUE(library.AddShapes({ a.get(), b.get() }, QStringLiteral("Logo")));
    EXPECT_EQ(library.PendingSize(),
        1 + library.Pending().first().thumbnail.size() + library.Pending().first().data.size());
    ASSERT_TRUE(library.Save());
    EXPECT_EQ(library.PendingSize(), 0);

    const QByteArray file = FileBytes(PathOf("One.kxart"));
    const ArtLibraryEntry& e = library.Entries().first();
    // The directory starts where the data of the last entry ends, and its offset is the first
    // number in the file.
    const qint32 directory = Int32At(file, 0);
    EXPECT_EQ(Int32At(file, 4), 1);
    EXPECT_EQ(e.thumbnailOffset, 8);
    EXPECT_EQ(e.dataOffset, 8 + e.thumbnailSize);
    EXPECT_EQ(directory, e.dataOffset + e.dataSize);
    // A record is 136 bytes: 104 for the name, four 32-bit numbers for offsets and sizes, and two
    // 8-byte doubles for width and height.
    ASSERT_EQ(file.size(), directory + 136);

    // The record: the name in big-endian UTF-16, zero-padded to 104 bytes.
    const QByteArray record = file.mid(directory);
    // The four letters of "Logo" take 8 bytes, which leaves 96 zero bytes of padding.
    QByteArray name = QByteArray::fromHex("004c006f0067006f");
    name.append(QByteArray(104 - name.size(), '\0'));
    EXPECT_EQ(record.left(104), name);
    EXPECT_EQ(Int32At(record, 104), e.thumbnailOffset);
    EXPECT_EQ(Int32At(record, 108), e.thumbnailSize);
    EXPECT_EQ(Int32At(record, 112), e.dataOffset);
    EXPECT_EQ(Int32At(record, 116), e.dataSize);
    // The doubles start after 104 + 4 * 4 = 120 bytes. The first square spans 0 to 30 in x and the
    // second 40 to 60, which gives the width of 60.
    QDataStream sizes(record.mid(120));
    double w = 0, h = 0;
    sizes >> w >> h;
    EXPECT_NEAR(w, 60, 1e-4);
    EXPECT_NEAR(h, 30, 1e-4);

    // The thumbnail is a PNG; the data the compressed shapes document.
    EXPECT_TRUE(file.mid(e.thumbnailOffset, 4) == QByteArray("\x89PNG", 4));
    const QByteArray stored = file.mid(e.dataOffset, e.dataSize);
    EXPECT_EQ(Int32At(stored, 0), qUncompress(stored).size()); // qCompress's length prefix
    QByteArray xml;
    // The last argument chooses between the uncompressed document and the bytes as stored.
    ASSERT_TRUE(library.ReadData(0, xml, true));
    EXPECT_TRUE(xml.contains("<QuenmarkShapes FormatVersion=\"1\"")) << xml.left(200).toStdString();
    EXPECT_EQ(xml.count("<Shape "), 2);
    QByteArray raw;
    ASSERT_TRUE(library.ReadData(0, raw, false));
    EXPECT_EQ(raw, stored);
    QByteArray thumbnail;
    ASSERT_TRUE(library.ReadThumbnail(0, thumbnail));
    EXPECT_EQ(thumbnail.size(), e.thumbnailSize);

    ArtLibrary loaded;
    ASSERT_TRUE(loaded.Load(PathOf("One.kxart")));
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_EQ(loaded.Entries().first().name, QStringLiteral("Logo"));
    EXPECT_FLOAT_EQ(loaded.Entries().first().width, 60);
    EXPECT_EQ(loaded.Entries().first().dataOffset, e.dataOffset);
}

TEST_F(ArtLibraryTest, NamesSortNaturallyAndClashWithoutRegardToCase)
{
    ArtLibrary library;
    Fill(library, "Parts.kxart", { "Part10", "part2", "Part1" });
    // Runs of digits compare as numbers, so 2 comes before 10, and the capital P does not move a
    // name ahead of "part2".
    EXPECT_EQ(Names(library), (QStringList { "Part1", "part2", "Part10" }));
    std::unique_ptr<Shape> s(Square(0, 0, 5));
    EXPECT_FALSE(library.AddShapes({ s.get() }, QStringLiteral("PART1")));
    EXPECT_EQ(library.FindEntry(QStringLiteral("PART1")), 0);
    // A missing name gives the complement of the place where it would be inserted. "Part3" belongs
    // at index 2, before "Part10", so the result is ~2, or -3.
    EXPECT_EQ(library.FindEntry(QStringLiteral("Part3")), ~2);
    EXPECT_FALSE(library.AddShapes({}, QStringLiteral("Empty")));
    ArtLibrary loaded;
    ASSERT_TRUE(loaded.Load(PathOf("Parts.kxart")));
    EXPECT_EQ(Names(loaded), (QStringList { "Part1", "part2", "Part10" }));
}

TEST_F(ArtLibraryTest, SavingAfterARemovalDropsItsBytesAndMovesLaterEntriesDown)
{
    ArtLibrary library;
    Fill(library, "Three.kxart", { "A", "B", "C" });
    // A copy, because saving rewrites the offsets in the library's own entries.
    const QList<ArtLibraryEntry> before = library.Entries();
    QByteArray cData;
    ASSERT_TRUE(library.ReadData(2, cData, false));
    const qint64 sizeBefore = FileBytes(PathOf("Three.kxart")).size();

    ASSERT_TRUE(library.RemoveEntry(1));
    ASSERT_TRUE(library.Save());
    const QByteArray file = FileBytes(PathOf("Three.kxart"));
    // Thumbnail and data of "B". The file also loses one directory record, hence the further 136
    // bytes below.
    const qint64 removed = qint64(before[1].thumbnailSize) + before[1].dataSize;
    EXPECT_EQ(file.size(), sizeBefore - removed - 136);
    EXPECT_EQ(Names(library), (QStringList { "A", "C" }));
    EXPECT_EQ(library.Entries()[0].thumbnailOffset, before[0].thumbnailOffset);
    // "A" lies before the gap and keeps its place; "C" moves down by exactly the bytes of "B".
    EXPECT_EQ(library.Entries()[1].thumbnailOffset, before[2].thumbnailOffset - removed);
    QByteArray moved;
    ASSERT_TRUE(library.ReadData(1, moved, false));
    EXPECT_EQ(moved, cData);
    QByteArray bData;
    // Only indexes 0 and 1 are left after the removal.
    EXPECT_FALSE(library.ReadData(2, bData, false));
    EXPECT_FALSE(library.RemoveEntry(5));
}

TEST_F(ArtLibraryTest, NamesKeepFiftyTwoCharacters)
{
    const QString exact = QString(52, QLatin1Char('n'));
    // 54 characters, of which the first 52 are kept: the 51 m's and the X.
    const QString longer = QString(51, QLatin1Char('m')) + QStringLiteral("XYZ");
    ArtLibrary library;
    Fill(library, "Long.kxart", { exact, longer });
    const QByteArray file = FileBytes(PathOf("Long.kxart"));
    const qint32 directory = Int32At(file, 0);
    // A full name has no terminator: the offset follows at once.
    EXPECT_EQ(file.mid(directory + 136, 104), QByteArray::fromHex("006e").repeated(52));
    ArtLibrary loaded;
    ASSERT_TRUE(loaded.Load(PathOf("Long.kxart")));
    // The shortened name sorts first, so the name made of n's is in the second record, 136 bytes
    // into the directory.
    EXPECT_EQ(Names(loaded), (QStringList { QString(51, QLatin1Char('m')) + QLatin1Char('X'), exact }));
    EXPECT_EQ(Int32At(file, directory + 136 + 104), loaded.Entries()[1].thumbnailOffset);
}

TEST_F(ArtLibraryTest, ImportingOverAnEntryOfTheSameNameAsksSkipRenameOrReplace)
{
    struct Case
    {
        const char* name;
        std::deque<ArtLibraryHost::ClashAnswer> answers;
        std::deque<QString> newNames;
        QStringList namesAfter;
        QString outName;
        // Stays 2 unless the old entry is replaced. Replacing takes it out of the file at once,
        // before the test calls Save, and leaves 1.
        int entriesOnDiskBeforeSave;
    };
    using A = ArtLibraryHost::ClashAnswer;
    // In the third case "Zebra" clashes with "zebra" by the rule that ignores case, so a second
    // answer is needed, and it skips.
    const Case cases[] = {
        { "skip", { A::Skip }, {}, { "logo", "zebra" }, QString(), 2 },
        { "rename", { A::Rename }, { "Logo2" }, { "logo", "Logo2", "zebra" }, "Logo2", 2 },
        { "rename to a taken name asks again", { A::Rename, A::Skip }, { "Zebra" }, { "logo", "zebra" },
            QString(), 2 },
        { "replace", { A::Replace }, {}, { "Logo", "zebra" }, "Logo", 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArtLibrary library;
        Fill(library, "Import.kxart", { "logo", "zebra" });
        QByteArray oldLogo;
        ASSERT_TRUE(library.ReadData(0, oldLogo, false));
        // Assigning over the member clears the records of the last round while its address, the
        // one given to SetCurrent, stays the same.
        host = ScriptedHost();
        host.answers = c.answers;
        host.newNames = c.newNames;
        // The side of 42 differs from the 10 of the stored "logo", so a replacement must change
        // the data.
        host.makeImport = [] { return Square(0, 0, 42); };
        // A skipped import has to clear this, so it starts with text that would be noticed if
        // left.
        QString outName = QStringLiteral("stale");
        // True even when the user's answer is to skip; only outName tells whether an entry was
        // added.
        EXPECT_TRUE(library.ImportFile(PathOf("Logo.svg"), outName));
        EXPECT_EQ(host.imports, QStringList { PathOf("Logo.svg") });
        // The name asked about comes from the file name without its extension, not from the entry
        // it clashes with.
        EXPECT_EQ(host.clashes.first(), QStringLiteral("Logo"));
        EXPECT_EQ(host.clashes.size(), int(c.answers.size()));
        EXPECT_EQ(Names(library), c.namesAfter);
        EXPECT_EQ(outName, c.outName);
        ArtLibrary onDisk;
        ASSERT_TRUE(onDisk.Load(PathOf("Import.kxart")));
        EXPECT_EQ(onDisk.Count(), c.entriesOnDiskBeforeSave);
        ASSERT_TRUE(library.Save());
        const int logo = library.FindEntry(QStringLiteral("logo"));
        ASSERT_GE(logo, 0);
        QByteArray now;
        ASSERT_TRUE(library.ReadData(logo, now, false));
        // The count doubles as the sign of a replacement: with 2 entries left on disk the old
        // "logo" data must be unchanged, with 1 it must be new.
        EXPECT_EQ(now == oldLogo, c.entriesOnDiskBeforeSave == 2);
    }
}

TEST_F(ArtLibraryTest, ImportedGroupsComeApartUnlessImportsStayGrouped)
{
    for (bool keepGroup : { false, true }) {
        prefs.GroupImportedShapes = keepGroup;
        ArtLibrary library;
        Fill(library, "Groups.kxart", {});
        host.makeImport = [] {
            auto* group = new GroupShape;
            // The squares span 0 to 10 and 20 to 30, so the width is 30. The group's shift by 100
            // moves both and must not alter it.
            group->AddChild(Square(0, 0, 10), false);
            group->AddChild(Square(20, 0, 10), false);
            group->SetTransform(Matrix2(Point2(100, 0)));
            return group;
        };
        QString name;
        ASSERT_TRUE(library.ImportFile(PathOf("Pair.dxf"), name));
        EXPECT_EQ(name, QStringLiteral("Pair"));
        ASSERT_TRUE(library.Save());
        QByteArray xml;
        ASSERT_TRUE(library.ReadData(0, xml, true));
        // Two squares, or the group holding them.
        EXPECT_EQ(xml.count("<Shape "), keepGroup ? 3 : 2) << keepGroup;
        EXPECT_EQ(xml.contains("Group"), keepGroup) << keepGroup;
        EXPECT_FLOAT_EQ(library.Entries().first().width, 30);
    }
    // Nothing imported: no entry.
    ArtLibrary library;
    Fill(library, "None.kxart", {});
    // With no function set, the host returns null, and the import must fail without leaving an
    // entry.
    host.makeImport = nullptr;
    QString name;
    EXPECT_FALSE(library.ImportFile(PathOf("Broken.svg"), name));
    EXPECT_EQ(library.Count(), 0);
}

TEST_F(ArtLibraryTest, AFailedSaveLeavesTheFileAndThePendingEntries)
{
    ArtLibrary library;
    Fill(library, "Safe.kxart", { "Kept" });
    // An old copy left behind by an interrupted save elsewhere does not matter.
    QFile stale(PathOf("Safe__tempkxart"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    std::unique_ptr<Shape> s(Square(0, 0, 5));
    ASSERT_TRUE(library.AddShapes({ s.get() }, QStringLiteral("New")));
    // Taken after the new entry was added but before any save, so it holds "Kept" alone.
    const QByteArray before = FileBytes(PathOf("Safe.kxart"));

    // The new file cannot be made: a folder stands in its way.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Safe.kxart.new")));
    EXPECT_FALSE(library.Save());
    EXPECT_EQ(FileBytes(PathOf("Safe.kxart")), before);
    // The entry must still be waiting after the failure, since the last save of this test has to
    // write it.
    EXPECT_EQ(library.Pending().size(), 1);
    ASSERT_TRUE(QDir(dir.path()).rmdir(QStringLiteral("Safe.kxart.new")));

    // The old file lost bytes an entry needs: the copy comes up short.
    QFile cut(PathOf("Safe.kxart"));
    // ReadWrite keeps the contents; WriteOnly by itself would empty the file on opening.
    ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
    // Leaves the header and the first 12 bytes of the thumbnail, less than the entry for "Kept"
    // needs.
    ASSERT_TRUE(cut.resize(20));
    cut.close();
    const QByteArray shortened = FileBytes(PathOf("Safe.kxart"));
    const QList<ArtLibraryEntry> entries = library.Entries();
    EXPECT_FALSE(library.Save());
    EXPECT_EQ(FileBytes(PathOf("Safe.kxart")), shortened);
    EXPECT_EQ(library.Pending().size(), 1);
    EXPECT_EQ(library.Entries().size(), entries.size());
    // Offsets worked out for the new file must not reach the entries when the save fails, or later
    // reads would look in the wrong places.
    EXPECT_EQ(library.Entries()[0].thumbnailOffset, entries[0].thumbnailOffset);

    // Intact again: the same save goes through.
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // Opening with WriteOnly has emptied the file, so these bytes restore it exactly.
    cut.write(before);
    cut.close();
    EXPECT_TRUE(library.Save());
    EXPECT_EQ(Names(library), (QStringList { "Kept", "New" }));
    EXPECT_TRUE(library.Pending().isEmpty());
}

TEST_F(ArtLibraryTest, RenamingMovesTheEntryAndItsWaitingBytes)
{
    ArtLibrary library;
    Fill(library, "Rename.kxart", { "Alpha", "Beta", "Gamma" });
    int at = -1;
    // Another entry holds this name in different case, so the rename is refused.
    EXPECT_FALSE(library.RenameEntry(0, QStringLiteral("beta"), &at));
    // An entry does not clash with itself, so changing only the case of its name is allowed.
    EXPECT_TRUE(library.RenameEntry(0, QStringLiteral("ALPHA"), &at));
    EXPECT_EQ(at, 0);
    EXPECT_EQ(library.Entries()[0].name, QStringLiteral("ALPHA"));
    EXPECT_TRUE(library.RenameEntry(0, QStringLiteral("Zeta"), &at));
    // The new index after sorting: "Beta" and "Gamma" move up, and "Zeta" goes to the end.
    EXPECT_EQ(at, 2);
    EXPECT_EQ(Names(library), (QStringList { "Beta", "Gamma", "Zeta" }));
    EXPECT_FALSE(library.RenameEntry(7, QStringLiteral("X")));

    // An entry not saved yet keeps its bytes under the new name.
    std::unique_ptr<Shape> s(Square(0, 0, 5));
    ASSERT_TRUE(library.AddShapes({ s.get() }, QStringLiteral("Fresh")));
    ASSERT_TRUE(library.RenameEntry(library.FindEntry(QStringLiteral("Fresh")), QStringLiteral("Aardvark")));
    ASSERT_TRUE(library.Save());
    QByteArray xml;
    ASSERT_TRUE(library.ReadData(library.FindEntry(QStringLiteral("Aardvark")), xml, true));
    EXPECT_TRUE(xml.contains("QuenmarkShapes"));
    ArtLibrary loaded;
    ASSERT_TRUE(loaded.Load(PathOf("Rename.kxart")));
    EXPECT_EQ(Names(loaded), (QStringList { "Aardvark", "Beta", "Gamma", "Zeta" }));
}

TEST_F(ArtLibraryTest, EntriesCopyBetweenLibraries)
{
    ArtLibrary from;
    Fill(from, "From.kxart", { "Star", "Moon" });
    ArtLibrary to;
    Fill(to, "To.kxart", { "Moon" });
    ASSERT_TRUE(to.CopyEntryFrom(from, from.FindEntry(QStringLiteral("Star"))));
    EXPECT_EQ(Names(to), (QStringList { "Moon", "Star" }));
    EXPECT_TRUE(to.Pending().isEmpty()); // saved
    QByteArray a, b;
    ASSERT_TRUE(from.ReadData(from.FindEntry(QStringLiteral("Star")), a, false));
    ASSERT_TRUE(to.ReadData(to.FindEntry(QStringLiteral("Star")), b, false));
    // The stored bytes arrive identical, still compressed.
    EXPECT_EQ(a, b);
    // The clash with Moon is skipped.
    EXPECT_FALSE(to.CopyEntryFrom(from, from.FindEntry(QStringLiteral("Moon"))));
    // Exactly one question, so copying "Star" asked nothing. The host has no answers and skips;
    // here a skip makes the call return false, while ImportFile returns true for one.
    EXPECT_EQ(host.clashes, QStringList { "Moon" });
    EXPECT_FALSE(to.CopyEntryFrom(from, 9));
}

TEST_F(ArtLibraryTest, DamagedFilesAreRefusedOrReadAsFarAsTheyGo)
{
    ArtLibrary library;
    Fill(library, "Good.kxart", { "One", "Two" });
    const QByteArray good = FileBytes(PathOf("Good.kxart"));
    auto write = [&](const QString& file, const QByteArray& bytes) {
        QFile f(PathOf(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool loads;
        int count;
    };
    QByteArray overCount = good;
    // Byte 7 is the lowest byte of the big-endian entry count at offset 4.
    overCount[7] = 9; // nine records claimed, two there
    QByteArray duplicate = good;
    // The directory ends the file, so an appended record extends it and its offset in the header
    // stays right.
    duplicate.append(good.right(136)); // the last record twice
    duplicate[7] = 3;
    // The second case puts the directory at 65535 in a file of 8 bytes, and the third has a count
    // of -1; both are refused. An overstated count or a repeated name still loads, with the two
    // usable entries.
    const Case cases[] = {
        { "empty file", QByteArray(), false, 0 },
        { "directory past the end", QByteArray::fromHex("0000ffff00000001"), false, 0 },
        { "negative count", QByteArray::fromHex("00000008ffffffff"), false, 0 },
        { "count past the end", overCount, true, 2 },
        { "a name twice", duplicate, true, 2 },
    };
    for (const Case& c : cases) {
        write(QStringLiteral("Bad.kxart"), c.bytes);
        ArtLibrary loaded;
        EXPECT_EQ(loaded.Load(PathOf("Bad.kxart")), c.loads) << c.name;
        EXPECT_EQ(loaded.Count(), c.count) << c.name;
    }
    EXPECT_FALSE(ArtLibrary().Load(PathOf("Missing.kxart")));

    // Data that does not uncompress is reported, not returned empty.
    ArtLibrary broken;
    ASSERT_TRUE(broken.Load(PathOf("Good.kxart")));
    QByteArray bytes = good;
    const ArtLibraryEntry& e = broken.Entries()[0];
    // Starts at 4 to keep the length prefix of qCompress, so it is the compressed stream behind it
    // that fails.
    for (int i = 4; i < e.dataSize; ++i)
        bytes[e.dataOffset + i] = 'x';
    // The library was loaded before this write. It keeps only the directory in memory and reads
    // data from the file on each call, so it meets the damaged bytes.
    write(QStringLiteral("Good.kxart"), bytes);
    QByteArray out;
    EXPECT_FALSE(broken.ReadData(0, out, true));
    EXPECT_TRUE(broken.ReadData(0, out, false));
    EXPECT_FALSE(broken.ReadThumbnail(-1, out));
}

TEST_F(ArtLibraryTest, OpenLibrariesAreSortedAndOnePerPath)
{
    ArtLibrary a, b;
    Fill(a, "Zoo.kxart", { "Lion" });
    Fill(b, "Art2.kxart", { "Dot" });
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("other")));
    ArtLibrary c;
    // The same file name in another folder: paths must tell the two libraries apart, though their
    // names are equal.
    Fill(c, "other/Zoo.kxart", { "Tiger" });

    EXPECT_TRUE(ArtLibraries::open(PathOf("Zoo.kxart")));
    // A path already open is refused and does not get a second place in the list.
    EXPECT_FALSE(ArtLibraries::open(PathOf("Zoo.kxart")));
    EXPECT_TRUE(ArtLibraries::open(PathOf("other/Zoo.kxart")));
    EXPECT_TRUE(ArtLibraries::open(PathOf("Art2.kxart")));
    EXPECT_FALSE(ArtLibraries::open(PathOf("Missing.kxart")));
    ASSERT_EQ(ArtLibraries::count(), 3);
    EXPECT_EQ(ArtLibraries::at(0)->Name(), QStringLiteral("Art2"));
    EXPECT_EQ(ArtLibraries::at(3), nullptr);
    EXPECT_EQ(ArtLibraries::indexOf(PathOf("other/Zoo.kxart")),
        ArtLibraries::find(PathOf("other/Zoo.kxart"))->IndexInList());
    // A path not open finds the first library of its name.
    ArtLibrary* byName = ArtLibraries::find(PathOf("elsewhere/Zoo.kxart"));
    ASSERT_TRUE(byName);
    // The order is Art2, Zoo, Zoo, so the first library of that name has index 1.
    EXPECT_EQ(byName->IndexInList(), 1);
    EXPECT_EQ(ArtLibraries::find(PathOf("Nothing.kxart")), nullptr);

    auto* created = new ArtLibrary;
    ASSERT_TRUE(created->Create(PathOf("Middle.kxart")));
    EXPECT_TRUE(ArtLibraries::add(created));
    // "Middle" sorts between "Art2" and the two called "Zoo".
    EXPECT_EQ(created->IndexInList(), 1);
    ArtLibrary duplicate;
    ASSERT_TRUE(duplicate.Load(PathOf("Art2.kxart")));
    // Refused because its path is already open, so this local object never enters the list.
    EXPECT_FALSE(ArtLibraries::add(&duplicate));

    EXPECT_TRUE(ArtLibraries::close(PathOf("Zoo.kxart")));
    EXPECT_FALSE(ArtLibraries::close(PathOf("Nothing.kxart")));
    // Three opened, one added and one closed; the path that was not open changed nothing.
    EXPECT_EQ(ArtLibraries::count(), 3);
    EXPECT_EQ(ArtLibrary().IndexInList(), -1);
}

TEST_F(ArtLibraryTest, ALibraryChangedByAnotherProgramIsReloaded)
{
    ArtLibrary writer;
    Fill(writer, "Shared.kxart", { "First" });
    ASSERT_TRUE(ArtLibraries::open(PathOf("Shared.kxart")));
    // Nothing has been written since the library was opened, so there is nothing to reload.
    EXPECT_FALSE(ArtLibraries::reloadChanged());

    // Another program adds an entry; its file is newer than our read.
    std::unique_ptr<Shape> s(Square(0, 0, 5));
    ASSERT_TRUE(writer.AddShapes({ s.get() }, QStringLiteral("Second")));
    ASSERT_TRUE(writer.Save());
    QFile file(PathOf("Shared.kxart"));
    // setFileTime needs an open file, and ReadWrite opens it without emptying it.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The load and this save can fall so close together that their times look equal; five seconds
    // ahead makes the file clearly newer.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    file.close();

    ArtLibrary* open = ArtLibraries::at(0);
    // A graphic added here and not saved yet survives the reload.
    ASSERT_TRUE(open->AddShapes({ s.get() }, QStringLiteral("Mine")));
    EXPECT_TRUE(ArtLibraries::reloadChanged());
    // The reload merges the two entries from disk with the one still pending, in sorted order.
    EXPECT_EQ(Names(*open), (QStringList { "First", "Mine", "Second" }));
    EXPECT_EQ(open->Pending().size(), 1);
    // The reload has taken note of the new file time, so the same change is not reported twice.
    EXPECT_FALSE(ArtLibraries::reloadChanged());
}

TEST_F(ArtLibraryTest, AHandWrittenTwoEntryFileKeepsItsLayoutThroughASave)
{
    // Two graphics: thumbnails of 100 and 200 bytes, shape blocks of 300 and
    // 400, each thumbnail followed by its shapes, the directory behind them.
    const struct
    {
        const char* name;
        qint32 thumbnailOffset, thumbnailSize, dataOffset, dataSize;
        // Thumbnails are filled with this byte and shape blocks with the next one, so "Item 2"
        // holds a's and then b's, and "Item 10" b's and then c's.
        char fill;
    } rows[] = {
        { "Item 2", 8, 100, 108, 300, 'a' },
        { "Item 10", 408, 200, 608, 400, 'b' },
    };
    QByteArray file;
    {
        QDataStream out(&file, QIODevice::WriteOnly);
        // The blocks end at 608 + 400 = 1008, which is where the directory starts; the second
        // number is the entry count.
        out << qint32(1008) << qint32(2);
        for (const auto& row : rows) {
            out.writeRawData(QByteArray(row.thumbnailSize, row.fill).constData(), row.thumbnailSize);
            out.writeRawData(QByteArray(row.dataSize, char(row.fill + 1)).constData(), row.dataSize);
        }
        for (const auto& row : rows) {
            QString name = QString::fromLatin1(row.name);
            // Pads the name with zero characters to the full fixed width, so each record has the
            // same size.
            name.resize(ArtLibrary::MaxNameLength, QChar(0));
            for (const QChar c : name)
                out << quint16(c.unicode());
            // The two doubles at the end are width and height. They must be written as doubles to
            // fill 8 bytes each.
            out << row.thumbnailOffset << row.thumbnailSize << row.dataOffset << row.dataSize << 10.0 << 20.0;
        }
    }
    ASSERT_EQ(file.size(), 1008 + 2 * 136);
    QFile written(PathOf("Hand.kxart"));
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write(file);
    written.close();

    ArtLibrary library;
    ASSERT_TRUE(library.Load(PathOf("Hand.kxart")));
    EXPECT_EQ(Names(library), (QStringList { "Item 2", "Item 10" })) << "numbers sort by value";
    EXPECT_EQ(library.FindEntry(QStringLiteral("item 2")), 0) << "letters without case";
    // A rename forces a save that rewrites the file from the directory.
    ASSERT_TRUE(library.RenameEntry(0, QStringLiteral("ITEM 2")));
    ASSERT_TRUE(library.Save());
    const QByteArray saved = FileBytes(PathOf("Hand.kxart"));
    // The new name has the same fixed width in its record and no block changed size, so the
    // directory must start where it did.
    EXPECT_EQ(Int32At(saved, 0), 1008);
    EXPECT_EQ(Int32At(saved, 4), 2);
    // The rows can be compared by index because "ITEM 2" still sorts before "Item 10" after the
    // rename.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ArtLibraryEntry& e = library.Entries()[i];
        EXPECT_EQ(e.thumbnailOffset, rows[i].thumbnailOffset);
        EXPECT_EQ(e.dataOffset, rows[i].dataOffset);
        QByteArray data;
        ASSERT_TRUE(library.ReadData(i, data, false));
        EXPECT_EQ(data, QByteArray(rows[i].dataSize, char(rows[i].fill + 1)));
    }
    EXPECT_EQ(saved.size(), 1008 + 2 * 136);
}
