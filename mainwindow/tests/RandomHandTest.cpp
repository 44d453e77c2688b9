// The main window under a random hand: seeded runs of its own actions, keys,
// mouse gestures and dialogs, and the sequences such runs found as fixed
// cases. After every step each selected shape is one of the page's; a run
// ends by undoing to the start and redoing to the end. A failing run prints
// its seed and steps; QM_RANDOM_HAND_SEED=<n> (and QM_RANDOM_HAND_STEPS=<n>)
// replays one seed, QM_RANDOM_HAND_PRINT=1 prints the steps of a run that passes.

#include "mainwindow/tests/RandomHand.h"

#include <QByteArray>

using namespace random_hand;

namespace {

// Four seeds of a few hundred steps each keep the whole run within about a
// minute under the sanitizers.
constexpr unsigned DefaultSeeds[] = { 1165, 2170, 3012, 4016 };
constexpr int DefaultSteps = 400;

class RandomHandTest : public ::testing::TestWithParam<int>
{
protected:
    void TearDown() override
    {
        if (HasFailure() && hand) PrintRunningLog();
        hand.reset();
    }
    std::unique_ptr<Hand> hand;
};

class FixedHandTest : public ::testing::Test
{
protected:
    void SetUp() override { hand = std::make_unique<Hand>(); }
    void TearDown() override
    {
        if (HasFailure()) PrintRunningLog();
        hand.reset();
    }
    std::unique_ptr<Hand> hand;
};

} // namespace

TEST_P(RandomHandTest, EverySelectedShapeStaysOnThePage)
{
    unsigned seed = DefaultSeeds[GetParam()];
    int steps = DefaultSteps;
    const QByteArray chosen = qgetenv("QM_RANDOM_HAND_SEED");
    if (!chosen.isEmpty()) {
        if (GetParam() != 0) GTEST_SKIP() << "one chosen seed";
        seed = chosen.toUInt();
    }
    if (const int n = qEnvironmentVariableIntValue("QM_RANDOM_HAND_STEPS"); n > 0) steps = n;
    hand = std::make_unique<Hand>();
    hand->AddShapes();
    hand->RunSeed(seed, steps);
    hand->WalkHistory();
    // QM_RANDOM_HAND_PRINT=1 shows what a passing run did as well.
    if (!HasFailure() && qEnvironmentVariableIsSet("QM_RANDOM_HAND_PRINT")) PrintRunningLog();
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomHandTest, ::testing::Values(0, 1, 2, 3));

// ---- What earlier runs found.

// A new text left empty goes without a trace, also when Tab had selected it:
// the next tool's first look at the selection found it freed.
TEST_F(FixedHandTest, AnEmptyNewTextSelectedWithTabThenAnotherTool)
{
    for (const int tool : { int(Qt::Key_R), int(Qt::Key_E) }) {
        SCOPED_TRACE(tool == Qt::Key_R ? "Ctrl+R" : "Ctrl+E");
        hand->RunAll({ KeyStep(Qt::Key_A, Qt::ControlModifier), KeyStep(Qt::Key_Delete),
            KeyStep(Qt::Key_T, Qt::ControlModifier), ClickStep(500, 500), KeyStep(Qt::Key_Tab),
            KeyStep(tool, Qt::ControlModifier) });
        EXPECT_EQ(hand->project().CountPageShapes(), 0);
        EXPECT_TRUE(hand->Selected().isEmpty());
        hand->WalkHistory();
    }
}

// Select All with a new text in the making ends the edit before it lists
// the page: the empty text is not among what it selects.
TEST_F(FixedHandTest, SelectAllWhileANewTextIsEmpty)
{
    hand->AddShapes();
    const int shapes = hand->project().CountPageShapes();
    hand->RunAll({ KeyStep(Qt::Key_T, Qt::ControlModifier), ClickStep(900, 900),
        KeyStep(Qt::Key_A, Qt::ControlModifier) });
    EXPECT_EQ(hand->project().CountPageShapes(), shapes);
    EXPECT_EQ(hand->Selected().size(), shapes);
    hand->WalkHistory();
}

// The offset preview that Tab could reach while the dialog was open came
// back with an undo after the dialog had deleted it.
TEST_F(FixedHandTest, OffsetPreviewThenOkThenUndo)
{
    hand->AddShapes();
    for (const int end : { 0, 1 }) {
        SCOPED_TRACE(end == 0 ? "OK" : "Cancel");
        hand->RunAll({ KeyStep(Qt::Key_A, Qt::ControlModifier), ActionStep("actionOffset"),
            KeyStep(Qt::Key_Tab), KeyStep(Qt::Key_Tab), DialogControlStep("cbOuterOnly"),
            KeyStep(Qt::Key_Tab), DialogEndStep(end), KeyStep(Qt::Key_Z, Qt::ControlModifier),
            KeyStep(Qt::Key_Z, Qt::ControlModifier),
            KeyStep(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier) });
        hand->WalkHistory();
    }
}

// The same with the circular array's copies, cancelled.
TEST_F(FixedHandTest, CircularArrayCopiesThenCancelThenUndo)
{
    hand->AddShapes();
    hand->RunAll({ KeyStep(Qt::Key_A, Qt::ControlModifier), ActionStep("actionCircularArray"),
        KeyStep(Qt::Key_Tab), KeyStep(Qt::Key_Tab), KeyStep(Qt::Key_Tab),
        KeyStep(Qt::Key_A, Qt::ControlModifier), DialogEndStep(1), KeyStep(Qt::Key_Z, Qt::ControlModifier),
        KeyStep(Qt::Key_Z, Qt::ControlModifier),
        KeyStep(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier) });
    hand->WalkHistory();
}

