// The Help menu's update check: the dialog is kept while it shows and
// forgotten when it closes, even when another check started meanwhile.
#include "mainwindow/window/UpdateCheck.h"

#include "net/widgets/CheckForUpdatesDialog.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include "LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Message boxes go to the recording responder, so none can stop a test by waiting for a user. The
// window is declared before the check that refers to it and outlives it.
class UpdateCheckTest : public ::testing::Test
{
protected:
    void SetUp() override { SetMessageBoxResponder(&answers); }
    void TearDown() override { SetMessageBoxResponder(nullptr); }

    RecordingMessageBoxResponder answers;
    QWidget window;
    UpdateCheck check { window };
};

} // namespace

TEST_F(UpdateCheckTest, TheDialogShowsOverTheWindowAndIsForgottenWhenItCloses)
{
    // Any request gets the same index, whose version 0.0.1 is low enough for the running program
    // to count as up to date.
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Reply reply;
        reply.body = R"({"win64": {"ver": "0.0.1", "file": "https://x/y.exe"}})";
        return reply;
    });
    check.Show(false);
    // A QPointer turns null when its object is deleted, which is how the tests tell a deleted
    // dialog from one merely forgotten.
    QPointer<CheckForUpdatesDialog> dialog = check.Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parent(), &window);
    EXPECT_FALSE(dialog->automatic);
    EXPECT_TRUE(dialog->isVisible());
    // The check starts a moment after the dialog shows.
    dialog->endpoints.indexAddress = QString::fromLatin1(server.baseUrl() + "/index.json");
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    // A button box holding nothing but OK marks the end of the check; the label is read after
    // that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return buttons->standardButtons() == QDialogButtonBox::Ok; }, 10000));
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("lblStatus"))
                    ->text()
                    .startsWith(QStringLiteral("Your version is up to date.")));

    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(check.Dialog(), nullptr);
    // The dialog is forgotten at once but deleted later. No event loop runs here to carry that
    // out, so the pending deletion is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(UpdateCheckTest, AnEarlierDialogClosingLeavesTheLaterOne)
{
    check.Show(false);
    QPointer<CheckForUpdatesDialog> first = check.Dialog();
    // A second call opens another dialog, and the check now keeps that one while the first is
    // still open.
    check.Show(false);
    QPointer<CheckForUpdatesDialog> second = check.Dialog();
    ASSERT_NE(first, second);
    // Closing the first must compare it with the kept dialog before forgetting; clearing without
    // that comparison would lose the second, which is still showing.
    first->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(check.Dialog(), second.data());
    second->reject();
    EXPECT_EQ(check.Dialog(), nullptr);
}

TEST_F(UpdateCheckTest, ClosingWithoutADialogNamedForgetsTheKeptOne)
{
    check.Closed(nullptr); // none kept: nothing happens
    check.Show(false);
    QPointer<CheckForUpdatesDialog> dialog = check.Dialog();
    ASSERT_TRUE(dialog);
    // Null stands for whichever dialog is kept: it is forgotten and, as the last line shows,
    // deleted as well.
    check.Closed(nullptr);
    EXPECT_EQ(check.Dialog(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}
