// Operation, tab and project-setup steps: the registry, the link chains and
// the operations' values restored exactly.
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "cnc/Cut_MaleInlay.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Profile.h"
#include "cnc/Cut_RestPocket.h"
#include "cnc/ProjectOperationsBinding.h"
#include "cnc/undo/UndoAddCutOperation.h"
#include "cnc/undo/UndoAddLinkedCutOperation.h"
#include "cnc/undo/UndoChangeCncBaseSetup.h"
#include "cnc/undo/UndoChangeCutOperationShapes.h"
#include "cnc/undo/UndoChangeCutSetting_cnc.h"
#include "cnc/undo/UndoChangeOperationFinalDepth.h"
#include "cnc/undo/UndoChangeOperationOrder.h"
#include "cnc/undo/UndoChangeOperationStartDepth.h"
#include "cnc/undo/UndoChangeTabs.h"
#include "cnc/undo/UndoDeleteCutOperation.h"
#include "cnc/undo/UndoReorderLinkedOps.h"
#include "cnc/undo/UndoReplaceCutSetting_CNC.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "project/Project.h"
#include "shapes/PathShape.h"
#include "undo/UndoManager.h"

#include "project/tests/ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Ops = QList<CutSetting*>;

// The size test must come first: std::equal with three iterators reads as many elements from b as
// a has, and would run past the end of a shorter b.
bool sameOps(const Ops& a, const Ops& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// Starts from any member, so a test can ask from either end of the chain and expect the same list.
Ops chainOf(CutSetting* any)
{
    CutSetting* front = any;
    while (front->frontLink)
        front = front->frontLink;
    Ops out;
    for (CutSetting* op = front; op; op = op->backLink)
        out.append(op);
    return out;
}

// Gives a single straight segment from (0, 0) to (10, 0). The caller owns the returned shape.
PathShape* line()
{
    auto* p = new PathShape;
    p->AddVert(Point2 { 0, 0 });
    p->AddVert(Point2 { 10, 0 });
    p->AddPrim(Prim::Line, 0, 1);
    return p;
}

// Gives each test its own registry and undo history and publishes both through theApp, since the
// steps work on the current registry. Operations in the list belong to the registry, and an undone
// addition belongs to its step, so the two must be cleared in the right order.
class OperationStepsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        theApp.cutRegistry = &registry;
        theApp.undoManager = &history;
    }
    void TearDown() override
    {
        // The history goes first, while the operations its steps point to still exist. The global
        // pointers are changed last, so both calls to Clear still run with the fixture's objects
        // in place.
        history.Clear();
        registry.Clear();
        theApp.undoManager = &UndoManager::Instance();
        theApp.cutRegistry = nullptr;
    }
    // The new operation is registered at the end of the list and owned by the registry; the
    // returned pointer is only for use in the test.
    template<typename Kind> Kind* add(float diameter = 6)
    {
        auto* op = new Kind;
        op->ToolDef.diameter = diameter;
        registry.AddCut(op);
        return op;
    }
    // Primary pocket A at the front, rest pockets B and C behind it.
    void chain(CutSetting*& a, CutSetting*& b, CutSetting*& c)
    {
        a = add<Cut_Pocket>(6);
        b = add<Cut_RestPocket>(4);
        c = add<Cut_RestPocket>(2);
        a->isLinkPrimary = true;
        a->LinkTo(b);
        // The tool of 2 is smaller than b's 4, so c is sorted behind b even though the link is
        // made from a.
        a->LinkTo(c);
        ASSERT_TRUE(sameOps(chainOf(a), { a, b, c }));
    }
    // The group turns the deletions into one entry of the history, so a single Undo brings back
    // all of them.
    void deleteAsThePanelDoes(const Ops& ops)
    {
        history.BeginGroup();
        for (CutSetting* op : ops)
            history.Push(new UndoDeleteCutOperation(op));
        history.EndGroup();
    }
    CutRegistry registry;
    UndoManager history;
    std::unique_ptr<PathShape> shape { line() };
};

} // namespace

