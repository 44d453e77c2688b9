/*
 * Runs a real MainWindow with a protocol that has no port and checks what the window's tick does
 * with messages posted from another thread. The fixture swaps the window's outward calls (console,
 * error banner, documentation, alarm help) for lambdas that record into its own fields, and
 * message boxes are answered from a script, so a test posts, lets the event loop run and compares
 * the records. The second fixture adds a current device whose size differs from the travel the
 * protocol reports. Window and protocol are joined through the global theApp, so setting up and
 * tearing down follow a fixed order.
 */
#include "mainwindow/MainWindow.h"

#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "project/Project.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <thread>

namespace {

// A G-code protocol without a port; the tests choose whether it may talk.
class TickProtocol : public Protocol_GCode_Custom
{
public:
    TickProtocol()
        : Protocol_GCode_Custom(0)
    {
    }
    bool AllowComms() override { return communicates; }
    bool communicates = true;
};

// Presses the buttons named in replies, one box after another; an unknown or
// missing name takes the box's Escape answer.
class ScriptedAnswers : public MessageBoxResponder
{
public:
    int answer(const MessageRequest& request) override
    {
        requests << request;
        const QString reply = replies.isEmpty() ? QString() : replies.takeFirst();
        // The reply has to equal the button text exactly, mnemonic included: "&No" and "No" are
        // different buttons here.
        const int index = int(request.buttons.indexOf(reply));
        return index >= 0 ? index : request.escapeIndex;
    }
    QStringList titles() const
    {
        QStringList list;
        for (const MessageRequest& r : requests)
            list << r.title;
        return list;
    }
    QList<MessageRequest> requests;
    QStringList replies;
};

struct Banner
{
    QString headline;
    QString detail;
    bool alarm;
    // Lets EXPECT_EQ compare whole lists of banners, so an extra or missing banner fails as well
    // as a wrong one.
    bool operator==(const Banner&) const = default;
};

class MainWindowTickTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        // Set before the window is made, so that what it reads or writes in the settings folder
        // stays in the temporary one.
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        window = std::make_unique<MainWindow>();
        protocol = new TickProtocol;
        // The callback comes from the window, so the window has to exist before the protocol can
        // be wired to it.
        protocol->msgCallback = window->MessageCallback();
        theApp.protocol = protocol;
        window->consoleLine = [this](const QString& line, int) { console << line; };
        window->showConsole = [this] { ++consoleRaised; };
        window->showDeviceError = [this](const QString& headline, const QString& detail, bool alarm) {
            banners << Banner { headline, detail, alarm };
        };
        window->openDoc = [this](const QString& key) { docs << key; };
        window->alarm2Help = [this] { ++alarm2Helps; };
        // A global that outlives the test; an alarm left by an earlier test would otherwise be
        // seen here.
        LastDeviceAlarm.clear();
    }

    void TearDown() override
    {
        // Both globals are cleared before the window and the protocol go, so nothing reaches a
        // deleted object through theApp.
        theApp.protocol = nullptr;
        theApp.currentDevice = nullptr;
        window.reset();
        // A reconnection closes the protocol through the window.
        delete protocol.data();
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
        LastDeviceAlarm.clear();
    }

    // Posts as the stream thread does: from a thread of its own.
    void PostFromThread(const QList<QPair<int, QString>>& messages)
    {
        // The join returns with the whole list posted, and the main thread's event loop has not
        // run meanwhile. Several messages given in one call are therefore all waiting when the
        // next tick comes.
        std::thread stream([this, messages] {
            for (const auto& m : messages)
                protocol->msgCallback->PostMessage(m.first, m.second);
        });
        stream.join();
    }

    // Lets the 250 ms tick and the 50 ms prompts run.
    void RunTicks(int ms = 700) { QTest::qWait(ms); }

    QTemporaryDir settings;
    ScriptedAnswers answers;
    // Turns null if the protocol is deleted elsewhere, and the delete in TearDown then does
    // nothing.
    QPointer<TickProtocol> protocol;
    std::unique_ptr<MainWindow> window;
    QStringList console;
    int consoleRaised = 0;
    QList<Banner> banners;
    QStringList docs;
    int alarm2Helps = 0;
};

