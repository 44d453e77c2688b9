// The boolean and align assistants: each choice is the newest undo step and
// the next one takes it back first; hovering previews; OK keeps the last,
// rejecting leaves the design as it was.
#include "ui/assistants/AlignToolsHelper.h"
#include "ui/assistants/BooleanHelper.h"

#include "AssistantTestSupport.h"

#include "controls/HoverPushButton.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>

namespace {

// Opens the boolean assistant on two shapes over the fixture's host, which records the calls it
// gets: kinds lists the operations run, including those undone later, and selectionsSet the
// selections asked for. Undo count and host records together tell a result that was replaced from
// one that was never made.
class BooleanAssistant : public AssistantFixture
{
protected:
    // The order matters: a becomes operand A and b operand B.
    void Open(Shape* a, Shape* b)
    {
        Select({ a, b });
        helper = std::make_unique<BooleanHelper>(host);
        // Replaces the query for held keys, so a key pressed on the machine running the tests
        // cannot change the outcome.
        helper->keyboardModifiers = [] { return Qt::KeyboardModifiers(); };
        helper->show();
    }
    HoverPushButton* Button(const char* name)
    {
        // Gives null for a name that does not exist, and the tests call through the result
        // unchecked, so a renamed button crashes them.
        return helper->findChild<HoverPushButton*>(QLatin1String(name));
    }
    // The result in the project: the fake boolean names its kind in the size.
    Shape* Result() const
    {
        // Relies on an applied operation leaving its result as the sole selected shape. With both
        // operands still selected this is null, so apply something before using it.
        return window.selection.shapes.size() == 1 ? window.selection.shapes[0] : nullptr;
    }
    void TearDown() override
    {
        // The helper must go before the base class clears up. Left to its destructor, it would
        // outlive that step, as members are destroyed after TearDown.
        helper.reset();
        AssistantFixture::TearDown();
    }

    std::unique_ptr<BooleanHelper> helper;
};

} // namespace

TEST_F(BooleanAssistant, SwitchingUndoesTheLastResultAndOkKeepsOneStep)
{
    Shape* a = AddRect(10, 10, 20, 20);
    Shape* b = AddRect(20, 10, 20, 20);
    Open(a, b);
    Button("pbUnion")->click();
    ASSERT_EQ(UndoCount(), 1);
    EXPECT_TRUE(Button("pbUnion")->isChecked());
    Button("pbDiff1")->click();
    EXPECT_EQ(UndoCount(), 1) << "the union was taken back before the subtraction";
    // Both operations ran, union as 2 and then A - B as 0, though one undo step remains.
    EXPECT_EQ(host.kinds, (QList<int> { 2, 0 }));
    EXPECT_FALSE(Button("pbUnion")->isChecked());
    EXPECT_TRUE(Button("pbDiff1")->isChecked());
    SavePicture(helper.get(), "BooleanHelper.png");
    EXPECT_EQ(helper->CurrentMode(), BooleanHelper::AMinusB);

    // Goes through the real button rather than accept(), so the button box's connection is covered
    // too.
    helper->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(helper->result(), QDialog::Accepted);
    ASSERT_EQ(UndoCount(), 1);
    EXPECT_FALSE(InProject(a));
    EXPECT_FALSE(InProject(b));
    EXPECT_EQ(PageShapeCount(), 1);
    // One undo brings both operands back and removes the result, so the replacement is a single
    // step.
    UndoManager::Instance().Undo();
    EXPECT_TRUE(InProject(a));
    EXPECT_TRUE(InProject(b));
    EXPECT_EQ(PageShapeCount(), 2);
}

TEST_F(BooleanAssistant, BMinusAPutsTheOperandsTheOtherWayRound)
{
    Shape* a = AddRect(10, 10, 20, 20);
    Shape* b = AddRect(40, 10, 20, 20);
    Open(a, b);
    Button("pbDiff1")->click();
    // Kept by value, because the result shape it comes from is taken back by the next click.
    const Point2 first(Result()->Transform.dx, Result()->Transform.dy);
    Button("pbDiff2")->click();
    ASSERT_EQ(UndoCount(), 1);
    EXPECT_TRUE(InProject(Result()));
    EXPECT_FLOAT_EQ(Result()->Transform.dx, 40.0f) << "B is the first operand of B - A";
    // The operands are swapped through the order of the selection, and the A - B click below has
    // to put that order back.
    EXPECT_EQ(host.selectionsSet.last(), (QList<Shape*> { b, a }));
    Button("pbDiff1")->click();
    EXPECT_FLOAT_EQ(Result()->Transform.dx, first.x) << "back to A - B gives the first result again";
    EXPECT_EQ(host.selectionsSet.last(), (QList<Shape*> { a, b }));
}

