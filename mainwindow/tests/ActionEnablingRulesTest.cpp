/*
 * Tests the rules that decide which named actions are enabled, given the selection, the project,
 * the tool and the clipboard. The selection tests put real shapes into a ShapeSelection, have the
 * fixture refresh it and gather its facts, then look the resulting flags up by action name. The
 * other tests pass plain values to the rule functions, and the last one applies a list of states
 * to real actions and menus in a widget tree. The fixture owns the shapes while the selection
 * refers to them by plain pointer, so the selection has to be emptied before the shapes are
 * destroyed.
 */
#include "mainwindow/ActionEnablingRules.h"

#include "core/AppContext.h"
#include "core/ShapeSelection.h"
#include "shapes/PathShape.h"
#include "shapes/parametric/RectShape.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Building the map also proves that a rule set names no action twice. A repeated name records a
// failure without stopping the test, and the later state then overwrites the earlier one.
std::map<std::string, bool> ByName(const ActionStates& states)
{
    std::map<std::string, bool> out;
    for (const ActionState& s : states) {
        EXPECT_EQ(out.count(s.name), 0u) << "twice: " << s.name;
        out[s.name] = s.enabled;
    }
    return out;
}

// The caller owns the returned path. The modulo closes the outline: the edges run 0-1, 1-2, 2-3
// and, for i = 3, back from 3 to 0.
PathShape* Square(float x, float y, float side)
{
    auto* p = new PathShape;
    p->AddVert(Point2(x, y));
    p->AddVert(Point2(x + side, y));
    p->AddVert(Point2(x + side, y + side));
    p->AddVert(Point2(x, y + side));
    for (int i = 0; i < 4; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % 4);
    return p;
}

// Selections made of real shapes; the facts come from the shape model.
struct EnablingFixture : testing::Test
{
    // Hands the shape to the fixture and returns the same pointer with its concrete type, so a
    // test can still use what Shape itself does not offer.
    template<typename T> T* Own(T* shape)
    {
        owned.emplace_back(shape);
        return shape;
    }
    // The argument shifts the rectangle through its transform and leaves the radii alone.
    // InvalidateAll comes last because the fields before it are written directly.
    RectShape* Rectangle(float x = 0)
    {
        auto* r = Own(new RectShape);
        r->Rx = 10;
        r->Ry = 5;
        r->Transform = Matrix2(Point2(x, 0));
        r->InvalidateAll();
        return r;
    }
    Shape* Locked(Shape* s)
    {
        s->SetFlag(Shape::Locked, true);
        return s;
    }
    // The facts of the selection as the window gathers them, for a tool
    // that allows selection actions unless told otherwise.
    std::map<std::string, bool> Enabled(bool allowed = true, bool paste = false)
    {
        // Tests change shape flags and nodeSelections directly between calls, so the selection is
        // brought up to date before its facts are gathered.
        selection.UpdateInfo();
        SelectionEnablingFacts facts = SelectionFactsOf(selection);
        // These two do not depend on the selected shapes, so the test's values overwrite whatever
        // the gathering step put there.
        facts.allowed = allowed;
        facts.pasteAvailable = paste;
        // Kept so that a test can put the very same facts to SelectionFieldsEnabled after checking
        // the actions.
        lastFacts = facts;
        return ByName(SelectionActionStates(facts));
    }
    void TearDown() override
    {
        // Drops the plain pointers while the shapes are still alive, then resets the
        // application-wide selection info so that the next test does not start from this one's.
        selection.Clear();
        theApp.selectionInfo = SelectionInfo();
    }

    // Declared before the selection: members are destroyed in reverse order, so the selection goes
    // first and the shapes it points to afterwards.
    std::vector<std::unique_ptr<Shape>> owned;
    ShapeSelection selection { 0 };
    SelectionEnablingFacts lastFacts;
};

TEST_F(EnablingFixture, OnlyLockedShapesCanBeCopiedDeletedArrayedAndUnlocked)
{
    selection.Add(Locked(Rectangle(0)));
    selection.Add(Locked(Rectangle(30)));
    const auto on = Enabled();
    // Lookups use at(), which throws for an absent name, so an action dropped from the rule set
    // fails the test instead of passing as disabled.
    for (const char* name : { "actionCopy", "actionDuplicate", "actionDelete", "actionGrid_Array",
             "actionCircularArray", "actionUnlock_Selected_Shapes" })
        EXPECT_TRUE(on.at(name)) << name;
    for (const char* name :
        { "actionFlip_Horizontal", "actionFlip_Vertical", "actionMove_Selection", "actionDock_Left",
            "actionDock_Right", "actionDock_Up", "actionDock_Down", "actionLock_Selected_Shapes",
            "actionMove_to_Page_Center", "actionMake_same_width", "actionGroup" })
        EXPECT_FALSE(on.at(name)) << name;
    EXPECT_FALSE(SelectionFieldsEnabled(lastFacts));

    // One of them unlocked: the moves come back.
    static_cast<Shape*>(selection.shapes[1])->SetFlag(Shape::Locked, false);
    // With one locked and one free shape, locking and unlocking both have something to act on, so
    // both are enabled at once.
    const auto mixed = Enabled();
    EXPECT_TRUE(mixed.at("actionFlip_Horizontal"));
    EXPECT_TRUE(mixed.at("actionDock_Left"));
    EXPECT_TRUE(mixed.at("actionLock_Selected_Shapes"));
    EXPECT_TRUE(mixed.at("actionUnlock_Selected_Shapes"));
    EXPECT_TRUE(SelectionFieldsEnabled(lastFacts));
}

