// The PCB file set: which files it takes, how a job file and the files'
// own attributes decide each file's role, the display order, and the layer
// each role is remembered on.
#include "formats/pcb/PcbFileSet.h"
#include "app/Preferences.h"
#include "formats/pcb/GerberLayers.h"
#include "shapes/LayerPalette.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives each test an empty temporary folder, helpers that write board and job files into it, and
// preferences of its own. The preferences take part only where a test hands them to a PcbFileSet.
// GoogleTest builds a new fixture for each test, so neither files nor remembered layers carry
// over.
class PcbSetTest : public ::testing::Test
{
protected:
    // The default content is a comment and the end code, with no attributes, so such a file gets
    // its role from its name. The path comes back cleaned, which lets tests compare it directly
    // with the path of an entry.
    QString Write(const QString& name, const QByteArray& content = "G04 test*\nM02*\n")
    {
        const QString path = dir.filePath(name);
        // Names such as "job/listed.drl" need their folder made first, as opening a file for
        // writing does not create it.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // ASSERT cannot be used in a function that returns a value. The file is closed when f goes
        // out of scope, so its content is on disk before the caller uses the path.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return QDir::cleanPath(path);
    }
    // A job file listing (path, function, polarity) triples.
    QString Job(const QString& name, const QList<QStringList>& files, QJsonObject extra = {})
    {
        QJsonArray list;
        for (const QStringList& f : files) {
            // value() gives an empty string past the end of the list, so a test may leave out the
            // polarity, or the function too, and the key is then missing from the job file.
            QJsonObject item { { "Path", f.value(0) } };
            if (!f.value(1).isEmpty()) item.insert("FileFunction", f.value(1));
            if (!f.value(2).isEmpty()) item.insert("FilePolarity", f.value(2));
            list.append(item);
        }
        QJsonObject root = extra;
        // An empty list leaves the key out altogether instead of writing an empty array; one test
        // depends on that.
        if (!files.isEmpty()) root.insert("FilesAttributes", list);
        return Write(name, QJsonDocument(root).toJson());
    }
    // Compares the bare file name and returns the first match, or null. The pointer leads into
    // set.entries, so it must not be kept across a call that changes the list.
    const GerberFileEntry* Find(const PcbFileSet& set, const QString& fileName)
    {
        for (const GerberFileEntry& e : set.entries)
            if (QFileInfo(e.path).fileName() == fileName) return &e;
        return nullptr;
    }
    static GerberFileEntry Entry(int role, int side, int number = 0, bool drill = false)
    {
        GerberFileEntry e;
        e.role = role;
        e.side = side;
        e.layerNumber = number;
        e.isDrill = drill;
        // A suffix that names no known kind, so the role comes only from the arguments; it shows
        // again in the key "Unknown.xyz".
        e.path = QStringLiteral("/board/file.xyz");
        return e;
    }

    QTemporaryDir dir;
    Preferences preferences;
};

} // namespace

TEST_F(PcbSetTest, AcceptsGerberDrillAndJobFiles)
{
    const struct
    {
        const char* path;
        bool accepted;
    } files[] = { { "a.GTL", true }, { "b.gbr", true }, { "c.drl", true }, { "d.XLN", true },
        { "e.gbrjob", true }, { "f.g3", true }, { "g.svg", false }, { "h", false }, { "i.png", false } };
    // Upper and lower case suffixes count alike, and a name without a suffix is refused.
    for (const auto& f : files)
        EXPECT_EQ(PcbFileSet::acceptsFile(QString::fromLatin1(f.path)), f.accepted) << f.path;
    const QString patterns = PcbFileSet::fileFilterPatterns();
    EXPECT_TRUE(patterns.startsWith("*.gbr *.grb "));
    EXPECT_TRUE(patterns.endsWith("*.drl *.xln *.exc *.xnc *.gbrjob"));

    // A set needs at least one PCB file. An unknown suffix such as .xyz may go with it, but a
    // picture or drawing that belongs to another importer turns the whole set down. The names
    // alone decide, as none of these files exist.
    const struct
    {
        QStringList paths;
        bool pcb;
    } sets[] = {
        { { "top.gtl", "art.png" }, false },
        { { "top.gtl", "notes.xyz" }, true },
        { { "top.gtl", "art.svg" }, false },
        { { "board.gbrjob" }, true },
        { { "notes.xyz" }, false },
        { {}, false },
    };
    for (const auto& s : sets)
        EXPECT_EQ(PcbFileSet::isPcbFileSet(s.paths), s.pcb) << s.paths.join(',').toStdString();
}

