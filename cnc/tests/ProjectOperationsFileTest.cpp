/*
 * Saves projects with shapes and cutting operations to bytes, loads them into new projects and
 * checks what comes back: shape assignments, link chains, use counts, tab defaults and stock
 * settings. The fixture publishes its CutRegistry through theApp, and a ProjectOperationsBinding,
 * made for a Project before anything is loaded or saved, ties that project to the operations.
 * Operations live in the registry and outlast a project, while loading replaces them. Several
 * tests skip saving and load small hand-written documents instead, to reach odd chains, missing
 * shapes and files from older application versions.
 */
#include "app/UserDeviceDef.h"
#include "cnc/Cut_Drill.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Profile.h"
#include "cnc/Cut_RestPocket.h"
#include "cnc/ProjectOperationsBinding.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/XmlValues.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"

#include <QBuffer>

#include "project/tests/ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The last line primitive joins vertex 3 back to vertex 0 through (i + 1) % 4, which closes the
// outline.
PathShape* square(float x, float y, float side, Layer* layer)
{
    auto* p = new PathShape;
    p->AddVert(Point2 { x, y });
    p->AddVert(Point2 { x + side, y });
    p->AddVert(Point2 { x + side, y + side });
    p->AddVert(Point2 { x, y + side });
    for (int i = 0; i < 4; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % 4);
    p->SetLayer(layer);
    return p;
}

// The members are public because the builder lambdas work through a ProjectOperationsFileTest
// reference, and a derived test may not reach protected members of its base that way.
class ProjectOperationsFileTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        theApp.cutRegistry = &registry;
        ProjectLoadWarnings.clear();
    }
    void TearDown() override
    {
        // The registry is emptied while theApp still points to it, and the pointer is dropped
        // afterwards, before the registry member itself is destroyed.
        registry.Clear();
        theApp.cutRegistry = nullptr;
    }

    // The order of these calls fixes an operation's index, and that index is the number link
    // chains use in the file.
    template<typename Kind> Kind* AddOperation(const QString& name)
    {
        auto* op = new Kind;
        op->name = name;
        registry.AddCut(op);
        return op;
    }
    const QList<CutSetting*>& Ops() const { return registry.Cuts(); }

    CutRegistry registry;
    ScopedLayerTable layers { 1 };
};

// Project builders for the round-trip table. Each leaves the operations in
// the registry the test publishes.
using Builder = std::function<void(ProjectOperationsFileTest&, Project&)>;