// The one device row dragged into the empty part of the list stays the
// device's row.
TEST_F(FixedHandTest, DeviceRowDraggedBelowTheRows)
{
    hand->deviceDragRow = 0;
    hand->deviceDragTo = QPoint(500, 950);
    hand->RunAll({ ActionStep("actionDevice_Management") });
    EXPECT_EQ(hand->modalsEnded, 1);
    EXPECT_EQ(hand->deviceRowsAfterDrag,
        (QStringList {
            QStringLiteral("Machine 2"), QStringLiteral("Machine 3"), QStringLiteral("Machine 1") }));
}

// A selection step's shapes were not the only ones a text could reach: the
// view's rotate key turned what Shift+Tab had selected (the last shape, the
// new empty text), and undoing the turn later met the freed text.
TEST_F(FixedHandTest, TheViewsRotateKeyWhileANewTextIsEmpty)
{
    hand->AddShapes();
    hand->RunAll({ KeyStep(Qt::Key_T, Qt::ControlModifier), ClickStep(900, 900),
        KeyStep(Qt::Key_Backtab, Qt::ShiftModifier), KeyStep(Qt::Key_Period), KeyStep(Qt::Key_Escape),
        KeyStep(Qt::Key_Backtab, Qt::ShiftModifier), KeyStep(Qt::Key_Period) });
    hand->WalkHistory();
}

// A shape put after a new text while the text was typed, then deleted: the
// text went to the end with its step, and undoing the delete found its
// predecessor gone and dropped the shape.
TEST_F(FixedHandTest, ADeleteAfterANewTextThenUndo)
{
    hand->AddShapes();
    const int shapes = hand->project().CountPageShapes();
    Step letters;
    letters.kind = Kind::Type;
    letters.name = QStringLiteral("ab");
    hand->RunAll(
        { KeyStep(Qt::Key_T, Qt::ControlModifier), ClickStep(900, 900), letters, KeyStep(Qt::Key_Tab),
            KeyStep(Qt::Key_D, Qt::ControlModifier), ActionStep("actionDelete"), KeyStep(Qt::Key_Escape) });
    EXPECT_EQ(hand->project().CountPageShapes(), shapes + 1) << "the text";
    hand->WalkHistory();
    EXPECT_EQ(hand->project().CountPageShapes(), shapes + 1) << "the duplicate was deleted again";
    UndoManager& history = UndoManager::Instance();
    while (history.CanUndo())
        history.Undo();
    EXPECT_EQ(hand->project().CountPageShapes(), shapes) << "nothing was lost on the way";
}

// Keys typed right after Delete Duplicates started came in with its first
// look at the events: the undo of the last copies and a new step freed them
// under it.
TEST_F(FixedHandTest, KeysTypedAheadOfDeleteDuplicatesWaitForIt)
{
    hand->AddShapes();
    for (int i = 0; i < 3; ++i)
        hand->RunAll({ KeyStep(Qt::Key_A, Qt::ControlModifier), ActionStep("actionDuplicate") });
    hand->RunAll({ KeyStep(Qt::Key_A, Qt::ControlModifier) });
    const int steps = UndoManager::Instance().undoList.count;
    const int shapes = hand->project().CountPageShapes();
    ASSERT_GE(shapes, 16) << "enough for the job to look at the events";
    hand->answers.reply = 1; // the duplicates stay
    hand->RunAll({ JobStep("actionDelete_Duplicate_Shapes",
        { QKeyCombination(Qt::ControlModifier, Qt::Key_Z), QKeyCombination(Qt::ControlModifier, Qt::Key_Z),
            QKeyCombination(Qt::ControlModifier, Qt::Key_A) }) });
    EXPECT_EQ(UndoManager::Instance().undoList.count, steps);
    EXPECT_EQ(hand->project().CountPageShapes(), shapes);
    hand->WalkHistory();
}

// A selection made without a step (a tool's live pick; the hand's pick of a
// shape and a path for Copy Along Path) held the offset's result, and
// undoing the move and then the offset left the result selected off the
// page, where the next command would have used it.
TEST_F(FixedHandTest, AnOffsetsResultSelectedWithoutAStepThenTheOffsetUndone)
{
    hand->AddShapes();
    const int shapes = hand->project().CountPageShapes();
    hand->RunAll({ KeyStep(Qt::Key_A, Qt::ControlModifier), KeyStep(Qt::Key_O, Qt::AltModifier),
        DialogEndStep(0), KeyStep(Qt::Key_Up, Qt::ShiftModifier) });
    ASSERT_GT(hand->project().CountPageShapes(), shapes) << "the offset made its result";
    Shape* first = hand->project().FirstShapeOfCurrentPage();
    Shape* result = hand->project().LastShapeOfCurrentPage();
    hand->window->SetSelection({ first, result });
    hand->RunAll({ KeyStep(Qt::Key_Z, Qt::ControlModifier), KeyStep(Qt::Key_Z, Qt::ControlModifier) });
    EXPECT_EQ(hand->project().CountPageShapes(), shapes) << "the offset was undone";
    EXPECT_EQ(hand->Selected(), QList<Shape*> { first });
    hand->RunAll({ KeyStep(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier) });
    EXPECT_EQ(hand->Selected(), QList<Shape*> { first }) << "a redo brings back only what its step selects";
    hand->WalkHistory();
}