TEST_F(PcbSetTest, RoleKeysTextsAndOrder)
{
    const struct
    {
        GerberFileEntry entry;
        const char* key;
        const char* text;
        int sort;
    } cases[] = {
        { Entry(LayerCopper, SideTop), "Copper.Top", "Copper, Top", 0 },
        { Entry(LayerCopper, SideInner, 0), "Copper.Inr1", "Copper, Inner 1", 1 },
        { Entry(LayerCopper, SideInner, 2), "Copper.Inr2", "Copper, Inner 2", 3 },
        { Entry(LayerCopper, SideInner, 7), "Copper.Inr7", "Copper, Inner 7", 8 },
        { Entry(LayerCopper, SideInner, 9), "Copper.Inr9", "Copper, Inner 9", 8 },
        { Entry(LayerCopper, SideBottom), "Copper.Bot", "Copper, Bottom", 9 },
        { Entry(LayerCopper, SideUnknown), "Copper", "Copper", 0 },
        { Entry(LayerLegend, SideTop), "Legend.Top", "Silkscreen, Top", 10 },
        { Entry(LayerLegend, SideBottom), "Legend.Bot", "Silkscreen, Bottom", 19 },
        { Entry(LayerSoldermask, SideTop), "Soldermask.Top", "Solder Mask, Top", 20 },
        { Entry(LayerPaste, SideBottom), "Paste.Bot", "Solder Paste, Bottom", 39 },
        { Entry(LayerProfile, SideTop), "Profile", "Board Outline", 40 },
        { Entry(0, 0, 0, true), "Drill", "Drill", 50 },
        { Entry(LayerFab, SideBottom), "Fab.Bot", "Fab Drawing, Bottom", 69 },
        { Entry(LayerUnknown, SideTop), "Unknown.xyz", "Unknown", 70 },
    };
    // Each kind has a block of ten sort keys: top at 0, inner layers from 1, bottom at 9. Inner
    // layer 2 gets 3 and layer 7 gets 8; layer 9 is held at 8 too, so that it stays ahead of the
    // bottom. Outline and drill ignore the side, and an unknown file has its suffix in the key,
    // which keeps different unknown kinds apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(PcbFileSet::roleKey(c.entry), QString::fromLatin1(c.key));
        EXPECT_EQ(PcbFileSet::roleText(c.entry), QString::fromLatin1(c.text));
        EXPECT_EQ(PcbFileSet::sortKey(c.entry), c.sort);
    }
    GerberFileEntry alongside = Entry(0, 0, 0, true);
    alongside.foundAlongside = true;
    EXPECT_EQ(PcbFileSet::roleText(alongside), "Drill (found alongside)");
}

TEST_F(PcbSetTest, ListsInDisplayOrderKeepingTheOrderOfEqualKeys)
{
    PcbFileSet set;
    // The drill file goes in first and must come out last. "board-F_Cu.gbr" and "second.gtl" are
    // both top copper with equal keys, so they keep the order given, and "notes.txt" is not taken.
    set.addFiles({ Write("b.drl"), Write("board-B_Cu.gbr"), Write("x.gto"), Write("board-In1_Cu.gbr"),
        Write("board-F_Cu.gbr"), Write("second.gtl"), Write("edge.gko"), Write("notes.txt") });
    QStringList order;
    for (const GerberFileEntry& e : set.entries)
        order << QFileInfo(e.path).fileName();
    EXPECT_EQ(order,
        (QStringList { "board-F_Cu.gbr", "second.gtl", "board-In1_Cu.gbr", "board-B_Cu.gbr", "x.gto",
            "edge.gko", "b.drl" }));
}

TEST_F(PcbSetTest, AFileIsListedOnceWithItsFirstDetection)
{
    const QString top = Write("top.gtl");
    // Directly first: the job file's function and polarity do not apply.
    {
        PcbFileSet set;
        // The job file calls the same file bottom and negative, but the entry already exists, so
        // the top side read from the name stays.
        set.addFiles({ top, Job("a.gbrjob", { { "top.gtl", "Copper,L2,Bot", "Negative" } }) });
        ASSERT_EQ(set.entries.size(), 1);
        EXPECT_EQ(set.entries[0].role, int(LayerCopper));
        EXPECT_EQ(set.entries[0].side, int(SideTop));
        EXPECT_FALSE(set.entries[0].negativePolarity);
    }
    // Through the job file first: its function wins over the name.
    {
        PcbFileSet set;
        // Three spellings of one path must end as one entry. The folder "sub" is never created, so
        // the path has to be tidied as text, without looking it up on disk.
        set.addFiles({ Job("b.gbrjob", { { "./top.gtl", "Copper,L2,Bot", "Negative" } }), top,
            dir.filePath("sub/../top.gtl") });
        ASSERT_EQ(set.entries.size(), 1);
        EXPECT_EQ(set.entries[0].side, int(SideBottom));
        EXPECT_TRUE(set.entries[0].negativePolarity);
        EXPECT_EQ(set.entries[0].path, top);
    }
}