TEST_F(BooleanAssistant, CancelAndEscapeRestoreProjectAndSelection)
{
    // Both ways out run in one test. Three results come first, so rejecting has just the last one
    // to take back, the others having gone when they were replaced.
    for (const bool escape : { false, true }) {
        Shape* a = AddRect(10, 10, 20, 20);
        Shape* b = AddRect(20, 10, 20, 20);
        Open(a, b);
        Button("pbUnion")->click();
        Button("pbIntersection")->click();
        Button("pbDiff2")->click();
        if (escape) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(helper.get(), &esc);
        } else {
            helper->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        }
        EXPECT_EQ(helper->result(), QDialog::Rejected);
        EXPECT_EQ(UndoCount(), 0) << escape;
        EXPECT_TRUE(InProject(a));
        EXPECT_TRUE(InProject(b));
        EXPECT_EQ(PageShapeCount(), 2);
        EXPECT_EQ(window.selection.shapes, (QList<Shape*> { a, b })) << escape;
        // The helper is closed before its operands are discarded, and discarding them lets the
        // next pass count two shapes again.
        helper.reset();
        Discard({ a, b });
    }
}

TEST_F(BooleanAssistant, HoverPreviewsOnlyBelow1500Primitives)
{
    struct Row
    {
        int a, b;
        // The limit is on the sum and excludes 1500 itself: 750 + 749 = 1499 previews, 750 + 750 =
        // 1500 does not.
        bool previews;
    } rows[] = { { 750, 749, true }, { 750, 750, false } };
    for (const Row& r : rows) {
        PathShape* a = AddPolygonPath(r.a, Point2(0, 0), 10);
        PathShape* b = AddPolygonPath(r.b, Point2(5, 0), 10);
        // Makes sure a polygon path counts one primitive per side; otherwise the rows would not
        // sit on the two sides of the limit.
        ASSERT_EQ(a->CountPrimitives() + b->CountPrimitives(), r.a + r.b);
        Open(a, b);
        EXPECT_EQ(helper->HoverPreviews(), r.previews);
        RestOn(Button("pbUnion"));
        EXPECT_EQ(UndoCount(), r.previews ? 1 : 0) << r.a + r.b;
        Button("pbUnion")->click();
        EXPECT_EQ(UndoCount(), 1) << "a click applies whatever the size";
        // For the small pair the hover did the work and the click added nothing; for the large
        // pair the click did it. Either way one call is recorded.
        EXPECT_EQ(host.kinds.size(), 1) << "hovering then clicking the same button applies once";
        // Takes the result back so that the operands are in the project again when they are
        // discarded; kinds is cleared because it would add up over the rows.
        helper->reject();
        helper.reset();
        host.kinds.clear();
        Discard({ a, b });
    }
}

TEST_F(BooleanAssistant, NoResultLeavesNothingCheckedAndResetClears)
{
    Shape* a = AddRect(10, 10, 20, 20);
    Shape* b = AddRect(100, 10, 20, 20);
    Open(a, b);
    host.booleanHasResult = false;
    Button("pbIntersection")->click();
    EXPECT_EQ(UndoCount(), 0);
    // A checkable button turns itself on when clicked, so the helper has to uncheck it when the
    // operation gives nothing.
    EXPECT_FALSE(Button("pbIntersection")->isChecked()) << "the click's own toggle is put right";
    EXPECT_EQ(helper->CurrentMode(), BooleanHelper::None);

    host.booleanHasResult = true;
    Button("pbUnion")->click();
    // Reset must also forget the current mode. If union still counted as applied, the next click
    // on it would be taken as a repeat and do nothing.
    Button("pbReset")->click();
    EXPECT_EQ(UndoCount(), 0);
    EXPECT_FALSE(Button("pbUnion")->isChecked());
    Button("pbUnion")->click();
    EXPECT_EQ(UndoCount(), 1) << "after a reset the same operation applies again";
}

TEST_F(BooleanAssistant, F1OpensItsTopicAndThePlaceIsKept)
{
    Shape* a = AddRect(10, 10, 20, 20);
    Shape* b = AddRect(20, 10, 20, 20);
    Open(a, b);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(helper.get(), &f1);
    EXPECT_EQ(host.topics, QStringList { QStringLiteral("ModifierBooleanAssist") });
    helper->move(120, 80);
    helper->accept();
    // Compared with pos() rather than 120 and 80, since the window system may place the window
    // elsewhere than asked.
    EXPECT_FLOAT_EQ(prefs.BoolHelpPosX, float(helper->pos().x()));
    EXPECT_FLOAT_EQ(prefs.BoolHelpPosY, float(helper->pos().y()));
}

