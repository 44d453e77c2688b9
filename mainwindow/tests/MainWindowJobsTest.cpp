/*
 * Runs the job commands of a real main window, which are start, send, save and the G-code listing,
 * against a test protocol that records what it is given. A test puts operations into the shared
 * registry of theApp, sets the text the protocol is to generate, issues the command and then
 * compares the recorded jobs, uploads or list rows. File choosers and message boxes are answered
 * by recorders, so nothing waits for a user. The last test needs no job: it makes a network search
 * fail and looks at the box that results.
 */
#include "mainwindow/MainWindow.h"

#include "JobWindowFixture.h"

#include "app/widgets/FileDialogs.h"
#include "machine/JobDispatcher.h"
#include "machine/tests/JobDispatchTestSupport.h"
#include "net/FerryloftConnection.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QListView>
#include <QMenu>
#include <QStringListModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives the same paths to every request and does not use them up. Until a test sets them the list
// is empty, which stands for no file chosen.
class ChosenFiles : public FileDialogResponder
{
public:
    QStringList answer(const FileDialogRequest& request) override
    {
        requests << request;
        return paths;
    }
    QList<FileDialogRequest> requests;
    QStringList paths;
};

class MainWindowJobsTest : public JobWindowFixture
{
protected:
    void SetUp() override
    {
        // Installed before the base fixture starts and removed after it has ended, so a file
        // request made in between cannot open a real dialog.
        SetFileDialogResponder(&files);
        JobWindowFixture::SetUp();
    }
    void TearDown() override
    {
        JobWindowFixture::TearDown();
        // The tool state is shared through theApp; flags set by one test would change the start
        // checklist of the next.
        theApp.toolModel.Reset();
        SetFileDialogResponder(nullptr);
    }

    // An outline profile of a rectangle on the current page.
    CutSetting* AddOutline(const QString& name, float x, float y)
    {
        PathShape* rect = MakeRect(x, y, 20, 20);
        rect->SetLayer(theApp.layers.value(0));
        window->project()->AddShape(rect, false);
        auto* op = new Cut_Profile;
        op->name = name;
        op->startDepth = 0;
        op->finalDepth = 2;
        op->passDepth = 1;
        op->feedRate = 20;
        op->spindleSpeed = 12000;
        op->ToolDef.type = ToolKind_EndMill;
        op->ToolDef.diameter = 3.0f;
        // The operation is registered first and the shape assigned to it afterwards.
        theApp.cutRegistry->AddCut(op);
        theApp.cutRegistry->AssignShape(rect, op);
        return op;
    }

    ChosenFiles files;
};

} // namespace

TEST_F(MainWindowJobsTest, StartInTheWindowBuildsAndStreamsTheJobWithTheTickHeld)
{
    AddOutline("Outline", 20, 20);
    ASSERT_TRUE(window->startCurrentJob);
    bool tickHeld = false;
    // The hold lasts only while the job is being built, so it is sampled from inside the
    // generator; after startCurrentJob returns, the tick runs again.
    protocol.onGenerate = [&] { tickHeld = window->TickSuspended(); };
    protocol.output = "(Outline @ 1)\nG1 X20 Y20\n";
    window->startCurrentJob();
    // When nothing was sent, the text of the first message box says why.
    ASSERT_EQ(protocol.sent.size(), 1)
        << (answers.requests.isEmpty() ? "" : qPrintable(answers.requests[0].text));
    EXPECT_EQ(protocol.sent[0].gcode, protocol.output);
    EXPECT_EQ(protocol.builtOperations, 1);
    EXPECT_TRUE(tickHeld);
    EXPECT_FALSE(window->TickSuspended());
    EXPECT_EQ(theApp.runType, 1);
}

TEST_F(MainWindowJobsTest, SendCountsTheSendNameOnAndSaveWritesTheChosenFile)
{
    AddOutline("Outline", 20, 20);
    device.Settings.insert("AutoIncrementFilename", true);
    // The trailing number is counted on as a whole: job9 becomes job10, one character longer.
    window->project()->lastSendName = "job9";
    EXPECT_TRUE(window->RequestJob(JOB_SEND, nullptr));
    ASSERT_EQ(protocol.uploads.size(), 1);
    EXPECT_EQ(protocol.uploads[0].sendName, QByteArray("job10"));

    const QString path = settings.filePath("out.nc");
    files.paths = { path };
    EXPECT_TRUE(window->RequestJob(JOB_SAVE, nullptr));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is opened without text mode, so the \r\n line ends are compared exactly as written.
    EXPECT_EQ(file.readAll(), QByteArray("G0 X0 Y0\r\nG1 X10\r\n"));
    // Only the save asked for a file; the send before it must not have.
    ASSERT_EQ(files.requests.size(), 1);
    EXPECT_EQ(files.requests[0].mode, SaveFile);
}