// Saves, loads and saves again, then compares the two texts. Anything lost, reordered or
// reformatted on the way shows as a difference, without the test naming every field.
TEST_F(ProjectOperationsFileTest, SaveLoadSaveGivesIdenticalBytes)
{
    struct Fixture
    {
        const char* name;
        Builder build;
    };
    const auto operationsWithShapes = [](ProjectOperationsFileTest& t, Project& p) {
        Layer* layer = &t.layers[1];
        PathShape* a = square(0, 0, 10, layer);
        PathShape* b = square(20, 0, 10, layer);
        auto* group = new GroupShape;
        group->SetLayer(layer);
        PathShape* inner = square(40, 0, 5, layer);
        // One child of the group goes to the pocket and its sibling to no operation, so the file
        // has to name a shape inside a group rather than the group itself.
        group->AddChild(inner, false);
        group->AddChild(square(50, 0, 5, layer), false);
        auto* profile = t.AddOperation<Cut_Profile>("outside");
        profile->tabs.enabled = true;
        auto* pocket = t.AddOperation<Cut_Pocket>("clear");
        t.AddOperation<Cut_Drill>("unused");
        t.registry.AssignShapes({ a, b }, profile);
        t.registry.AssignShapes({ inner }, pocket);
        p.AddShape(a, true);
        p.AddShape(b, true);
        p.AddShape(group, true);
    };
    const auto linkChain = [](ProjectOperationsFileTest& t, Project& p) {
        PathShape* a = square(0, 0, 10, &t.layers[0]);
        auto* front = t.AddOperation<Cut_Pocket>("front");
        auto* primary = t.AddOperation<Cut_Pocket>("primary");
        auto* back = t.AddOperation<Cut_RestPocket>("back");
        auto* last = t.AddOperation<Cut_RestPocket>("last");
        primary->isLinkPrimary = true;
        primary->LinkBefore(front);
        primary->LinkAfter(back);
        // The fourth operation hangs on back, not on the primary, so saving has to follow the
        // links beyond the primary's direct neighbours.
        back->LinkAfter(last);
        t.registry.AssignShapes({ a }, primary);
        p.AddShape(a, true);
    };
    const auto pagesAndNotes = [](ProjectOperationsFileTest& t, Project& p) {
        PageSetup own = p.baseSetup;
        own.width = 250;
        own.thickness = 12.5f;
        p.SetPageSetupAt(0, own);
        p.AddShape(square(0, 0, 3, &t.layers[4]), true);
        const int second = p.AppendPage();
        PathShape* onSecond = square(1, 1, 2, &t.layers[4]);
        p.InsertShapeOnPage(onSecond, true, second, false, nullptr);
        // own still carries the width and thickness set for the first page; the second page
        // differs from it in height alone.
        own.height = 75;
        p.SetPageSetupAt(second, own);
        auto* profile = t.AddOperation<Cut_Profile>("second page");
        t.registry.AssignShapes({ onSecond }, profile);
        p.notes = "check the clamps";
        p.showNotesOnLoad = 1;
        p.feederPrefs.repeatCount = 2;
        p.feederPrefs.distanceType = FeederManual;
        // The project is saved with its second page current, so that choice is part of the round
        // trip too.
        p.SetCurrentPage(1);
    };
    const Fixture fixtures[] = {
        { "operations with shapes", operationsWithShapes },
        { "a link chain", linkChain },
        { "pages with own setups and notes", pagesAndNotes },
    };
    for (const Fixture& f : fixtures) {
        // The fixtures share one layer table, so the use counts left by the previous round are
        // wiped first.
        for (Layer& layer : layers)
            layer.useCount = 0;
        QByteArray first;
        {
            // The original and its binding are gone before the load, so the bytes are what carries
            // the project over.
            Project original;
            ProjectOperationsBinding binding(original);
            original.baseSetup.device = "Router";
            f.build(*this, original);
            first = SaveProjectBytes(original);
        }
        Project loaded;
        ProjectOperationsBinding binding(loaded);
        ASSERT_TRUE(LoadProjectBytes(loaded, first)) << f.name;
        EXPECT_TRUE(ProjectLoadWarnings.isEmpty()) << f.name << ProjectLoadWarnings.join('\n').toStdString();
        const QByteArray second = SaveProjectBytes(loaded);
        EXPECT_EQ(second.toStdString(), first.toStdString()) << f.name;
        // The operations belong to the shared registry, not to the loaded project, and would
        // otherwise still be there when the next fixture adds its own.
        registry.Clear();
    }
}