TEST_F(OperationStepsTest, AnAddedOperationIsOwnedByTheStepOnlyWhileUndone)
{
    CutSetting* first = add<Cut_Profile>();
    auto* added = new Cut_Pocket;
    // Push also applies the step. Position -1 appends the operation, and the shape is assigned to
    // it in the same step.
    history.Push(new UndoAddCutOperation(added, { shape.get() }, -1));
    EXPECT_TRUE(sameOps(registry.Cuts(), { first, added }));
    EXPECT_EQ(registry.ShapesOf(added), QList<Shape*> { shape.get() });
    history.Undo();
    EXPECT_TRUE(sameOps(registry.Cuts(), { first }));
    EXPECT_FALSE(registry.IsRegistered(added));
    // Undo has to remove the shape's assignment as well, or the shape would still refer to an
    // operation that is no longer in the list.
    EXPECT_TRUE(registry.CutsOf(shape.get(), false).isEmpty());
    history.Redo();
    EXPECT_TRUE(sameOps(registry.Cuts(), { first, added }));
    // This pocket is left undone on purpose, so that the history holds one applied and one undone
    // addition when it is cleared.
    history.Push(new UndoAddCutOperation(new Cut_Pocket, {}, 0));
    EXPECT_EQ(registry.Cuts().size(), 3);
    history.Undo();
    history.Clear(); // deletes the undone operation, never the applied one; ASan checks both
    EXPECT_TRUE(sameOps(registry.Cuts(), { first, added }));
}

TEST_F(OperationStepsTest, DeletingAWholeChainAndUndoingRestoresItsOrder)
{
    CutSetting *a, *b, *c;
    chain(a, b, c);
    // Members first, front then back, the primary last and alone.
    deleteAsThePanelDoes({ b, c, a });
    EXPECT_TRUE(registry.Cuts().isEmpty());
    EXPECT_EQ(history.undoList.count, 1);
    history.Undo();
    EXPECT_TRUE(sameOps(registry.Cuts(), { a, b, c }));
    EXPECT_TRUE(sameOps(chainOf(a), { a, b, c }));
    // By the time a is deleted its members are gone, and a primary left alone loses its flag, so
    // undo has to restore the flag along with the links.
    EXPECT_TRUE(a->isLinkPrimary);
    // A second round checks that redo leaves the steps able to rebuild the same chain again.
    history.Redo();
    EXPECT_TRUE(registry.Cuts().isEmpty());
    history.Undo();
    EXPECT_TRUE(sameOps(chainOf(c), { a, b, c }));
}

TEST_F(OperationStepsTest, AMemberDeletedAloneComesBackNextToThePrimary)
{
    CutSetting *a, *b, *c;
    chain(a, b, c);
    registry.AssignShape(shape.get(), c);
    // Chain place and list position are restored separately. After undo the chain reads c, a, b,
    // while the registry lists a, b, c again.
    history.Push(new UndoDeleteCutOperation(c));
    EXPECT_TRUE(sameOps(chainOf(a), { a, b }));
    history.Undo();
    EXPECT_TRUE(sameOps(chainOf(a), { c, a, b })) << "directly in front of the primary";
    EXPECT_TRUE(sameOps(registry.Cuts(), { a, b, c })) << "at its old list position";
    EXPECT_EQ(registry.ShapesOf(c), QList<Shape*> { shape.get() });
}

