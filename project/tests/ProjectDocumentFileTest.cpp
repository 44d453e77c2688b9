/*
 * Tests whole project documents: saving, loading, saving again and comparing the bytes, which
 * catches lost or drifting data without spelling out the format. Small builder functions fill a
 * project, and the save and load helpers pass it through memory. Other tests feed in handwritten,
 * cut or altered XML and look at the fallback values, the error text and the global list of
 * warnings. That list and the layers' use counts outlive a single project, so they are reset where
 * a check depends on them.
 */
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/XmlValues.h"
#include "project/tests/ProjectTestSupport.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/ShapeRefCounts.h"
#include "shapes/tests/ShapeTestSupport.h"

#include <QBuffer>
#include <QXmlStreamReader>

#include <functional>

namespace {

// A device that accepts only so many bytes, then fails every write.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(qint64 limit)
        : limit(limit)
    {
        // Opens itself, so a test can hand it to the save at once.
        open(QIODevice::WriteOnly);
    }
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 n) override
    {
        // Refused writes are counted too, which lets a test see how long a writer carries on after
        // the first failure.
        ++calls;
        // A block that would pass the limit is refused whole, so `written` stays at the sum of the
        // accepted blocks and can't exceed the limit.
        if (written + n > limit) return -1;
        written += n;
        return n;
    }
    qint64 limit;
    qint64 written = 0;
    int calls = 0;
};

class DocumentFileTest : public RegistryFixture
{
protected:
    // Several tests check the exact number of warnings, so each starts with an empty list.
    void SetUp() override
    {
        RegistryFixture::SetUp();
        ProjectLoadWarnings.clear();
    }
    void TearDown() override { RegistryFixture::TearDown(); }
    // Moves every shape to the layer, keeping the use counts right.
    static void PutAllOnLayer(Project& p, int index)
    {
        // The counts are taken off while the shapes are still on their old layers and put back
        // after the move. If the layer changed first, the old layer would keep uses that no longer
        // exist and the new one would lose some it never had.
        for (ProjectPage* page : std::as_const(p.pages))
            for (MinNode* n = page->shapes.head; n; n = n->next)
                ChangeShapeRefCounts(static_cast<Shape*>(n), -1);
        QList<Shape*> all;
        p.ListAllPageShapes(all, true);
        for (Shape* s : std::as_const(all))
            s->SetLayer(theApp.layers.at(index));
        for (ProjectPage* page : std::as_const(p.pages))
            for (MinNode* n = page->shapes.head; n; n = n->next)
                ChangeShapeRefCounts(static_cast<Shape*>(n), 1);
    }
    ScopedLayerTable layers;
};

void onePath(Project& p)
{
    p.AddShape(MakeSquare(0, 0, 10), true);
}

// Two equal squares exercise the shared lists, and the curve inside the group brings numbers that
// don't shorten neatly, such as 0.333333 and 1e-6. The notes hold characters that XML must escape.
void sharedPathsAndGroup(Project& p)
{
    p.shareGeometry = true;
    p.AddShape(MakeSquare(0, 0, 10), true);
    p.AddShape(MakeSquare(0, 0, 10), true);
    auto* g = new GroupShape;
    PathShape* curve = MakePolyline({ { 0, 0 }, { 3, 0.333333f } }, false);
    AddCurve(*curve, { 3, 0.333333f }, { 4, 1 }, { 5, 2 }, { 6, 1e-6f });
    g->AddChild(curve, false);
    g->AddChild(MakeSquare(20, 20, 1.5f), false);
    p.AddShape(g, true);
    p.notes = "a <note> & \"quotes\"";
    p.showNotesOnLoad = 1;
}

// Three kinds of page: the first has its own setup and a name, the second has no setup of its own,
// and the third has a setup that differs in width and a name that is empty.
void pagesWithSetups(Project& p)
{
    PageSetup own;
    own.width = 300;
    own.height = 200.5f;
    own.thickness = 18;
    own.device = "Router";
    p.SetPageSetupAt(0, own);
    p.SetPageName(0, "Top");
    p.AddShape(MakeSquare(0, 0, 1), true);
    const int second = p.AppendPage();
    p.InsertShapeOnPage(MakeSquare(5, 5, 2), true, second, false, nullptr);
    const int third = p.AppendPage();
    own.width = 12;
    p.SetPageSetupAt(third, own);
    p.SetPageName(third, "");
    // Page indices start at 0, so this is the third page, not the second.
    p.currentPage = 2;
    p.materialHeight = 2.5f;
}