TEST_F(ProjectOperationsFileTest, OperationsFindTheirShapesAndChainsAgain)
{
    QByteArray bytes;
    {
        Project original;
        ProjectOperationsBinding binding(original);
        PathShape* a = square(0, 0, 10, &layers[0]);
        PathShape* b = square(20, 0, 10, &layers[0]);
        original.AddShape(a, true);
        original.AddShape(b, true);
        auto* front = AddOperation<Cut_Pocket>("front");
        auto* primary = AddOperation<Cut_Pocket>("primary");
        auto* back = AddOperation<Cut_RestPocket>("back");
        primary->isLinkPrimary = true;
        primary->LinkBefore(front);
        primary->LinkAfter(back);
        registry.AssignShapes({ b }, primary);
        registry.AssignShapes({ a, b }, back);
        bytes = SaveProjectBytes(original);
    }
    // The chain text names the primary first: primary is operation 1, front is 0 and back is 2,
    // hence "1 0 2". Shapes are numbered in the order they were added, so a and b are 0 and 1.
    EXPECT_TRUE(bytes.contains("<LinkedChain ops=\"1 0 2\"/>")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("Shapes=\"0 1\"")) << bytes.constData();

    Project loaded;
    ProjectOperationsBinding binding(loaded);
    ASSERT_TRUE(LoadProjectBytes(loaded, bytes));
    ASSERT_EQ(Ops().size(), 3);
    CutSetting* front = Ops()[0];
    CutSetting* primary = Ops()[1];
    CutSetting* back = Ops()[2];
    EXPECT_TRUE(primary->isLinkPrimary);
    EXPECT_EQ(primary->frontLink, front);
    EXPECT_EQ(front->backLink, primary);
    EXPECT_EQ(primary->backLink, back);
    EXPECT_EQ(back->frontLink, primary);
    EXPECT_EQ(front->frontLink, nullptr);
    EXPECT_EQ(back->backLink, nullptr);
    // The loaded shapes are new objects, so they are fetched from the page's linked list, where
    // file order puts a first and b next.
    Shape* a = static_cast<Shape*>(loaded.Page(0)->shapes.head);
    Shape* b = static_cast<Shape*>(a->next);
    EXPECT_EQ(registry.ShapesOf(primary), (QList<Shape*> { b }));
    const QList<Shape*> both = registry.ShapesOf(back);
    // Compared as sets, because the order in which an operation lists its shapes is not part of
    // this check.
    EXPECT_EQ(QSet<Shape*>(both.begin(), both.end()), (QSet<Shape*> { a, b }));
    EXPECT_TRUE(registry.ShapesOf(front).isEmpty());
    // The numbers read from the file wait here until the shapes are known, and must be used up
    // once the load is done.
    EXPECT_TRUE(primary->pendingShapeIds.isEmpty());
}

namespace {
// Qt takes a plain function pointer as message handler, so the lambda below cannot capture
// anything; a static list gives it a place to write.
QStringList& capturedLog()
{
    static QStringList lines;
    return lines;
}
} // namespace

// Opens the same bytes three times. A count that is not given back on closing would carry over and
// grow with every round, so later rounds would read more than the first.
TEST_F(ProjectOperationsFileTest, ReopeningKeepsEveryUseCount)
{
    // Two shapes for the profile, a grouped one for the pocket, one on a
    // second page and an operation no shape uses.
    QByteArray bytes;
    {
        Project original;
        ProjectOperationsBinding binding(original);
        PathShape* a = square(0, 0, 10, &layers[1]);
        PathShape* b = square(20, 0, 10, &layers[1]);
        auto* group = new GroupShape;
        group->SetLayer(&layers[2]);
        PathShape* inner = square(40, 0, 5, &layers[2]);
        group->AddChild(inner, false);
        group->AddChild(square(50, 0, 5, &layers[2]), false);
        original.AddShape(a, true);
        original.AddShape(b, true);
        original.AddShape(group, true);
        const int second = original.AppendPage();
        PathShape* later = square(1, 1, 2, &layers[3]);
        original.InsertShapeOnPage(later, true, second, false, nullptr);
        auto* profile = AddOperation<Cut_Profile>("profile");
        auto* pocket = AddOperation<Cut_Pocket>("pocket");
        AddOperation<Cut_Drill>("unused");
        registry.AssignShapes({ a, b, later }, profile);
        registry.AssignShapes({ inner }, pocket);
        bytes = SaveProjectBytes(original);
    }
    // Both kinds of count start from zero, so the numbers checked below come from loading alone.
    registry.Clear();
    for (Layer& layer : layers)
        layer.useCount = 0;

    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { capturedLog() << text; });
    capturedLog().clear();
    // As the window reopens a file: the project that is open goes first,
    // then the file is read into a new one.
    std::unique_ptr<Project> open;
    std::unique_ptr<ProjectOperationsBinding> binding;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(testing::Message() << "opening " << round);
        // The binding refers to the project, so it is released first; the registry is emptied
        // last, when no project is left that uses its operations.
        binding.reset();
        open.reset();
        registry.Clear();
        open = std::make_unique<Project>();
        binding = std::make_unique<ProjectOperationsBinding>(*open);
        ASSERT_TRUE(LoadProjectBytes(*open, bytes));
        ASSERT_EQ(Ops().size(), 3);
        EXPECT_EQ(Ops()[0]->useCount, 3) << "profile: a, b and the shape of page 2";
        EXPECT_EQ(Ops()[1]->useCount, 1) << "pocket: the grouped shape";
        EXPECT_EQ(Ops()[2]->useCount, 0);
        EXPECT_EQ(layers[1].useCount, 2);
        // The group has this layer set as well but adds nothing to the count: two children, two
        // uses.
        EXPECT_EQ(layers[2].useCount, 2) << "the group's children";
        EXPECT_EQ(layers[3].useCount, 1);
    }
    // Closing gives every count back, and none fell below zero on the way.
    const QList<CutSetting*> ops = Ops();
    binding.reset();
    open.reset();
    for (CutSetting* op : ops)
        EXPECT_EQ(op->useCount, 0) << op->name.toStdString();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(layers[i].useCount, 0) << "layer " << i;
    qInstallMessageHandler(previous);
    EXPECT_FALSE(capturedLog().join('\n').contains("RefCount < 0")) << capturedLog().join('\n').toStdString();
}