TEST_F(PcbSetTest, JobFilesStayInTheirFolder)
{
    // The file really exists, so when it is absent from the set the reason is the folder rule and
    // not a missing file.
    Write("outside.gtl");
    Write("job/inner/mask.gts");
    const QString job = Job("job/board.gbrjob",
        { { "../outside.gtl", "Copper,L1,Top" }, { "inner/mask.gts", "Soldermask,Top" },
            { dir.filePath("outside.gtl"), "Copper,L1,Top" }, { "", "Copper,L1,Top" },
            { "missing.gbl", "Copper,L2,Bot" } });
    PcbFileSet set;
    set.addFiles({ job });
    // Of the five items, the one climbing out with "..", the absolute path to the parent folder
    // and the empty path are dropped. The subfolder is allowed, and a file that is listed but not
    // on disk stays as an entry with exists false.
    ASSERT_EQ(set.entries.size(), 2);
    const GerberFileEntry* mask = Find(set, "mask.gts");
    ASSERT_TRUE(mask);
    EXPECT_TRUE(mask->exists);
    EXPECT_EQ(mask->role, int(LayerSoldermask));
    const GerberFileEntry* missing = Find(set, "missing.gbl");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->exists);
    EXPECT_EQ(set.missingCount(), 1);
    EXPECT_FALSE(Find(set, "outside.gtl"));
}

TEST_F(PcbSetTest, DrillFilesBesideAJobFileAreFound)
{
    Write("job/listed.drl");
    Write("job/npth.xln");
    Write("job/other.txt");
    const QString job = Job("job/board.gbrjob", { { "listed.drl", "Plated,1,2,PTH", "Positive" } });
    PcbFileSet set;
    set.addFiles({ job });
    // The listed drill is not added a second time for lying beside the job file, nor marked as
    // found alongside; "other.txt" is not picked up.
    ASSERT_EQ(set.entries.size(), 2);
    EXPECT_EQ(PcbFileSet::roleText(*Find(set, "listed.drl")), "Drill");
    EXPECT_EQ(PcbFileSet::roleText(*Find(set, "npth.xln")), "Drill (found alongside)");
    EXPECT_TRUE(Find(set, "listed.drl")->isDrill);
    // A drill is known by isDrill alone; its role stays 0.
    EXPECT_EQ(Find(set, "listed.drl")->role, 0);

    // Without "FilesAttributes" the size and the drills beside it still count.
    Write("bare/holes.drl");
    PcbFileSet bare;
    bare.addFiles({ Job("bare/b.gbrjob", {},
        QJsonObject {
            { "GeneralSpecs", QJsonObject { { "Size", QJsonObject { { "X", 120.5 }, { "Y", 80 } } } } } }) });
    EXPECT_FLOAT_EQ(bare.boardWidth, 120.5f);
    EXPECT_FLOAT_EQ(bare.boardHeight, 80.0f);
    ASSERT_EQ(bare.entries.size(), 1);
    EXPECT_TRUE(bare.entries[0].foundAlongside);

    // A job file that does not read adds nothing and keeps the size.
    bare.addFiles({ Write("bare/broken.gbrjob", "{ not json"), dir.filePath("none.gbrjob") });
    // Neither the unreadable job file nor the nonexistent one may reset what the first one set,
    // and the drill beside them is already listed.
    EXPECT_EQ(bare.entries.size(), 1);
    EXPECT_FLOAT_EQ(bare.boardWidth, 120.5f);
}

TEST_F(PcbSetTest, AFilesOwnAttributeBeatsItsName)
{
    const QString path = Write("board-F_Cu.gbr", "%TF.FileFunction,Legend,Bot*%\nM02*\n");
    // The name says top copper, while the attribute inside the file says bottom legend and wins.
    const GerberFileEntry e = GerberFileEntry::fromPath(path);
    EXPECT_EQ(e.role, int(LayerLegend));
    EXPECT_EQ(e.side, int(SideBottom));
    // A missing file is known by its name alone.
    const GerberFileEntry missing = GerberFileEntry::fromPath(dir.filePath("gone-B_Mask.gbr"));
    EXPECT_FALSE(missing.exists);
    EXPECT_EQ(missing.role, int(LayerSoldermask));
    EXPECT_EQ(missing.side, int(SideBottom));
}