TEST_F(DocumentFileTest, SaveLoadSaveGivesIdenticalBytes)
{
    struct Fixture
    {
        const char* name;
        std::function<void(Project&)> build;
    };
    const Fixture fixtures[] = {
        { "empty", [](Project&) {} },
        { "one path", onePath },
        { "shared paths and a group", sharedPathsAndGroup },
        { "pages with their own setups", pagesWithSetups },
    };
    for (const Fixture& f : fixtures) {
        // The layers outlive the projects of this loop, so uses counted for one document would
        // carry over into the next.
        for (Layer& layer : layers)
            layer.useCount = 0;
        Project original;
        original.baseSetup.device = "Router";
        f.build(original);
        // Shapes of a real project always sit on a layer.
        PutAllOnLayer(original, 2);
        const QByteArray first = SaveProjectBytes(original);
        Project loaded;
        // Set by hand to match, so that both saves write their geometry in the same form.
        loaded.shareGeometry = original.shareGeometry;
        ASSERT_TRUE(LoadProjectBytes(loaded, first)) << f.name;
        EXPECT_TRUE(ProjectLoadWarnings.isEmpty()) << f.name << ProjectLoadWarnings.join('\n').toStdString();
        // Compared directly because equal bytes alone would not show a value that is lost in both
        // saves.
        EXPECT_EQ(loaded.PageCount(), original.PageCount()) << f.name;
        EXPECT_EQ(loaded.currentPage, original.currentPage) << f.name;
        const QByteArray second = SaveProjectBytes(loaded);
        EXPECT_EQ(second.toStdString(), first.toStdString()) << f.name;
    }
}

TEST_F(DocumentFileTest, ARootNamingNoDeviceSavesTheSameBytesEverySave)
{
    // No device at all, empty names, and a device without a base device.
    const char* roots[] = {
        "<QuenmarkProject FormatVersion=\"1\"/>",
        "<QuenmarkProject FormatVersion=\"1\" DeviceName=\"\" WpBaseDevice=\"\"/>",
        "<QuenmarkProject FormatVersion=\"1\" DeviceName=\"Laser\"/>",
    };
    for (const char* root : roots) {
        Project p;
        ASSERT_TRUE(LoadProjectBytes(p, root)) << root;
        QByteArray saves[3];
        saves[0] = SaveProjectBytes(p);
        // Each save comes from a project loaded from the one before. Comparing the third with the
        // first catches a default that settles only after a second pass.
        for (int i = 1; i < 3; ++i) {
            Project again;
            ASSERT_TRUE(LoadProjectBytes(again, saves[i - 1])) << root;
            saves[i] = SaveProjectBytes(again);
        }
        EXPECT_EQ(saves[1].toStdString(), saves[0].toStdString()) << root;
        EXPECT_EQ(saves[2].toStdString(), saves[0].toStdString()) << root;
        // Saving the same project again in the session writes the same too.
        EXPECT_EQ(SaveProjectBytes(p).toStdString(), saves[0].toStdString()) << root;
    }
    // A base device of its own is kept beside another current device.
    Project own;
    ASSERT_TRUE(LoadProjectBytes(own, "<QuenmarkProject DeviceName=\"Laser\" WpBaseDevice=\"Mill\"/>"));
    const QByteArray saved = SaveProjectBytes(own);
    // The save names Router in place of the Laser that was read, while the base device Mill comes
    // through unchanged.
    EXPECT_TRUE(saved.contains("DeviceName=\"Router\" WpBaseDevice=\"Mill\"")) << saved.constData();
}

// The nesting of a tree of groups, written as brackets: "(()[])" is a group
// holding an empty group and a plain shape.
QString Nesting(Shape* s)
{
    // Any shape that isn't a group counts as plain, whatever its kind.
    if (s->GetType() != ShapeType::Group) return QStringLiteral("[]");
    QString out = QStringLiteral("(");
    for (MinNode* n = static_cast<GroupShape*>(s)->Children.head; n; n = n->next)
        out += Nesting(static_cast<Shape*>(n));
    return out + u')';
}

// Covers the top-level shapes of the first page, one string for each.
QStringList PageNesting(const Project& p)
{
    QStringList out;
    for (MinNode* n = p.Page(0)->shapes.head; n; n = n->next)
        out << Nesting(static_cast<Shape*>(n));
    return out;
}

