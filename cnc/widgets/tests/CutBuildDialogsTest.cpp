#include "cnc/widgets/CutBuildDialogs.h"

#include "app/widgets/MessageBoxes.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "testsupport/ShortcutWindow.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class CutBuildDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override { SetMessageBoxResponder(&recorder); }
    void TearDown() override { SetMessageBoxResponder(nullptr); }
    RecordingMessageBoxResponder recorder;
    CutBuildDialogs dialogs;
};

TEST_F(CutBuildDialogsTest, ProgressDialogRunsOverTheBuildRange)
{
    dialogs.Start(4000);
    QProgressDialog* dialog = dialogs.dialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->maximum(), 4000);
    EXPECT_EQ(dialog->minimumWidth(), 300);
    EXPECT_TRUE(dialog->isModal() || dialog->windowModality() != Qt::NonModal);
    dialogs.SetValue(2000);
    dialogs.SetLabel(QStringLiteral("Computing Pocket..."));
    EXPECT_EQ(dialog->value(), 2000);
    EXPECT_EQ(dialog->labelText(), QStringLiteral("Computing Pocket..."));
    EXPECT_FALSE(dialogs.WasCanceled());
    dialog->cancel();
    EXPECT_TRUE(dialogs.WasCanceled());
    dialogs.Finish();
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(CutBuildDialogsTest, QuestionsMapToTheProgramsMessageBoxes)
{
    dialogs.ShowCritical(QStringLiteral("T"), QStringLiteral("x"));
    ASSERT_EQ(recorder.requests.size(), 1);
    EXPECT_EQ(recorder.requests[0].icon, AlertIcon::Critical);
    EXPECT_EQ(recorder.requests[0].buttons.size(), 1);

    recorder.requests.clear();
    EXPECT_TRUE(dialogs.AskCritical(QStringLiteral("T"), QStringLiteral("x")));
    ASSERT_EQ(recorder.requests.size(), 1);
    EXPECT_EQ(recorder.requests[0].buttons.size(), 2);
    EXPECT_EQ(recorder.requests[0].defaultIndex, 0) << "Yes is the default";

    struct Case
    {
        int reply;
        int answer;
    } choices[] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { -1, 1 } };
    for (const Case& c : choices) {
        recorder.requests.clear();
        recorder.reply = c.reply;
        EXPECT_EQ(dialogs.AskWarningChoice(QStringLiteral("T"), QStringLiteral("x"), QStringLiteral("Ignore"),
                      QStringLiteral("Troubleshoot"), QStringLiteral("Cancel")),
            c.answer);
        ASSERT_EQ(recorder.requests.size(), 1);
        const MessageRequest& r = recorder.requests[0];
        EXPECT_EQ(r.icon, AlertIcon::Warning);
        EXPECT_EQ(r.buttons, (QStringList { "Ignore", "Troubleshoot", "Cancel" }));
        EXPECT_EQ(r.defaultIndex, 1);
    }

    for (int reply : { 0, 1, -1 }) {
        recorder.requests.clear();
        recorder.reply = reply;
        EXPECT_EQ(dialogs.AskWarningTwoButtons(QStringLiteral("T"), QStringLiteral("x"),
                      QStringLiteral("Ignore"), QStringLiteral("Cancel")),
            reply == 0);
        ASSERT_EQ(recorder.requests.size(), 1);
        EXPECT_EQ(recorder.requests[0].buttons, (QStringList { "Ignore", "Cancel" }));
        EXPECT_NE(recorder.requests[0].defaultIndex, 0) << "continuing is never the default";
    }
}

} // namespace

// From the build's start to its end the window takes no keys, whether or
// not the dialog shows yet; Cancel in the dialog still stops the build.
TEST_F(CutBuildDialogsTest, TheWindowTakesNoKeysWhileTheBuildRuns)
{
    ShortcutWindow undo(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(undo.Activate());
    const auto press = [&undo] { undo.Press(); };

    CutBuildDialogs build(&undo.window);
    QTimer::singleShot(0, &undo.window, press);
    build.Start(100);
    QTimer::singleShot(0, &undo.window, press);
    EXPECT_FALSE(build.WasCanceled());
    EXPECT_EQ(undo.fired.count(), 0);
    QProgressDialog* dialog = build.dialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    auto* cancel = dialog->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    QTimer::singleShot(0, dialog, [cancel] { QTest::mouseClick(cancel, Qt::LeftButton); });
    EXPECT_TRUE(build.WasCanceled());
    build.Finish();
    ASSERT_TRUE(undo.Activate());
    undo.Press();
    EXPECT_EQ(undo.fired.count(), 1);
}