// One triangle and three operations, numbered 0 and 1 for the pockets and 2 for the rest pocket.
// The texts go into the attributes unescaped, so they must not contain quotes or markup.
QByteArray chainDocument(const char* ops, const char* shapes = "0")
{
    return QByteArray("<QuenmarkProject AppVersion=\"1.0.0\" FormatVersion=\"1\">"
                      "<Shape Type=\"Path\" OpIndex=\"0\" LayerIndex=\"0\"><XForm>1 0 0 1 0 0</XForm>"
                      "<VertList>V0 0V1 0V1 1</VertList><PrimList>LineClosed</PrimList></Shape>"
                      "<Operation type=\"Pocket\" Shapes=\"")
        + shapes
        + "\"/><Operation type=\"Pocket\"/><Operation type=\"RestPocket\"/>"
          "<LinkedChain ops=\""
        + ops + "\"/></QuenmarkProject>";
}

// The first number names the primary and has to be usable: "7 0 1" and "x 0" give no chain, and
// neither does a number on its own. After that, unusable parts are skipped. In these cases numbers
// below the primary's end up in front of it and higher ones behind, so "0 0 9 -1 y 2" becomes 0
// followed by 2.
TEST_F(ProjectOperationsFileTest, LinkChainTextsThatCannotBeUsedChangeNothing)
{
    struct Case
    {
        const char* ops;
        int primary; // -1: no chain
        int front, back;
    };
    const Case cases[] = {
        { "1 0 2", 1, 0, 2 },
        { "2", -1, -1, -1 },
        { "7 0 1", -1, -1, -1 },
        { "x 0", -1, -1, -1 },
        { "0 0 9 -1 y 2", 0, -1, 2 }, // invalid and repeated parts are skipped
        { "2 1  0", 2, 1, -1 },
    };
    for (const Case& c : cases) {
        Project p;
        ProjectOperationsBinding binding(p);
        ASSERT_TRUE(LoadProjectBytes(p, chainDocument(c.ops))) << c.ops;
        ASSERT_EQ(Ops().size(), 3) << c.ops;
        // A primary of -1 matches no index, so in the cases without a chain no operation may carry
        // the flag.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Ops()[i]->isLinkPrimary, i == c.primary) << c.ops << " op " << i;
        if (c.primary < 0) {
            for (CutSetting* op : Ops())
                EXPECT_TRUE(!op->frontLink && !op->backLink) << c.ops;
            continue;
        }
        CutSetting* primary = Ops()[c.primary];
        // -1 in the table stands for no neighbour on that side.
        EXPECT_EQ(primary->frontLink, c.front < 0 ? nullptr : Ops()[c.front]) << c.ops;
        EXPECT_EQ(primary->backLink, c.back < 0 ? nullptr : Ops()[c.back]) << c.ops;
    }
    // In "2 1 0" the 0 goes in front of the front-most member.
    Project p;
    ProjectOperationsBinding binding(p);
    ASSERT_TRUE(LoadProjectBytes(p, chainDocument("2 1 0")));
    EXPECT_EQ(Ops()[1]->frontLink, Ops()[0]);
    EXPECT_EQ(Ops()[0]->backLink, Ops()[1]);
}