TEST_F(OperationStepsTest, ALinkedOperationGoesNextToItsChainNeighbour)
{
    CutSetting* other = add<Cut_Profile>();
    CutSetting* pocket = add<Cut_Pocket>(6);
    CutSetting* last = add<Cut_Profile>();
    auto* rest = new Cut_RestPocket;
    rest->ToolDef.diameter = 3;
    // The list was other, pocket, last; the new operation goes to index 2, right behind the pocket
    // it is linked to, instead of to the end.
    history.Push(new UndoAddLinkedCutOperation(rest, pocket, true, { shape.get() }));
    EXPECT_TRUE(sameOps(registry.Cuts(), { other, pocket, rest, last })) << "behind its front neighbour";
    EXPECT_TRUE(pocket->isLinkPrimary);
    // The pocket was not a primary before the step, so undo must clear the flag as well as both
    // links.
    history.Undo();
    EXPECT_TRUE(sameOps(registry.Cuts(), { other, pocket, last }));
    EXPECT_EQ(pocket->frontLink, nullptr);
    EXPECT_EQ(pocket->backLink, nullptr);
    EXPECT_FALSE(pocket->isLinkPrimary);
    history.Redo();
    EXPECT_TRUE(sameOps(chainOf(pocket), { pocket, rest }));

    auto* refused = new Cut_Profile;
    history.Push(new UndoAddLinkedCutOperation(refused, last, false, {}));
    EXPECT_EQ(registry.Cuts().last(), refused) << "no rule links them: appended";
}

TEST_F(OperationStepsTest, StartDepthEditsOfOneOperationMerge)
{
    auto* a = add<Cut_Profile>();
    auto* b = add<Cut_Profile>();
    a->startDepth = 1;
    b->startDepth = 2;
    // Edits of the same value of the same operation merge, and the merged step keeps what was
    // there before the first one. Here a goes from 1 to 3 to 4, and one undo returns it to 1 with
    // the percentage back at -1.
    history.Push(new UndoChangeOperationStartDepth(a, 3, -1));
    history.Push(new UndoChangeOperationStartDepth(a, 4, 25));
    EXPECT_EQ(history.undoList.count, 1);
    history.Push(new UndoChangeOperationStartDepth(b, 5, -1));
    EXPECT_EQ(history.undoList.count, 2) << "another operation's edit stays apart";
    // A final depth edit does not merge with a start depth edit, even for the same operation.
    history.Push(new UndoChangeOperationFinalDepth(b, 9, -1));
    EXPECT_EQ(history.undoList.count, 3);
    // The first undo takes back b's final depth and the second its start depth; a is still edited
    // until the third.
    history.Undo();
    history.Undo();
    EXPECT_FLOAT_EQ(b->startDepth, 2);
    history.Undo();
    EXPECT_FLOAT_EQ(a->startDepth, 1);
    EXPECT_FLOAT_EQ(a->startDepth_pcnt, -1);
}

TEST_F(OperationStepsTest, OrderShapesAndSettingsUndo)
{
    auto* a = add<Cut_Profile>();
    auto* b = add<Cut_Pocket>();
    auto* c = add<Cut_Profile>();
    auto* d = add<Cut_Profile>();
    // Moves the entry at index 3 to index 1: a, b, c, d becomes a, d, b, c.
    history.Push(new UndoChangeOperationOrder(3, 1));
    EXPECT_TRUE(sameOps(registry.Cuts(), { a, d, b, c }));
    history.Undo();
    EXPECT_TRUE(sameOps(registry.Cuts(), { a, b, c, d }));

    std::unique_ptr<PathShape> other(line());
    registry.AssignShape(shape.get(), a);
    // The step replaces the whole assignment, so the old shape is gone until undo brings it back.
    history.Push(new UndoChangeCutOperationShapes(a, { other.get() }));
    EXPECT_EQ(registry.ShapesOf(a), QList<Shape*> { other.get() });
    history.Undo();
    EXPECT_EQ(registry.ShapesOf(a), QList<Shape*> { shape.get() });

    a->feedRate = 10;
    // The edit is made on a clone that is handed to the step. The new values appear in a itself,
    // so pointers to a stay valid through apply and undo.
    auto* edited = static_cast<Cut_Profile*>(a->Clone());
    edited->feedRate = 55;
    history.Push(new UndoReplaceCutSetting_CNC(a, edited));
    EXPECT_FLOAT_EQ(a->feedRate, 55);
    history.Undo();
    EXPECT_FLOAT_EQ(a->feedRate, 10);
}