TEST_F(MainWindowJobsTest, TheGCodeViewFillsTheListAndJumpsToAnOperation)
{
    AddOutline("Outline", 20, 20);
    // Both operations have the same name on purpose: only the number in the comment line tells
    // them apart, so the jump cannot go by name.
    AddOutline("Outline", 60, 60);
    protocol.output = "G90\n(Outline @ 1)\nG1 X20\n(Outline @ 2)\nG1 X60\n";
    window->show();
    window->SetControlMode(true);
    ASSERT_TRUE(window->ControlMode());
    EXPECT_TRUE(window->RequestJob(JOB_GCODE_VIEW, nullptr));

    auto* list = window->findChild<QListView*>(QStringLiteral("listOperations"));
    ASSERT_NE(list->model(), nullptr);
    // Five lines and the empty one after the last line break make six rows.
    EXPECT_EQ(list->model()->rowCount(), 6);
    EXPECT_EQ(list->model()->index(3, 0).data().toString(), QString("(Outline @ 2)"));
    EXPECT_EQ(list->contextMenuPolicy(), Qt::CustomContextMenu);

    QStringList items;
    // Takes the place of the menu's blocking exec and runs while the signal below is being
    // emitted, so the items are filled in when emit returns.
    window->execContextMenu = [&](QMenu* menu, const QPoint&) {
        QAction* second = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            // Cuts off the shortcut, which follows a tab in the text, and marks disabled entries.
            items << action->text().section(QLatin1Char('\t'), 0, 0) + (action->isEnabled() ? "" : " (off)");
            if (action->text() == QLatin1String("2. Outline")) second = action;
        }
        // The user picks the second operation while the menu is open.
        if (second) second->trigger();
    };
    emit list->customContextMenuRequested(QPoint(1, 1));
    EXPECT_EQ(items,
        QStringList({ "Find...", "Find Next (off)", "Find Previous (off)",
            "Jump to start of operation: (off)", "1. Outline", "2. Outline" }));
    // Row 3, counted from 0, is "(Outline @ 2)", the start of the second operation.
    EXPECT_EQ(list->currentIndex().row(), 3);

    // Start while the list shows the job: the buffer goes out as it is.
    const int generated = protocol.generateCalls;
    // A job generated afresh would now read "other", so sending the old text proves that the
    // buffer in the list was used.
    protocol.output = "other\n";
    window->startCurrentJob();
    EXPECT_EQ(protocol.generateCalls, generated);
    ASSERT_EQ(protocol.sent.size(), 1);
    EXPECT_EQ(protocol.sent[0].gcode, QByteArray("G90\n(Outline @ 1)\nG1 X20\n(Outline @ 2)\nG1 X60\n"));

    // A new listing replaces the old one.
    EXPECT_TRUE(window->RequestJob(JOB_GCODE_VIEW, nullptr));
    // Objects released with deleteLater go only when this event is delivered. Without this line
    // the old model could still be counted among the children of the list.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(list->findChildren<QStringListModel*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    // "other" and the empty row after its line break.
    EXPECT_EQ(list->model()->rowCount(), 2);
}

TEST_F(MainWindowJobsTest, NothingToOutputIsAWarningBox)
{
    // Zeroed and probed: the start checklist asks nothing.
    theApp.toolModel.state().SetFlagA(true);
    theApp.toolModel.state().SetFlagB(true);
    // No operation was added, so the start ends in the warning and nothing reaches the protocol.
    window->startCurrentJob();
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].icon, AlertIcon::Warning);
    EXPECT_EQ(answers.requests[0].title, QString("Nothing to Output"));
    EXPECT_EQ(answers.requests[0].buttons.size(), 1);
    EXPECT_TRUE(protocol.sent.isEmpty());
}

TEST_F(MainWindowJobsTest, ACompanionSearchThatCannotStartIsACriticalBox)
{
    FerryloftConnection connection;
    connection.setSearchBindAddress(QHostAddress(QStringLiteral("192.0.2.1"))); // not this computer's
    // Keeps any search datagram on this computer.
    connection.setBroadcastAddress(QHostAddress(QHostAddress::LocalHost));
    connection.startSearch();
    // The failure is reported before startSearch returns; no events have to run first.
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].icon, AlertIcon::Critical);
    EXPECT_EQ(answers.requests[0].title, QString("Error finding Ferryloft"));
    EXPECT_EQ(answers.requests[0].text,
        QString("It looks like there was an error finding Ferryloft on your network.\nPlease try again."));
}