TEST_F(MainWindowTickTest, StatusTextsGoToTheStatusLabelAndTheConsole)
{
    // Trailing blanks and the line end have to be gone in both places: "Idle  \r\n" arrives as
    // "Idle".
    PostFromThread({ { -1, "Idle  \r\n" } });
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->StatusLabel()->text() == "Idle"; }, 2000));
    EXPECT_EQ(console, QStringList { "Idle" });
    EXPECT_EQ(consoleRaised, 0);
}

// The machine session decides what each message shows (its own tests say
// which); the tick shows it through the window.
TEST_F(MainWindowTickTest, AnAlarmShowsTheBannerRaisesTheConsoleAndQueuesItsHelp)
{
    // Code 2 also carries the lost connection in the next test; there the text alone makes the
    // difference between a banner and a help box.
    PostFromThread({ { 2, "ALARM:2" } });
    RunTicks();
    EXPECT_EQ(banners, (QList<Banner> { { "ALARM:2", "Device reported an error.", true } }));
    EXPECT_EQ(LastDeviceAlarm, "ALARM:2");
    EXPECT_EQ(consoleRaised, 1);
    EXPECT_EQ(console, QStringList { "ALARM:2" });
    EXPECT_EQ(alarm2Helps, 1);
}

TEST_F(MainWindowTickTest, ConnectionLostQueuesItsHelpUnlessTurnedOff)
{
    // Fetched through the translation, so that the posted text follows the language in use instead
    // of assuming English.
    const QString lost = QCoreApplication::translate("gcode_thread", "Connection lost");
    answers.replies = { "No" };
    PostFromThread({ { 2, lost } });
    RunTicks();
    EXPECT_EQ(answers.titles(), QStringList { "Connection Lost - Common hardware issue" });
    EXPECT_TRUE(banners.isEmpty());

    theApp.preferences->ShowConnectionLostHelper = false;
    PostFromThread({ { 2, lost } });
    RunTicks();
    // Still the one request from the first round: with the preference off the second message opens
    // no box.
    EXPECT_EQ(answers.requests.size(), 1);
}

TEST_F(MainWindowTickTest, WithoutProtocolMessagesWaitButTheCommandPortIsPolled)
{
    int polls = 0;
    window->commandPortPoll = [&polls] { ++polls; };
    // Posting uses the fixture's own pointer, so a message can still arrive while the application
    // has no protocol.
    theApp.protocol = nullptr;
    PostFromThread({ { 0, "kept" } });
    RunTicks();
    EXPECT_TRUE(console.isEmpty());
    EXPECT_GT(polls, 0);

    theApp.protocol = protocol;
    EXPECT_TRUE(QTest::qWaitFor([this] { return console == QStringList { "kept" }; }, 2000));
}

TEST_F(MainWindowTickTest, DuringALongOperationNothingIsServiced)
{
    int polls = 0;
    window->commandPortPoll = [&polls] { ++polls; };
    window->SetLongOperation(true);
    PostFromThread({ { 0, "later" } });
    RunTicks();
    // Stricter than a missing protocol: the message waits here too, but the command port is not
    // polled either.
    EXPECT_TRUE(console.isEmpty());
    EXPECT_EQ(polls, 0);
    window->SetLongOperation(false);
    EXPECT_TRUE(QTest::qWaitFor([this] { return console == QStringList { "later" }; }, 2000));
}

TEST_F(MainWindowTickTest, TwoPausesInOneTickGiveTwoPromptsWithTheNewerText)
{
    protocol->toolChangePromptShown = true;
    answers.replies = { "Continue", "Continue" };
    // Both wait for the same tick. Each still gets its prompt, and the second prompt has to carry
    // the second text.
    PostFromThread({ { -2, "first" }, { -2, "second" } });
    RunTicks();
    ASSERT_EQ(answers.requests.size(), 2);
    EXPECT_EQ(answers.requests[1].title, "Machine Status");
    EXPECT_EQ(answers.requests[1].text, "second");
}