TEST_F(ProjectOperationsFileTest, ShapeNumbersThatMissAreDropped)
{
    Project some;
    ProjectOperationsBinding binding(some);
    // The document has a single shape, number 0. Of "4 0 9" one number fits; of "4 9" none does,
    // and the load still succeeds.
    ASSERT_TRUE(LoadProjectBytes(some, chainDocument("", "4 0 9")));
    EXPECT_EQ(registry.ShapesOf(Ops()[0]).size(), 1);
    Project none;
    ProjectOperationsBinding other(none);
    ASSERT_TRUE(LoadProjectBytes(none, chainDocument("", "4 9")));
    EXPECT_TRUE(registry.ShapesOf(Ops()[0]).isEmpty());
}

// The version argument is a whole attribute, so an empty string leaves the attribute out instead
// of giving it an empty value.
QByteArray tabDocument(const char* version, const char* extraShapeChildren, int groupDepth = 0)
{
    QByteArray shape
        = QByteArray("<Shape Type=\"Path\" OpIndex=\"0\" LayerIndex=\"0\"><XForm>1 0 0 1 0 0</XForm>")
        + extraShapeChildren + "<VertList>V0 0V1 0V1 1</VertList><PrimList>LineClosed</PrimList></Shape>";
    // Every turn wraps the result of the one before, so a depth of 4 puts the path inside four
    // nested groups. The profile still refers to it as shape 0.
    for (int i = 0; i < groupDepth; ++i)
        shape = "<Shape Type=\"Group\"><XForm>1 0 0 1 0 0</XForm><Children>" + shape + "</Children></Shape>";
    return QByteArray("<QuenmarkProject ") + version + " FormatVersion=\"1\">" + shape
        + "<Operation type=\"Profile\" Shapes=\"0\"/></QuenmarkProject>";
}

// The switch lies between 0.9.16, where a profile's tabs are turned on at load, and 0.9.17, where
// they stay as the file has them. The cases with manual tabs show that the shapes have a say as
// well: an empty list keeps the tabs off, one placed tab turns them on.
TEST_F(ProjectOperationsFileTest, FilesOfOlderVersionsSwitchOnTheTabsOfTheirProfiles)
{
    struct Case
    {
        const char* version;
        const char* shapeChildren;
        bool tabsOn;
    };
    const Case cases[] = {
        { "", "", true }, // no version: 0.8.06
        { "AppVersion=\"0.9.16\"", "", true },
        { "AppVersion=\"0.9\"", "", true }, // not comparable: upgrade
        { "AppVersion=\"0.9.17\"", "", false },
        { "AppVersion=\"1.0.0\"", "", false },
        // Manual placement without hand-placed tabs keeps the tabs off.
        { "", "<ManualTabs Flags=\"64\"></ManualTabs>", false },
        { "", "<ManualTabs Flags=\"64\">1,2 </ManualTabs>", true },
    };
    for (const Case& c : cases) {
        Project p;
        ProjectOperationsBinding binding(p);
        ASSERT_TRUE(LoadProjectBytes(p, tabDocument(c.version, c.shapeChildren))) << c.version;
        ASSERT_EQ(Ops().size(), 1);
        EXPECT_EQ(Ops()[0]->TabsEnabled(), c.tabsOn) << c.version << c.shapeChildren;
    }
}

TEST_F(ProjectOperationsFileTest, TabUpgradeReachesShapesAtAnyGroupDepth)
{
    const struct
    {
        const char* version;
        int depth;
        bool tabsOn;
    } cases[] = {
        { "AppVersion=\"0.9.16\"", 1, true },
        { "AppVersion=\"0.9.16\"", 4, true },
        { "AppVersion=\"0.9.17\"", 4, false },
    };
    for (const auto& c : cases) {
        Project p;
        ProjectOperationsBinding binding(p);
        ASSERT_TRUE(LoadProjectBytes(p, tabDocument(c.version, "", c.depth)));
        QList<Shape*> leaves;
        // The list holds the path and not the groups around it, so its size is 1 at any depth.
        p.ListAllPageShapes(leaves, false);
        ASSERT_EQ(leaves.size(), 1) << c.depth;
        ASSERT_EQ(Ops().size(), 1);
        EXPECT_EQ(Ops()[0]->TabsEnabled(), c.tabsOn) << c.version << " depth " << c.depth;
    }
}

