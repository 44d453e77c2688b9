// Shapes that are in the project without an undo step of their own, on the
// real window: a new text while it is typed, and the live previews of the
// offset, circular array, grid array and copy-along-path dialogs. Whatever
// selected them, however they end, the selection and the history never hand
// them back once they are gone; and the program ended by a termination with
// one of the dialogs open reads no project that has gone.

#include "mainwindow/tests/RandomHand.h"

#include "mainwindow/QuitOnTerminate.h"

#include <QElapsedTimer>

#include <csignal>
#include <unistd.h>

using namespace random_hand;

namespace {

class ShapesOutsideHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override { hand = std::make_unique<Hand>(); }
    void TearDown() override
    {
        if (HasFailure()) PrintRunningLog();
        hand.reset();
    }
    // No shape of the page is a preview any more.
    void ExpectNoPreviewLeft()
    {
        for (MinNode* n = hand->project().CurrentPage()->shapes.head; n; n = n->next)
            EXPECT_FALSE(static_cast<Shape*>(n)->IsPreview());
    }
    std::unique_ptr<Hand> hand;
};

} // namespace

TEST_F(ShapesOutsideHistoryTest, AnEmptyNewTextThatWasSelectedLeavesNoTrace)
{
    const struct
    {
        const char* what;
        Step select;
    } selections[] = {
        { "Tab", KeyStep(Qt::Key_Tab) },
        { "Select All", KeyStep(Qt::Key_A, Qt::ControlModifier) },
    };
    const struct
    {
        const char* what;
        QList<Step> steps;
    } endings[] = {
        { "another tool", { KeyStep(Qt::Key_R, Qt::ControlModifier) } },
        // The click elsewhere starts the next empty text, which Escape ends.
        { "a click elsewhere", { ClickStep(200, 200), KeyStep(Qt::Key_Escape) } },
        { "Escape", { KeyStep(Qt::Key_Escape) } },
    };
    for (const auto& selection : selections) {
        for (const auto& ending : endings) {
            SCOPED_TRACE(std::string(selection.what) + ", then " + ending.what);
            hand->RunAll({ KeyStep(Qt::Key_T, Qt::ControlModifier), ClickStep(600, 600), selection.select });
            hand->RunAll(ending.steps);
            EXPECT_EQ(hand->project().CountPageShapes(), 0) << "the empty text is gone";
            EXPECT_TRUE(hand->Selected().isEmpty());
            hand->WalkHistory();
            // Once more after a text that was kept: its step makes it, not the selection.
            hand->RunAll({ KeyStep(Qt::Key_T, Qt::ControlModifier), ClickStep(300, 300), selection.select });
            hand->Run([] {
                Step s;
                s.kind = Kind::Type;
                s.name = QStringLiteral("ab");
                return s;
            }());
            hand->RunAll(ending.steps);
            hand->RunAll({ KeyStep(Qt::Key_Escape) });
            hand->WalkHistory();
            // The next row starts from an empty page again.
            hand->RunAll({ ActionStep("actionSelect"), KeyStep(Qt::Key_A, Qt::ControlModifier),
                ActionStep("actionDelete") });
            UndoManager::Instance().Clear();
            ASSERT_EQ(hand->project().CountPageShapes(), 0);
        }
    }
}

TEST_F(ShapesOutsideHistoryTest, PreviewDialogsEndedEitherWayThenTheWholeHistory)
{
    const struct
    {
        const char* action;
        // Changes of the dialog's settings, each previewed again.
        QList<const char*> controls;
    } dialogs[] = {
        { "actionOffset", { "cbOuterOnly", "rbBoth", "rbInward" } },
        { "actionCircularArray", { "cbRotateObjects", "sbCopies" } },
        { "actionGrid_Array", { "cbVirtualArray", "sbCols", "sbRows" } },
        { "actionCopy_Along_Path", {} },
    };
    hand->AddShapes();
    for (const auto& d : dialogs) {
        for (const int end : { 0, 1 }) {
            SCOPED_TRACE(std::string(d.action) + (end == 0 ? ", OK" : ", Cancel"));
            const int before = hand->project().CountPageShapes();
            const int modals = hand->modalsSeen;
            hand->modalEnd = end;
            hand->RunAll({ ActionStep("actionSelect"), KeyStep(Qt::Key_A, Qt::ControlModifier) });
            // Copies of the first square along the line, which is selected last.
            if (QLatin1String(d.action) == QLatin1String("actionCopy_Along_Path"))
                hand->window->SetSelection({ hand->squares.first(), hand->line });
            hand->RunAll({ ActionStep(d.action) });
            ASSERT_TRUE(hand->ToolDialog() || hand->modalsSeen > modals) << "the dialog opened";
            // While it is open the view's keys still reach the page.
            hand->RunAll({ KeyStep(Qt::Key_Tab), KeyStep(Qt::Key_Tab) });
            for (const char* control : d.controls)
                hand->RunAll({ DialogControlStep(control), KeyStep(Qt::Key_Tab) });
            hand->RunAll({ DialogEndStep(end) });
            ASSERT_EQ(hand->ToolDialog(), nullptr);
            ExpectNoPreviewLeft();
            if (end == 1) {
                EXPECT_EQ(hand->project().CountPageShapes(), before) << "nothing stays";
            }
            hand->WalkHistory();
            ExpectNoPreviewLeft();
        }
    }
}

// The termination handler ends the open dialogs and closes the window,
// which closes the project; a dialog that kept its previews until it was
// deleted (later) reached the project after it had gone. Each case runs in
// a process of its own, as the handler is installed once per process.
TEST(ShapesOutsideHistoryTermination, EndingWithADialogOpenReadsNoProjectThatHasGone)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* action : { "actionOffset", "actionCircularArray", "actionGrid_Array",
             "actionCopy_Along_Path", "actionDevice_Management" }) {
        SCOPED_TRACE(action);
        EXPECT_EXIT(
            {
                auto hand = std::make_unique<Hand>();
                hand->AddShapes();
                InstallQuitOnTerminate(hand->window.get());
                // A modal dialog is ended from inside its own loop.
                hand->whileModalOpen = [] { ::raise(SIGTERM); };
                hand->RunAll({ KeyStep(Qt::Key_A, Qt::ControlModifier) });
                // Copies of the first square along the line, which is selected last.
                if (QLatin1String(action) == QLatin1String("actionCopy_Along_Path"))
                    hand->window->SetSelection({ hand->squares.first(), hand->line });
                hand->RunAll({ ActionStep(action) });
                if (hand->ToolDialog())
                    ::raise(SIGTERM);
                else if (hand->modalsSeen == 0)
                    _exit(4); // the dialog never opened
                QElapsedTimer clock;
                clock.start();
                while (hand->window->isVisible() && clock.elapsed() < 20000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                // What the closing left to be deleted later goes now.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                const bool closed = !hand->window->isVisible();
                hand.reset();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                std::fflush(stderr);
                _exit(closed ? 0 : 3);
            },
            ::testing::ExitedWithCode(0), "");
    }
}