TEST_F(DocumentFileTest, EmptyGroupsStayAsTheyAreThroughSuccessiveSaves)
{
    // Nested calls build the tree from the inside out, and the finished group takes over its
    // members.
    const auto group = [](std::initializer_list<Shape*> members) {
        auto* g = new GroupShape;
        for (Shape* m : members)
            g->AddChild(m, false);
        g->SetLayer(theApp.layers.at(2));
        return g;
    };
    Project original;
    original.baseSetup.device = "Router";
    original.AddShape(group({}), true);
    original.AddShape(group({ group({ group({}) }) }), true);
    original.AddShape(group({ MakeSquare(0, 0, 1), group({}) }), true);
    PutAllOnLayer(original, 2);
    // The order follows the three shapes added above. The middle one is a group in a group in a
    // group, with nothing inside the innermost.
    const QStringList nesting { "()", "((()))", "([]())" };
    ASSERT_EQ(PageNesting(original), nesting);

    QByteArray saved = SaveProjectBytes(original);
    // Every round loads what the round before saved. A reader that dropped one empty level per
    // load would show up as "((()))" shrinking.
    for (int round = 1; round <= 3; ++round) {
        Project loaded;
        ASSERT_TRUE(LoadProjectBytes(loaded, saved)) << round;
        EXPECT_TRUE(ProjectLoadWarnings.isEmpty()) << ProjectLoadWarnings.join('\n').toStdString();
        EXPECT_EQ(PageNesting(loaded), nesting) << round;
        const QByteArray again = SaveProjectBytes(loaded);
        EXPECT_EQ(again.toStdString(), saved.toStdString()) << round;
        saved = again;
    }
}

TEST_F(DocumentFileTest, NotesKeepTheirLinesAndTheShowFlagReadsOnlyNumbers)
{
    Project original;
    original.baseSetup.device = "Router";
    // The notes are stored in an attribute, where an XML reader turns raw line breaks and tabs
    // into spaces. They come back intact only if they are written as character references. The
    // double space and the trailing one must not be trimmed either.
    const QString notes = QStringLiteral("Use the 6 mm bit.\n\n\tClamp  the corners.\r\nlast line ");
    original.SetNotes(notes);
    original.SetShowNotesOnLoad(1);
    const QByteArray saved = SaveProjectBytes(original);
    Project loaded;
    ASSERT_TRUE(LoadProjectBytes(loaded, saved));
    EXPECT_EQ(loaded.notes, notes);
    EXPECT_EQ(loaded.showNotesOnLoad, 1);

    // A whole number is kept as it stands, so 2 stays 2. Words, an empty value and a fraction read
    // as 0.
    const struct
    {
        const char* attribute;
        int read;
    } cases[] = { { "1", 1 }, { "0", 0 }, { "2", 2 }, { "yes", 0 }, { "", 0 }, { "1.5", 0 } };
    for (const auto& c : cases) {
        QByteArray bytes = saved;
        // Depends on the exact text of the saved attribute. If it weren't found, the flag would
        // stay 1 and the rows that expect another value would fail.
        bytes.replace("ShowOnLoad=\"1\"", QByteArray("ShowOnLoad=\"") + c.attribute + "\"");
        Project p;
        ASSERT_TRUE(LoadProjectBytes(p, bytes)) << c.attribute;
        EXPECT_EQ(p.showNotesOnLoad, c.read) << c.attribute;
    }
}

TEST_F(DocumentFileTest, LoadedPagesKeepTheirSetupsAndInheritance)
{
    Project original;
    pagesWithSetups(original);
    Project loaded;
    ASSERT_TRUE(LoadProjectBytes(loaded, SaveProjectBytes(original)));
    EXPECT_EQ(loaded.PageStoredName(0), "Top");
    EXPECT_EQ(loaded.PageStoredName(2), "");
    EXPECT_TRUE(loaded.PageHasOwnSetup(0));
    // The second page has no setup of its own, so the height of 200.5 read below is one it
    // inherits. The third page's width of 12 is its own.
    EXPECT_FALSE(loaded.PageHasOwnSetup(1));
    EXPECT_EQ(loaded.GetPageSetup(1).height, 200.5f);
    EXPECT_EQ(loaded.GetPageSetup(2).width, 12);
    EXPECT_EQ(loaded.Page(1)->shapes.count, 1);
    EXPECT_EQ(loaded.materialHeight, 2.5f);
    EXPECT_EQ(loaded.deviceName, "Router");
}