TEST_F(ProjectOperationsFileTest, DeviceProjectDefaultsBecomeTheProjectStock)
{
    Project p;
    ProjectOperationsBinding binding(p);
    const PageSetup before = p.baseSetup;
    binding.ApplyDeviceProjectDefaults(); // no device: nothing changes
    EXPECT_EQ(p.baseSetup, before);

    UserDeviceDef device;
    device.DisplayName = QStringLiteral("Shop router");
    device.Settings = QJsonObject { { "Project_StockWidth", 610 }, { "Project_StockHeight", 305 },
        { "Project_MaxDepth", 18 }, { "Project_ProjectOrigin", 2 }, { "Project_Z_Zero", 1 },
        { "Project_ProjUnits", 0 }, { "Project_SafeZ", 12 }, { "Project_RetractZ", 3 },
        { "Project_PocketLift", 2 }, { "Project_UseRetractZ", false } };
    // theApp gets the address of a local object, so the pointer is reset right after the call,
    // before device goes out of scope.
    theApp.currentDevice = &device;
    binding.ApplyDeviceProjectDefaults();
    theApp.currentDevice = nullptr;
    const PageSetup& s = p.baseSetup;
    EXPECT_FLOAT_EQ(s.width, 610);
    EXPECT_FLOAT_EQ(s.height, 305);
    // Project_MaxDepth becomes the stock's thickness, and the CNC setup repeats it as a depth,
    // with the bottom 18 below the top.
    EXPECT_FLOAT_EQ(s.thickness, 18);
    EXPECT_EQ(s.origin, 2);
    EXPECT_EQ(s.zZero, 1);
    EXPECT_EQ(s.units, 0);
    EXPECT_FLOAT_EQ(s.safeZ, 12);
    EXPECT_FLOAT_EQ(s.retractZ, 3);
    EXPECT_FLOAT_EQ(s.pocketLift, 2);
    EXPECT_FALSE(s.useRetract);
    EXPECT_EQ(s.device, "Shop router");
    EXPECT_FLOAT_EQ(binding.cncSetup.MaxDepth, 18);
    EXPECT_FLOAT_EQ(binding.cncSetup.StockBottomZ, binding.cncSetup.StockTopZ - 18);
}

// Two setups are in play: the project-wide one with width 400 and the first page's own with width
// 120. The binding's cncSetup follows the current page, while the file stores the project-wide
// stock there and the page's own values apart, so that neither overwrites the other on loading.
TEST_F(ProjectOperationsFileTest, CncSetupCarriesTheProjectStockAndPagesTheirOwn)
{
    QByteArray bytes;
    {
        Project original;
        ProjectOperationsBinding binding(original);
        PageSetup base = original.baseSetup;
        base.width = 400;
        base.thickness = 19;
        base.safeZ = 15;
        original.SetBaseSetup(base);
        // own starts as a copy of the base, so width is the one value that differs; the page's
        // thickness is 19 as well.
        PageSetup own = base;
        own.width = 120;
        original.SetPageSetupAt(0, own);
        // The current page's stock reaches the CNC setup...
        EXPECT_FLOAT_EQ(binding.cncSetup.StockWidth, 120);
        bytes = SaveProjectBytes(original);
    }
    // ...but the file's CNC setup holds the project-wide one.
    EXPECT_TRUE(bytes.contains("<StockWidth Value=\"400\"/>")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("Page0WpW=\"120\""));
    Project loaded;
    ProjectOperationsBinding binding(loaded);
    ASSERT_TRUE(LoadProjectBytes(loaded, bytes));
    EXPECT_FLOAT_EQ(loaded.baseSetup.width, 400);
    EXPECT_FLOAT_EQ(loaded.baseSetup.thickness, 19);
    EXPECT_FLOAT_EQ(loaded.baseSetup.safeZ, 15);
    // After loading, the current page's stock is applied to the CNC setup again, although the file
    // has 400 there.
    EXPECT_FLOAT_EQ(binding.cncSetup.StockWidth, 120);
    EXPECT_FLOAT_EQ(binding.cncSetup.MaxDepth, 19);
}