TEST_F(OperationStepsTest, AReorderedChainKeepsItsListPositions)
{
    CutSetting *a, *b, *c;
    chain(a, b, c);
    CutSetting* between = add<Cut_Profile>();
    registry.MoveCut(3, 1); // a, between, b, c
    // These are the list indices held by the chain; index 1 belongs to the unrelated profile and
    // must not move. The new order a, c, b fills them one by one: a at 0, c at 2, b at 3.
    const QList<int> positions { 0, 2, 3 };
    history.Push(new UndoReorderLinkedOps(positions, { a, b, c }, { a, c, b }));
    // The given order wins over the sorting by tool size: c with 2 now stands in front of b with
    // 4.
    EXPECT_TRUE(sameOps(chainOf(a), { a, c, b }));
    EXPECT_TRUE(sameOps(registry.Cuts(), { a, between, c, b }));
    history.Undo();
    EXPECT_TRUE(sameOps(chainOf(a), { a, b, c }));
    EXPECT_TRUE(sameOps(registry.Cuts(), { a, between, b, c }));
}

TEST_F(OperationStepsTest, SwitchesAndToolChanges)
{
    auto* profile = add<Cut_Profile>();
    auto* pocket = add<Cut_Pocket>();
    // The steps in this test are built directly and not pushed, which shows that the constructor
    // already applies the change.
    UndoChangeCutSetting_cnc output(profile, UndoChangeCutSetting_cnc::Output, false);
    EXPECT_FALSE(profile->doOutput);
    EXPECT_EQ(output.DisplayName(), QStringLiteral("Set cut output flag"));
    output.Undo();
    EXPECT_TRUE(profile->doOutput);

    UndoChangeCutSetting_cnc tabs(profile, UndoChangeCutSetting_cnc::TabsEnabled, true);
    EXPECT_TRUE(profile->TabsEnabled());
    tabs.Undo();
    EXPECT_FALSE(profile->TabsEnabled());

    cncToolDef tool = profile->ToolDef;
    tool.diameter = 12.5f;
    const float before = pocket->ToolDef.diameter;
    // One step changes several operations to the same tool but remembers each one's own, so undo
    // gives the pocket its former diameter back and not the profile's.
    UndoChangeCutSetting_cnc change({ profile, pocket }, UndoChangeCutSetting_cnc::Tool, tool);
    EXPECT_FLOAT_EQ(pocket->ToolDef.diameter, 12.5f);
    change.Undo();
    EXPECT_FLOAT_EQ(pocket->ToolDef.diameter, before);

    // A value outside the named properties has no text of its own, so the name falls back to
    // question marks.
    UndoChangeCutSetting_cnc wrong(profile, UndoChangeCutSetting_cnc::Property(42), true);
    EXPECT_EQ(wrong.DisplayName(), QStringLiteral("Set cut ???"));
    EXPECT_TRUE(profile->doOutput);
}

TEST_F(OperationStepsTest, AddingATabSwitchesOnTheProfilesTabsUntilUndo)
{
    auto* profile = add<Cut_Profile>();
    // Tabs start switched off, so the step has two things to take back: the new tab on the shape
    // and the switch on the profile that uses it.
    profile->tabs.enabled = false;
    registry.AssignShape(shape.get(), profile);
    const QList<Point2> before = shape->GetTabs(false);
    history.Push(new UndoChangeTabs(shape.get(), UndoChangeTabs::AddTab, Point2(5, 0), false));
    EXPECT_TRUE(profile->tabs.enabled);
    EXPECT_EQ(shape->GetTabs(false).size(), before.size() + 1);
    history.Undo();
    EXPECT_FALSE(profile->tabs.enabled);
    EXPECT_EQ(shape->GetTabs(false), before);
    // The step applies itself when made and again on redo, so redo must start from the restored
    // tabs; adding to a list that still had the tab would give two.
    history.Redo();
    EXPECT_EQ(shape->GetTabs(false).size(), before.size() + 1) << "redo adds the tab once";

    std::unique_ptr<PathShape> other(line());
    auto* pocket = add<Cut_Pocket>();
    registry.AssignShape(other.get(), pocket);
    // Only the operation differs from the case above: a shape used by a pocket needs no extra step
    // to switch tabs on.
    UndoChangeTabs pocketTab(other.get(), UndoChangeTabs::AddTab, Point2(1, 0), false);
    EXPECT_EQ(pocketTab.subStep, nullptr) << "pockets have no tabs";

    // The given points replace the shape's tabs. At least one tab is left from the redo above, so
    // appending would give three or more instead of two.
    UndoChangeTabs wizard(shape.get(), { Point2(1, 0), Point2(9, 0) });
    EXPECT_EQ(wizard.DisplayName(), QStringLiteral("Tab Wizard generated tabs"));
    EXPECT_EQ(shape->GetTabs(false).size(), 2);
}