TEST_F(DocumentFileTest, RootAndCurrentPageRules)
{
    struct Case
    {
        const char* root;
        int currentPage;
        const char* appVersion;
    };
    // There are two pages, so 7 is brought down to the last index, 1, and -3 up to 0. Text and a
    // number too large for an int both give 0. A root without AppVersion leaves the project's
    // default version.
    const Case cases[] = {
        { "CurrentPage=\"7\"", 1, "0.8.06" },
        { "CurrentPage=\"-3\" AppVersion=\"1.2.3\"", 0, "1.2.3" },
        { "CurrentPage=\"x\"", 0, "0.8.06" },
        { "CurrentPage=\"99999999999\"", 0, "0.8.06" },
    };
    for (const Case& c : cases) {
        // The page element adds a second page to the one a project has from the start.
        const QByteArray xml = QByteArray("<QuenmarkProject FormatVersion=\"1\" ") + c.root
            + "><Shape Type=\"Group\" SubType=\"Page\" Name=\"B\" WpW=\"5\"/></QuenmarkProject>";
        Project p;
        ASSERT_TRUE(LoadProjectBytes(p, xml));
        EXPECT_EQ(p.PageCount(), 2);
        EXPECT_EQ(p.currentPage, c.currentPage) << c.root;
        EXPECT_EQ(p.appVersion, QString(c.appVersion)) << c.root;
        EXPECT_FALSE(p.PageHasOwnSetup(1)); // WpW without WpH
    }
    Project other;
    EXPECT_FALSE(LoadProjectBytes(other, "<QuenmarkShapes/>"));
    // A shape list is refused saying what it is, and what to do with it.
    EXPECT_EQ(other.LoadError(), "The file is a shape list, not a project: import it into a project instead");
    // A refused load must leave the project with its single page.
    EXPECT_EQ(other.PageCount(), 1);
    EXPECT_FALSE(LoadProjectBytes(other, "<KestrixShapes FormatVersion=\"1\"/>"));
    EXPECT_FALSE(other.LoadError().isEmpty());
    // An empty file is a document cut short, no empty project.
    EXPECT_FALSE(LoadProjectBytes(other, ""));
    EXPECT_EQ(
        other.LoadError(), "The project file is damaged at line 1, column 1: Premature end of document.");
    EXPECT_EQ(other.PageCount(), 1);
    ProjectLoadWarnings.clear();

    Project bad;
    // One bad number is no reason to refuse the document: the load succeeds and leaves a warning.
    ASSERT_TRUE(LoadProjectBytes(bad, "<QuenmarkProject MaterialHeight=\"abc\"/>"));
    ASSERT_EQ(ProjectLoadWarnings.size(), 1);
    EXPECT_EQ(ProjectLoadWarnings[0], "Project MaterialHeight is non-numeric");
}

TEST_F(DocumentFileTest, MalformedXmlIsRefusedWithItsPlaceAndReportedOnce)
{
    Project original;
    pagesWithSetups(original);
    const QByteArray full = SaveProjectBytes(original);
    // The 10 characters are "<Shape Typ", so the document breaks off in the middle of an attribute
    // name. Everything in front of that tag is complete and well formed.
    const int cut = int(full.indexOf("<Shape Type=\"Group\" SubType=\"Page\"")) + 10;
    Project p;
    ASSERT_FALSE(LoadProjectBytes(p, full.left(cut) + "\"<<"));
    // Nothing before the fault was taken either: the first page's shape stays out.
    EXPECT_EQ(p.Page(0)->shapes.count, 0);
    ASSERT_EQ(ProjectLoadWarnings.size(), 1) << ProjectLoadWarnings.join('|').toStdString();
    EXPECT_EQ(ProjectLoadWarnings[0], p.LoadError());
    // The expected line is one more than the number of line breaks before the cut.
    EXPECT_TRUE(
        p.LoadError().contains(QStringLiteral("line %1, column ").arg(full.left(cut).count('\n') + 1)))
        << p.LoadError().toStdString();

    // Cut anywhere, or with a byte flipped, the reader never crashes.
    for (int n = 0; n < full.size(); n += 5) {
        Project q;
        LoadProjectBytes(q, full.left(n));
        QByteArray flipped = full;
        // The mask isn't zero, so the byte always changes. Some flips still leave a readable
        // document, which is why the result of the load isn't checked, just that a page remains.
        flipped[n] = char(flipped[n] ^ 0x5A);
        Project r;
        LoadProjectBytes(r, flipped);
        EXPECT_GE(r.PageCount(), 1);
    }
    ProjectLoadWarnings.clear();
}

TEST_F(DocumentFileTest, SaveOnAFailingDeviceStopsAndGivesFalse)
{
    Project p;
    for (int i = 0; i < 200; ++i)
        p.AddShape(MakeSquare(float(i), 0, 1), true);
    // A trial run with room for everything. It measures the bytes and the write calls of a full
    // save, so the limits below follow the format if it changes.
    FailingDevice unlimited(1 << 30);
    ASSERT_TRUE(p.Save(&unlimited, 1, "Router"));
    FailingDevice device(unlimited.written / 3);
    EXPECT_FALSE(p.Save(&device, 1, "Router"));
    EXPECT_LE(device.written, unlimited.written / 3);
    // Writing stopped soon after the failure instead of going through every shape.
    EXPECT_LT(device.calls, unlimited.calls / 2) << device.calls << " of " << unlimited.calls;
}

} // namespace