namespace {

// Opens the align assistant on two rectangles that are out of line in both directions, so a first
// alignment to the left or top has something to move. The target is the reference and stays put;
// the tests watch the other shape.
class AlignAssistant : public AssistantFixture
{
protected:
    void SetUp() override
    {
        AssistantFixture::SetUp();
        moved = AddRect(50, 50, 10, 10);
        target = AddRect(20, 20, 30, 30);
        Select({ moved, target });
        helper = std::make_unique<AlignToolsHelper>(host);
        helper->show();
    }
    void TearDown() override
    {
        helper.reset();
        AssistantFixture::TearDown();
    }
    HoverPushButton* Button(const char* name)
    {
        return helper->findChild<HoverPushButton*>(QLatin1String(name));
    }
    // The position is returned by value, so it can be kept and compared after later alignments.
    Point2 Where() const { return Point2(moved->Transform.dx, moved->Transform.dy); }

    Shape* moved = nullptr;
    Shape* target = nullptr;
    std::unique_ptr<AlignToolsHelper> helper;
};

} // namespace

TEST_F(AlignAssistant, RestingOnAButtonAlignsAndPressingItAfterAddsNothing)
{
    RestOn(Button("pbAlignLeft"));
    ASSERT_EQ(UndoCount(), 1);

    SavePicture(helper.get(), "AlignToolsHelper.png");
    EXPECT_FLOAT_EQ(moved->GetBounds().x, target->GetBounds().x);
    Button("pbAlignLeft")->click();
    EXPECT_EQ(UndoCount(), 1);
    // The undo count alone could hide an undo followed by a second alignment; the host's record
    // shows that there was just one.
    EXPECT_EQ(host.aligned.size(), 1);
}

TEST_F(AlignAssistant, LeavingBeforeTheHoverTimeAppliesNothing)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(Button("pbAlignTop"), &enter);
    // Left before the 200 ms hover time could end, however slow the machine.
    Leave(Button("pbAlignTop"));
    // Checks that nothing applies in more than the hover time.
    QTest::qWait(300);
    // qWait runs the event loop, so a hover timer still running would have fired by now.
    EXPECT_EQ(UndoCount(), 0);
    EXPECT_TRUE(host.aligned.isEmpty());
}

TEST_F(AlignAssistant, OkKeepsOnlyTheLastAlignmentCancelNone)
{
    const Point2 start = Where();
    Button("pbAlignLeft")->click();
    Button("pbAlignTop")->click();
    helper->accept();
    ASSERT_EQ(UndoCount(), 1);
    EXPECT_FLOAT_EQ(moved->Transform.dx, start.x) << "the left alignment was taken back";
    // For these bounds the Top button brings the Bottom() edges level.
    EXPECT_FLOAT_EQ(moved->GetBounds().Bottom(), target->GetBounds().Bottom());
    UndoManager::Instance().Undo();
    EXPECT_FLOAT_EQ(Where().x, start.x);
    EXPECT_FLOAT_EQ(Where().y, start.y);

    // The new helper is built before the assignment destroys the old one, so the two exist
    // together for a moment. The shapes are still selected from SetUp.
    helper = std::make_unique<AlignToolsHelper>(host);
    Button("pbAlignLeft")->click();
    Button("pbAlignCenter")->click();
    Button("pbAlignTop")->click();
    helper->reject();
    EXPECT_EQ(UndoCount(), 0);
    EXPECT_FLOAT_EQ(Where().x, start.x);
    EXPECT_FLOAT_EQ(Where().y, start.y);
}

TEST_F(AlignAssistant, AnAlignmentThatMovesNothingIsNotTakenBackLater)
{
    // The user's own edit stays the newest step when the shapes are in line.
    Button("pbAlignLeft")->click();
    helper->accept();
    ASSERT_EQ(UndoCount(), 1);
    helper = std::make_unique<AlignToolsHelper>(host);
    Button("pbAlignLeft")->click();
    // The shapes are already in line, so no undo step was made. If the helper believed otherwise,
    // its next choice would undo the alignment accepted before it was opened.
    EXPECT_FALSE(helper->AlignmentApplied());
    Button("pbAlignTop")->click();
    EXPECT_EQ(UndoCount(), 2) << "the earlier alignment is still there under the new one";
    // Takes back the top alignment alone, which leaves the accepted left one in place.
    helper->reject();
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_FLOAT_EQ(moved->GetBounds().x, target->GetBounds().x);
}