// A setup step covers the project's device name, the values in the binding and the project, and
// the defaults stored with each device. The safe heights 33 and 44 differ so that the test can
// tell whose defaults were written.
TEST_F(OperationStepsTest, UndoingASetupChangeRestoresTheDeviceAndItsDefaults)
{
    ScopedLayerTable layers;
    Preferences prefs;
    auto* oldDevice = new UserDeviceDef;
    oldDevice->GUID = QStringLiteral("OLD0000001");
    auto* newDevice = new UserDeviceDef;
    newDevice->GUID = QStringLiteral("NEW0000001");
    prefs.DeviceList = { oldDevice, newDevice };
    theApp.preferences = &prefs;
    Project project;
    // The project must be current and the binding attached before the step runs, because the step
    // gets neither of them as an argument.
    project.MakeCurrent();
    ProjectOperationsBinding binding(project);
    project.deviceName = QStringLiteral("Old");

    CNCProjectSetup oldSetup = binding.cncSetup;
    CNCProjectSetup oldDefaults;
    oldDefaults.SafeZ = 33;
    CNCProjectSetup newSetup = oldSetup;
    newSetup.StockWidth = 420;
    newSetup.MaxDepth = 19;
    CNCProjectSetup newDefaults;
    newDefaults.SafeZ = 44;
    // The dialog applied its values before the step is made.
    binding.SetProjectSetup(newSetup);
    project.deviceName = QStringLiteral("New");
    history.Push(new UndoChangeCncBaseSetup(oldSetup, QStringLiteral("Old"), newSetup, QStringLiteral("New"),
        oldDevice, oldDefaults, newDevice, newDefaults));
    history.Undo();
    EXPECT_EQ(project.deviceName, QStringLiteral("Old"));
    EXPECT_FLOAT_EQ(binding.cncSetup.StockWidth, oldSetup.StockWidth);
    // The stock width is held in two places, the binding's setup and the project's base setup, and
    // undo must bring both back.
    EXPECT_FLOAT_EQ(project.baseSetup.width, oldSetup.StockWidth);
    // Reading the device's settings into a fresh setup shows that undo wrote the old defaults to
    // the device and did not only change the project.
    CNCProjectSetup written;
    written.ReadDeviceDefaults(oldDevice->Settings);
    EXPECT_FLOAT_EQ(written.SafeZ, 33);
    history.Redo();
    EXPECT_FLOAT_EQ(project.baseSetup.width, 420);
    EXPECT_FLOAT_EQ(binding.cncSetup.MaxDepth, 19);
    EXPECT_EQ(project.deviceName, QStringLiteral("New"));

    // A device deleted meanwhile is left out; the rest still applies.
    prefs.DeviceList = { newDevice };
    // The step was made with this pointer, so it may use the device only after finding it in the
    // preferences' list. The device is taken off the list before it is deleted.
    delete oldDevice;
    history.Undo();
    EXPECT_EQ(project.deviceName, QStringLiteral("Old"));
    // The project, the binding and the preferences are locals that end before TearDown, so the
    // history is cleared here while they still exist.
    history.Clear();
    prefs.DeviceList.clear();
    delete newDevice;
    // prefs is a local too, so the global pointer must not outlast this test.
    theApp.preferences = nullptr;
}