namespace {

// The tested child comes first, so an unreadable value has to leave the entries after it readable.
// The unknown element must be skipped in the same way, and the notes behind the block show that
// reading goes on from the right place.
QByteArray uiPrefsDocument(const char* cutOrigin)
{
    return QByteArray("<QuenmarkProject><UIPrefs>") + cutOrigin
        + "<AlignH Value=\"2\"/><Optimize_ByLayer Value=\"3\"/><Optimize_OverlapDist Value=\"0.25\"/>"
          "<Unknown Value=\"1\"/><Optimize_InnerToOuter Value=\"1\"/></UIPrefs><Notes "
          "Notes=\"after\"/></QuenmarkProject>";
}

TEST_F(DocumentFileTest, UiPrefsRoundTripAndKeepAnUnreadableJobOrigin)
{
    Preferences prefs;
    theApp.preferences = &prefs;
    // Preferences start at 4, the project at 5 and the file says 6, so each result tells where it
    // came from.
    prefs.SetCutOrigin(4);
    prefs.SetAlignH(1);
    prefs.SetAlignV(1);

    struct Case
    {
        const char* cutOriginChild;
        int projectCutOrigin, prefsCutOrigin;
        bool warns;
    };
    const Case cases[] = {
        { "<CutOrigin Value=\"6\"/>", 6, 6, false },
        { "<CutOrigin Value=\"x\"/>", 5, 4, true }, // unreadable: both keep their values
        { "", 5, 4, false },
    };
    for (const Case& c : cases) {
        ProjectLoadWarnings.clear();
        // Needed in each round, because a readable origin is also written into the preferences:
        // the first row leaves 6 there.
        prefs.SetCutOrigin(4);
        Project p;
        p.uiPrefs.cutOrigin = 5;
        ASSERT_TRUE(LoadProjectBytes(p, uiPrefsDocument(c.cutOriginChild)));
        EXPECT_EQ(p.uiPrefs.cutOrigin, c.projectCutOrigin) << c.cutOriginChild;
        EXPECT_EQ(prefs.GetCutOrigin(), c.prefsCutOrigin) << c.cutOriginChild;
        EXPECT_EQ(!ProjectLoadWarnings.isEmpty(), c.warns) << c.cutOriginChild;
        EXPECT_EQ(p.uiPrefs.alignH, 2);
        EXPECT_EQ(prefs.GetAlignH(), 2);
        EXPECT_EQ(prefs.GetAlignV(), 1); // not in the file: untouched
        EXPECT_EQ(p.uiPrefs.byLayer, 3);
        EXPECT_TRUE(p.uiPrefs.innerToOuter);
        EXPECT_FLOAT_EQ(p.uiPrefs.overlapDist, 0.25f);
        EXPECT_EQ(p.notes, "after");
    }

    Project p;
    p.baseSetup.device = "Router";
    p.uiPrefs.cutOrigin = 7;
    // Differs from what a new project would usually want and is still left out of the file, as the
    // check on the saved bytes shows.
    p.uiPrefs.cutSelected = true;
    p.uiPrefs.overlapDist = 0.125f;
    // This switch decides whether the origin goes into the file. With it off, the last save below
    // holds no CutOrigin at all.
    p.saveJobOriginPrefs = true;
    const QByteArray withOrigin = SaveProjectBytes(p);
    EXPECT_TRUE(withOrigin.contains("<CutOrigin Value=\"7\"/>"));
    EXPECT_FALSE(withOrigin.contains("Optimize_CutSelected"));
    Project back;
    ASSERT_TRUE(LoadProjectBytes(back, withOrigin));
    EXPECT_EQ(back.uiPrefs.cutOrigin, 7);
    EXPECT_FLOAT_EQ(back.uiPrefs.overlapDist, 0.125f);
    // Set again on the loaded project, so that the second save writes the origin as the first did
    // and the bytes can be compared.
    back.saveJobOriginPrefs = true;
    EXPECT_EQ(SaveProjectBytes(back).toStdString(), withOrigin.toStdString());
    p.saveJobOriginPrefs = false;
    EXPECT_FALSE(SaveProjectBytes(p).contains("CutOrigin"));
    // The preferences are a local variable, so the global pointer must not outlive this function.
    theApp.preferences = nullptr;
}

} // namespace