TEST_F(EnablingFixture, SelectedNodesDecideTheAlignAndDistributeCommands)
{
    PathShape* path = Own(Square(0, 0, 10));
    selection.Add(path);
    selection.nodeSelections.append(NodeRef { 0, NodeRef::Position, path });
    selection.nodeSelections.append(NodeRef { 1, NodeRef::Position, path });
    // Two nodes can be aligned with each other, but distributing needs a third. The single path
    // stays selected throughout, so only the number of nodes changes the outcome.
    auto on = Enabled();
    for (const char* name :
        { "actionAlign_Left", "actionAlign_Right", "actionAlign_Top", "actionAlign_Bottom",
            "actionAlign_Horizontal_Centers", "actionAlign_Vertical_Centers", "actionAlignment_Tools" })
        EXPECT_TRUE(on.at(name)) << name;
    EXPECT_FALSE(on.at("actionAlign_Centers"));
    EXPECT_FALSE(on.at("actionDistribute_Horizontally"));
    EXPECT_FALSE(on.at("actionMove_to_Page_Center")); // nodes are being edited

    selection.nodeSelections.append(NodeRef { 2, NodeRef::Position, path });
    on = Enabled();
    EXPECT_TRUE(on.at("actionDistribute_Horizontally"));
    EXPECT_TRUE(on.at("actionDistribute_Vertical_Spaced"));

    // Without nodes one shape aligns with nothing.
    selection.nodeSelections.clear();
    on = Enabled();
    EXPECT_FALSE(on.at("actionAlign_Left"));
    EXPECT_TRUE(on.at("actionMove_to_Page_Center"));
}

TEST_F(EnablingFixture, OneShapeWeldsOnlyWhenItsOutlineHasSeveralRuns)
{
    PathShape* twoOutlines = Own(Square(0, 0, 10));
    // This square spans x 20 to 30 and the first one 0 to 10, so they do not touch and the joined
    // path has two separate runs. It is passed by reference and stays owned here, not by the
    // fixture.
    std::unique_ptr<PathShape> second(Square(20, 0, 10));
    twoOutlines->AppendPath(*second);
    EXPECT_EQ(OutlineRunCount(*twoOutlines), 2);
    selection.Add(twoOutlines);
    EXPECT_TRUE(Enabled().at("actionWeld_Shapes"));

    selection.Clear();
    RectShape* plain = Rectangle();
    EXPECT_EQ(OutlineRunCount(*plain), 1);
    selection.Add(plain);
    EXPECT_FALSE(Enabled().at("actionWeld_Shapes"));

    // Two closed shapes weld together, also when each is a single run.
    selection.Add(Rectangle(5));
    EXPECT_TRUE(Enabled().at("actionWeld_Shapes"));
    // The same two shapes are weldable one line earlier, so only the tool's refusal can turn the
    // command off.
    EXPECT_FALSE(Enabled(false).at("actionWeld_Shapes"));
}

TEST_F(EnablingFixture, AToolRefusingSelectionActionsLeavesCopyAndTheMachineMoves)
{
    selection.Add(Rectangle());
    // Paste is reported as available here, so a disabled paste action can only come from the
    // tool's refusal.
    const auto on = Enabled(false, true);
    EXPECT_TRUE(on.at("actionCopy"));
    for (const char* name : { "actionMove_Laser_to_Selection_Center", "actionMove_Laser_to_Top_of_Selection",
             "actionMove_Laser_to_Upper_Right_of_Selection", "actionLock_Selected_Shapes", "actionTab_Wizard",
             "actionFrame_Selection" })
        EXPECT_TRUE(on.at(name)) << name;
    for (const char* name : { "actionCut", "actionDelete", "actionPaste", "actionPaste_in_place",
             "actionDuplicate", "actionUndo_History", "actionFlip_Horizontal", "actionOffset" })
        EXPECT_FALSE(on.at(name)) << name;
    EXPECT_FALSE(SelectionFieldsEnabled(lastFacts));

    // The same selection with the refusal lifted confirms that it was the cause.
    const auto allowed = Enabled(true, true);
    EXPECT_TRUE(allowed.at("actionCut"));
    EXPECT_TRUE(allowed.at("actionPaste"));
}