TEST_F(PcbSetTest, RemembersTheLayerOfEachRole)
{
    // The expected defaults are asked for instead of written out, so the cases below hold whatever
    // layer the palette gives.
    const int copperDefault = PcbFileSet::defaultLayer(Entry(LayerCopper, SideTop));
    const int drillDefault = PcbFileSet::defaultLayer(Entry(0, 0, 0, true));
    EXPECT_EQ(drillDefault, std::max(0, FindPaletteIndex(QColor(255, 128, 0), false)));
    // Layers are remembered as text. Only whole numbers from 0 to 29 are taken; "30", "-1" and
    // "abc" fall back on the default for the role.
    const struct
    {
        const char* remembered;
        int layer;
    } values[] = { { "31", copperDefault }, { "abc", copperDefault }, { "-1", copperDefault }, { "0", 0 },
        { "29", 29 }, { "30", copperDefault } };
    const QString top = Write("top.gtl");
    for (const auto& v : values) {
        SCOPED_TRACE(v.remembered);
        preferences.GerberLayerMap = QJsonObject { { "Copper.Top", v.remembered } };
        PcbFileSet set(&preferences);
        set.addFiles({ top });
        ASSERT_EQ(set.entries.size(), 1);
        EXPECT_EQ(set.entries[0].layer, v.layer);
    }

    // After saving, a second board opens with the layers of the first; a
    // later entry of the same role decides, and missing files are not kept.
    preferences.GerberLayerMap = QJsonObject { { "Fab.Top", "7" } };
    PcbFileSet first(&preferences);
    first.addFiles({ top, Write("two.gtl"), Write("x.drl"), dir.filePath("gone.gbl") });
    // Sorting puts the two top copper files at 0 and 1, in the order they were added. They share
    // the key "Copper.Top", so the 5 of the second replaces the 4 of the first when saved.
    first.entries[0].layer = 4;
    first.entries[1].layer = 5;
    for (GerberFileEntry& e : first.entries)
        if (e.isDrill) e.layer = 12;
    for (GerberFileEntry& e : first.entries)
        if (!e.exists) e.layer = 21;
    first.saveChoices(false, true);
    // Saving merges into the map: "Fab.Top" stays although this board has no such file. The
    // missing "gone.gbl" was put on 21 and leaves no key.
    EXPECT_EQ(preferences.GerberLayerMap,
        (QJsonObject { { "Copper.Top", "5" }, { "Drill", "12" }, { "Fab.Top", "7" } }));
    EXPECT_FALSE(preferences.GerberInvertCopper);
    EXPECT_TRUE(preferences.GerberFillLayers);
    PcbFileSet second(&preferences);
    // Other names in another folder, but the same roles, and the role is what the layers are
    // stored under.
    second.addFiles({ Write("next/board.gtl"), Write("next/holes.drl") });
    EXPECT_EQ(second.entries[0].layer, 5);
    EXPECT_EQ(second.entries[1].layer, 12);
    // Without preferences nothing is remembered or saved.
    PcbFileSet none;
    none.addFiles({ top });
    EXPECT_EQ(none.entries[0].layer, copperDefault);
    // With no preferences to write to, the call just has to return.
    none.saveChoices(true, true);
}

TEST_F(PcbSetTest, CopperGetsTheOutlineOnlyWhenInverting)
{
    PcbFileSet set;
    set.addFiles({ Write("a.gtl"), Write("a.gbl"), Write("a.gto"), Write("a.drl"), dir.filePath("gone.g2") });
    EXPECT_FALSE(set.hasOutline());
    // Asking for inversion is not enough: while the set has no outline there is nothing to copy,
    // so no file is marked.
    for (const GerberFileEntry& e : set.filesToImport(true))
        EXPECT_FALSE(e.copyOutline);
    set.addFiles({ Write("a.gko") });
    EXPECT_TRUE(set.hasOutline());
    const QList<GerberFileEntry> files = set.filesToImport(true);
    ASSERT_EQ(files.size(), 5) << "the missing file is not imported";
    QStringList copied;
    for (const GerberFileEntry& e : files)
        if (e.copyOutline) copied << QFileInfo(e.path).fileName();
    // Only the copper files get the outline; silkscreen, drill and the outline file itself do not.
    EXPECT_EQ(copied, (QStringList { "a.gtl", "a.gbl" }));
    for (const GerberFileEntry& e : set.filesToImport(false))
        EXPECT_FALSE(e.copyOutline);

    // Removing entries frees their files to be added again.
    set.removeEntries({ 0, 1, 1, 99 });
    EXPECT_EQ(set.entries.size(), 4);
    // The top copper file was entry 0. It can be listed again only if removal also forgets its
    // path; otherwise the count would stay at 4.
    set.addFiles({ dir.filePath("a.gtl") });
    EXPECT_EQ(set.entries.size(), 5);
}