TEST_F(MainWindowTickTest, AModalDialogPutsTheAutoSaveOffAndZeroSecondsNeverSaves)
{
    window->project()->modified = true;
    window->StartAutoSaveTimer();
    ASSERT_NE(window->AutoSaveTimerId(), 0);
    // Carries the window's own timer id, so sending it by hand runs the auto-save handler at once,
    // without waiting for the interval.
    QTimerEvent autoSave(window->AutoSaveTimerId());

    QDialog dialog(window.get());
    dialog.setModal(true);
    dialog.show();
    ASSERT_NE(QApplication::activeModalWidget(), nullptr);
    const qint64 before = window->Documents().LastSaveTime();
    QCoreApplication::sendEvent(window.get(), &autoSave);
    // Instead of saving, the handler moves the last save time on by 10: a time of 1000 would
    // become 1010.
    EXPECT_EQ(window->Documents().LastSaveTime(), before + 10);
    dialog.hide();

    // The project is still modified and no dialog is in the way, so the zero alone keeps the save
    // from happening.
    theApp.preferences->AutoSaveSeconds = 0;
    QCoreApplication::sendEvent(window.get(), &autoSave);
    EXPECT_TRUE(window->Documents().AutoSaveFilePath().isEmpty());
    EXPECT_TRUE(window->project()->modified);
}

// ---- The size mismatch and the connection-lost help.

class MainWindowSizeMismatchTest : public MainWindowTickTest
{
protected:
    // The base set-up comes first because it makes the protocol whose travel is filled in below.
    void SetUp() override
    {
        MainWindowTickTest::SetUp();
        device.Name = QStringLiteral("No such protocol");
        device.Width = 254;
        device.Height = 508;
        // theApp keeps a plain pointer to a member of the fixture; the base TearDown clears it
        // before that member is destroyed.
        theApp.currentDevice = &device;
        protocol->sizeMismatch = true;
        protocol->firmwareTravel[0] = 127;
        protocol->firmwareTravel[1] = 25.4f;
        savedControlUnits = theApp.controlUnits.type;
    }
    void TearDown() override
    {
        theApp.controlUnits.SetType(savedControlUnits);
        MainWindowTickTest::TearDown();
    }
    UserDeviceDef device;
    int savedControlUnits = 0;
};

TEST_F(MainWindowSizeMismatchTest, TheSizesAreShownInTheControlUnits)
{
    theApp.controlUnits.SetType(3);
    // Choosing Ignore leads to a second box that asks for confirmation, so two replies are needed.
    answers.replies = { "Ignore", "&No" };
    PostFromThread({ { -3, "size" } });
    RunTicks();
    ASSERT_EQ(answers.requests.size(), 2);
    const MessageRequest& box = answers.requests[0];
    EXPECT_EQ(box.title, "Device Size Mismatch");
    const QString in = theApp.controlUnits.abbreviation;
    // The sizes are set in millimetres and shown divided by 25.4: 254 x 508 gives 10 x 20 for the
    // device, 127 x 25.4 gives 5 x 1 for the firmware.
    EXPECT_TRUE(box.text.contains(QStringLiteral("to 10.000%1 x 20.000%1 in device").arg(in)))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("as 5.000%1 x 1.000%1.").arg(in))) << box.text.toStdString();
    EXPECT_EQ(box.buttons[box.defaultIndex], "Update Device Settings");
    EXPECT_EQ(box.buttons[box.escapeIndex], "Ignore");
    EXPECT_EQ(answers.requests[1].title, "Are you sure?");
    EXPECT_EQ(docs, QStringList { "MachineSizeMismatch" });
    // "&No" in the second box leaves the device's settings without this key.
    EXPECT_FALSE(device.Settings.contains("AllowSettingsFetch"));
}

} // namespace