TEST_F(EnablingFixture, AnEmptySelectionLeavesOnlyWhatNeedsNoShape)
{
    // The tool allows actions and paste is available, so only the lack of shapes can disable
    // anything. The loop covers the whole set, so an action added later must be disabled here or
    // join the list of exceptions.
    const auto on = Enabled(true, true);
    for (const auto& [name, enabled] : on) {
        const bool expected = name == "actionUndo_History" || name == "actionPaste"
            || name == "actionPaste_in_place" || name == "actionFrame_Selection";
        EXPECT_EQ(enabled, expected) << name;
    }
}

TEST(ActionEnablingRules, DocumentActionsFollowTheProjectTheToolAndTheShapeMaker)
{
    // The first flag outweighs the others: while it is false nothing is enabled, though the other
    // two are true.
    const auto none = ByName(DocumentActionStates(false, true, true));
    for (const auto& [name, enabled] : none)
        EXPECT_FALSE(enabled) << name;
    const auto open = ByName(DocumentActionStates(true, false, true));
    EXPECT_TRUE(open.at("actionRectangle"));
    EXPECT_TRUE(open.at("action_Save"));
    EXPECT_FALSE(open.at("actionImport"));
    EXPECT_FALSE(open.at("actShapeMaker"));
    // The shape maker needs all three flags; changing just the last one to false turns it off
    // again.
    EXPECT_TRUE(ByName(DocumentActionStates(true, true, true)).at("actShapeMaker"));
    EXPECT_FALSE(ByName(DocumentActionStates(true, true, false)).at("actShapeMaker"));

    // The sweep runs past both ends of the accepted range, so 12 and 16 are checked as the nearest
    // values that must be refused.
    for (int mode = 0; mode <= 37; ++mode)
        EXPECT_EQ(ToolOptionFieldEnabled(mode), mode >= 13 && mode <= 15) << mode;
}

TEST(ActionEnablingRules, ControlModeKeepsExitEnabled)
{
    for (const bool control : { true, false }) {
        // The same names have to appear for both values of the flag; otherwise leaving control
        // mode would not enable again what entering it had disabled.
        const auto on = ByName(ControlModeStates(control));
        EXPECT_TRUE(on.at("actionExit"));
        for (const char* name : { "action_New", "action_Open", "actionSave_As", "actionImport", "menuEdit",
                 "menuWindow", "menuProfiles" })
            EXPECT_EQ(on.at(name), !control) << name;
    }
}

TEST(ActionEnablingRules, ClipboardContentsThatCanBePasted)
{
    // One clipboard content and the answers expected for it when the second argument of
    // ClipboardHoldsPasteable is true and when it is false. Only the illustration data gives
    // different answers.
    struct Case
    {
        const char* what;
        std::function<void(QMimeData&)> fill;
        bool withAi;
        bool withoutAi;
    };
    const Case cases[] = {
        { "plain text", [](QMimeData& d) { d.setText(QStringLiteral("hello")); }, true, true },
        { "an image", [](QMimeData& d) { d.setImageData(QImage(4, 4, QImage::Format_RGB32)); }, true, true },
        { "a shape list", [](QMimeData& d) { d.setData(QStringLiteral("Kestrix/shapeList"), "<x/>"); }, true,
            true },
        { "SVG", [](QMimeData& d) { d.setData(QStringLiteral("image/svg+xml"), "<svg/>"); }, true, true },
        { "illustration data", [](QMimeData& d) { d.setData(QStringLiteral("ADOBE AI3"), "%!"); }, true,
            false },
        { "an unlisted format", [](QMimeData& d) { d.setData(QStringLiteral("application/x-other"), "1"); },
            false, false },
        { "nothing", [](QMimeData&) {}, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each case keeps the formats of earlier cases from making a later one
        // pasteable.
        QMimeData data;
        c.fill(data);
        EXPECT_EQ(ClipboardHoldsPasteable(&data, true), c.withAi);
        EXPECT_EQ(ClipboardHoldsPasteable(&data, false), c.withoutAi);
    }
    EXPECT_FALSE(ClipboardHoldsPasteable(nullptr, true));
}

TEST(ActionEnablingRules, StatesReachTheNamedActionsAndMenusOnly)
{
    QWidget root;
    auto* copy = new QAction(&root);
    copy->setObjectName(QStringLiteral("actionCopy"));
    auto* edit = new QMenu(&root);
    edit->setObjectName(QStringLiteral("menuEdit"));
    auto* other = new QAction(&root);
    other->setObjectName(QStringLiteral("actionOther"));
    // No object is called actionMissing, so its state has to be passed over without disturbing the
    // others.
    ApplyActionStates(&root, { { "actionCopy", false }, { "menuEdit", false }, { "actionMissing", false } });
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_FALSE(edit->isEnabled());
    // A menu is shown in a menu bar through its menuAction, so that has to follow the menu's own
    // state.
    EXPECT_FALSE(edit->menuAction()->isEnabled());
    EXPECT_TRUE(other->isEnabled());
    ApplyActionStates(&root, { { "actionCopy", true }, { "menuEdit", true } });
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_TRUE(edit->isEnabled());
}

} // namespace