TEST_F(ProjectOperationsFileTest, LoadingReplacesTheOperationsAndCountsUses)
{
    // This operation is in the registry before the load. Three operations afterwards, not four,
    // show that loading replaces what was there; the old pointer must not be used after that.
    auto* stale = AddOperation<Cut_Drill>("from before");
    (void)stale;
    Project p;
    ProjectOperationsBinding binding(p);
    ASSERT_TRUE(LoadProjectBytes(p, chainDocument("")));
    ASSERT_EQ(Ops().size(), 3);
    EXPECT_EQ(Ops()[0]->TypeKey(), "Pocket");
    EXPECT_EQ(layers[0].useCount, 1);

    // Removing the only shape of an operation takes it out of the job order.
    Shape* shape = static_cast<Shape*>(p.Page(0)->shapes.head);
    CutSetting* pocket = Ops()[0];
    pocket->useCount = 1;
    // The operation is given a place in the job order, so its removal can be seen: when the last
    // use goes, the index becomes -1.
    pocket->buildIndex = 4;
    p.RemoveShape(shape, true);
    EXPECT_EQ(pocket->useCount, 0);
    EXPECT_EQ(pocket->buildIndex, -1);
    EXPECT_EQ(layers[0].useCount, 0);
    // Putting the same shape back restores the count without a new assignment, so the link between
    // shape and operation outlives the removal. The operation is also marked to have its tabs made
    // again.
    p.AddShape(shape, true);
    EXPECT_EQ(pocket->useCount, 1);
    EXPECT_TRUE(pocket->regenerateTabs);
    const int copy = p.DuplicatePage(0);
    ASSERT_EQ(copy, 1);
    // The copied page has its own shape on the same layer, which makes two uses.
    EXPECT_EQ(layers[0].useCount, 2);
}

} // namespace

namespace {

// Three chains compete for operation 1, and the first in the file, "0 1", keeps it. "2 1" finds
// its second member taken and "1 2" its primary, so operation 2 stays unlinked and 1 does not
// become a primary.
TEST_F(ProjectOperationsFileTest, ChainsNeverShareAnOperation)
{
    QByteArray xml = chainDocument("0 1");
    // The extra chains go in by replacing the closing tag, so they follow the first chain in the
    // document.
    xml.replace(
        "</QuenmarkProject>", "<LinkedChain ops=\"2 1\"/><LinkedChain ops=\"1 2\"/></QuenmarkProject>");
    Project p;
    ProjectOperationsBinding binding(p);
    ASSERT_TRUE(LoadProjectBytes(p, xml));
    EXPECT_EQ(Ops()[0]->backLink, Ops()[1]);
    EXPECT_EQ(Ops()[1]->frontLink, Ops()[0]);
    EXPECT_EQ(Ops()[1]->backLink, nullptr);
    EXPECT_EQ(Ops()[2]->frontLink, nullptr);
    EXPECT_FALSE(Ops()[1]->isLinkPrimary);

    // A chain that runs in a circle is written once round.
    Cut_Pocket a, b;
    a.backLink = &b;
    a.frontLink = &b;
    b.backLink = &a;
    b.frontLink = &a;
    const QList<CutSetting*> ops { &a, &b };
    // From a, b can be reached both as front and as back link; it is written a single time, and
    // the walk ends instead of circling.
    EXPECT_EQ(ProjectOperationsBinding::ChainText(&a, ops), "0 1");
    // The ring is undone before the two locals are destroyed, so neither is left pointing at the
    // other while they go.
    a.frontLink = a.backLink = b.frontLink = b.backLink = nullptr;
}

} // namespace
