// The tick's prompts over a fake window: the paused job's question, the
// device-size mismatch and the connection-lost help.

#include "mainwindow/window/MachinePrompts.h"

#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "testsupport/ScriptedMessageBoxResponders.h"

#include <QJsonValue>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using ScriptedAnswers = ButtonScriptResponder;

struct Reconnection
{
    UserDeviceDef* device;
    QString port;
    bool operator==(const Reconnection&) const = default;
};

// The window as the prompts see it: a parent, its preferences, the port
// list, and records of what was asked of it.
class FakePromptsHost : public MachinePromptsHost
{
public:
    QWidget* PromptParent() override { return &parent; }
    Preferences* PromptPreferences() override { return &preferences; }
    QString SelectedPort() override
    {
        ++portsAsked;
        return selectedPort;
    }
    void ReconnectDevice(UserDeviceDef* device, const QString& port) override
    {
        reconnections << Reconnection { device, port };
    }
    void OpenDocTopic(const QString& key) override { docs << key; }
    void ShowAlarm2Help() override { ++alarm2Helps; }

    QWidget parent;
    Preferences preferences;
    QString selectedPort;
    int portsAsked = 0;
    QList<Reconnection> reconnections;
    QStringList docs;
    int alarm2Helps = 0;
};

class MachinePromptsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMessageBoxResponder(&answers);
        theApp.protocol = protocol.get();
    }
    void TearDown() override
    {
        theApp.protocol = nullptr;
        theApp.currentDevice = nullptr;
        SetMessageBoxResponder(nullptr);
    }

    ScriptedAnswers answers;
    FakePromptsHost host;
    MachinePrompts prompts { host };
    std::unique_ptr<Protocol_GCode_Custom> protocol = std::make_unique<Protocol_GCode_Custom>(0);
};

// ---- The machine-status prompt.

TEST_F(MachinePromptsTest, TheFirstPauseOffersToSkipTheToolChange)
{
    protocol->chunkBreakPending = true;
    prompts.SetPendingStatus(QStringLiteral("Tool change: T2"));
    answers.replies = { "Skip Tool Change" };
    EXPECT_TRUE(prompts.ShowMachineStatus());
    ASSERT_EQ(answers.requests.size(), 1);
    const MessageRequest& box = answers.requests[0];
    EXPECT_EQ(box.title, "Machine Status");
    EXPECT_EQ(box.text, "Tool change: T2");
    EXPECT_EQ(box.parent, &host.parent);
    ASSERT_EQ(box.buttons.size(), 3);
    EXPECT_EQ(box.buttons[box.defaultIndex], "Continue");
    EXPECT_EQ(box.buttons[box.escapeIndex], "Abort");
    EXPECT_TRUE(box.buttons.contains("Skip Tool Change"));
    EXPECT_TRUE(protocol->skipNextToolProbe);
    EXPECT_FALSE(protocol->chunkBreakPending);
    EXPECT_TRUE(protocol->toolChangePromptShown);
}

TEST_F(MachinePromptsTest, AbortThenNoReturnsToTheTwoButtonBox)
{
    protocol->chunkBreakPending = true;
    prompts.SetPendingStatus(QStringLiteral("Pause"));
    answers.replies = { "Abort", "&No", "Continue" };
    EXPECT_TRUE(prompts.ShowMachineStatus());
    ASSERT_EQ(answers.requests.size(), 3);
    const MessageRequest& ask = answers.requests[1];
    EXPECT_EQ(ask.title, "Abort Job?");
    EXPECT_EQ(ask.text, "Are you sure you want to abort the job?");
    EXPECT_EQ(ask.buttons[ask.defaultIndex], "&No");
    const MessageRequest& again = answers.requests[2];
    EXPECT_EQ(again.text, "Pause");
    EXPECT_EQ(again.buttons, (QStringList { "Continue", "Abort" }));
    EXPECT_EQ(again.buttons[again.defaultIndex], "Abort");
    EXPECT_FALSE(protocol->skipNextToolProbe);
    EXPECT_FALSE(protocol->chunkBreakPending);
    EXPECT_FALSE(protocol->abortBetweenChunks);
}

TEST_F(MachinePromptsTest, AbortConfirmedLeavesTheWaitToTheStreamThread)
{
    protocol->chunkBreakPending = true;
    protocol->toolChangePromptShown = true;
    answers.replies = { "Abort", "&Yes" };
    EXPECT_FALSE(prompts.ShowMachineStatus());
    EXPECT_TRUE(protocol->abortBetweenChunks);
    EXPECT_TRUE(protocol->chunkBreakPending);
}

TEST_F(MachinePromptsTest, TheStreamThreadSeesTheSkipOnceTheWaitEnds)
{
    protocol->chunkBreakPending = true;
    std::atomic<int> seen { -1 };
    std::thread stream([this, &seen] {
        while (protocol->chunkBreakPending.load(std::memory_order_acquire))
            std::this_thread::yield();
        seen = protocol->skipNextToolProbe.load(std::memory_order_relaxed) ? 1 : 0;
    });
    answers.replies = { "Skip Tool Change" };
    EXPECT_TRUE(prompts.ShowMachineStatus());
    stream.join();
    EXPECT_EQ(seen, 1);
}

// The protocol went while the box was open: the answer reaches nobody and
// nothing breaks.
TEST_F(MachinePromptsTest, AnAnswerAfterTheProtocolWentIsDropped)
{
    protocol->toolChangePromptShown = true;
    answers.replies = { "Abort", "&Yes" };
    theApp.protocol = nullptr;
    EXPECT_FALSE(prompts.ShowMachineStatus());
    EXPECT_FALSE(protocol->abortBetweenChunks);
}

// ---- The size mismatch.

class SizeMismatchPromptTest : public MachinePromptsTest
{
protected:
    void SetUp() override
    {
        MachinePromptsTest::SetUp();
        device.Name = QStringLiteral("No such protocol");
        device.Width = 254;
        device.Height = 508;
        theApp.currentDevice = &device;
        protocol->sizeMismatch = true;
        protocol->firmwareTravel[0] = 127;
        protocol->firmwareTravel[1] = 25.4f;
        savedControlUnits = theApp.controlUnits.type;
    }
    void TearDown() override
    {
        theApp.controlUnits.SetType(savedControlUnits);
        MachinePromptsTest::TearDown();
    }
    UserDeviceDef device;
    int savedControlUnits = 0;
};

TEST_F(SizeMismatchPromptTest, TheSizesAreShownInTheControlUnitsAndIgnoreUnconfirmedReadsMore)
{
    theApp.controlUnits.SetType(3);
    answers.replies = { "Ignore", "&No" };
    prompts.ShowSizeMismatch();
    ASSERT_EQ(answers.requests.size(), 2);
    const MessageRequest& box = answers.requests[0];
    EXPECT_EQ(box.title, "Device Size Mismatch");
    const QString in = theApp.controlUnits.abbreviation;
    EXPECT_TRUE(box.text.contains(QStringLiteral("to 10.000%1 x 20.000%1 in device").arg(in)))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("as 5.000%1 x 1.000%1.").arg(in))) << box.text.toStdString();
    EXPECT_EQ(box.buttons[box.defaultIndex], "Update Device Settings");
    EXPECT_EQ(box.buttons[box.escapeIndex], "Ignore");
    EXPECT_EQ(answers.requests[1].title, "Are you sure?");
    EXPECT_EQ(host.docs, QStringList { "MachineSizeMismatch" });
    EXPECT_FALSE(device.Settings.contains("AllowSettingsFetch"));
    EXPECT_TRUE(host.reconnections.isEmpty());
}

TEST_F(SizeMismatchPromptTest, IgnoreConfirmedTurnsTheFetchOff)
{
    answers.replies = { "Ignore", "&Yes" };
    prompts.ShowSizeMismatch();
    EXPECT_EQ(device.Settings.value("AllowSettingsFetch"), QJsonValue(false));
    EXPECT_TRUE(host.docs.isEmpty());
}

// A serial device reconnects on the port of the port list; a placeholder
// entry leaves the device its own.
TEST_F(SizeMismatchPromptTest, UpdateTakesTheFirmwareTravelAndReconnects)
{
    const std::pair<const char*, const char*> rows[] = {
        { "ttyTEST", "ttyTEST" },
        { "(Auto)", "" },
        { "(Choose)", "" },
    };
    for (const auto& [listed, used] : rows) {
        SCOPED_TRACE(listed);
        prompts.ForgetSizeMismatchQuestion();
        host.reconnections.clear();
        host.portsAsked = 0;
        host.selectedPort = QString::fromUtf8(listed);
        device.Width = 254;
        answers.replies = { "Update Device Settings" };
        prompts.ShowSizeMismatch();
        EXPECT_EQ(device.Width, 127.0f);
        EXPECT_EQ(device.Height, 25.4f);
        EXPECT_EQ(host.portsAsked, 1);
        EXPECT_EQ(host.reconnections, (QList<Reconnection> { { &device, QString::fromUtf8(used) } }));
    }
}

// A network device keeps its own host: the port list's stale serial name is
// not its port. The question comes once per device chosen, not on every
// reconnect.
TEST_F(SizeMismatchPromptTest, UpdateKeepsANetworkDevicesConnectionAndAsksOncePerDevice)
{
    answers.replies = { "Read More" };
    prompts.ShowSizeMismatch();
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(host.docs, QStringList { "MachineSizeMismatch" });
    prompts.ShowSizeMismatch();
    EXPECT_EQ(answers.requests.size(), 1) << "asked again on a reconnect";

    prompts.ForgetSizeMismatchQuestion();
    host.selectedPort = QStringLiteral("ttyS0");
    device.ConnectionType = ConnectionType_TCP;
    answers.replies = { "Update Device Settings" };
    prompts.ShowSizeMismatch();
    EXPECT_EQ(answers.requests.size(), 2);
    EXPECT_EQ(device.Width, 127.0f);
    EXPECT_EQ(host.portsAsked, 0);
    EXPECT_EQ(host.reconnections, (QList<Reconnection> { { &device, QString() } }));
}

TEST_F(SizeMismatchPromptTest, NothingIsAskedWithoutTheMismatchFlagOrADevice)
{
    protocol->sizeMismatch = false;
    prompts.ShowSizeMismatch();
    EXPECT_TRUE(answers.requests.isEmpty());
    protocol->sizeMismatch = true;
    theApp.currentDevice = nullptr;
    prompts.ShowSizeMismatch();
    EXPECT_TRUE(answers.requests.isEmpty());
}

// ---- The connection-lost help.

struct ConnectionLostRow
{
    const char* reply;
    const char* doc;
    bool helperAfter;
};

TEST_F(MachinePromptsTest, TheConnectionLostHelpAnswers)
{
    const ConnectionLostRow rows[] = {
        { "Yes", "ConnLost", true }, { "No", nullptr, true }, { "Don't ask again", nullptr, false },
        { nullptr, nullptr, false }, // Escape
    };
    for (const ConnectionLostRow& row : rows) {
        host.preferences.ShowConnectionLostHelper = true;
        host.docs.clear();
        answers.replies = { row.reply ? QString::fromUtf8(row.reply) : QString() };
        prompts.ShowConnectionLostHelp();
        const MessageRequest& box = answers.requests.last();
        EXPECT_EQ(box.buttons[box.defaultIndex], "Yes");
        EXPECT_EQ(host.docs, row.doc ? QStringList { row.doc } : QStringList())
            << (row.reply ? row.reply : "Escape");
        EXPECT_EQ(host.preferences.ShowConnectionLostHelper, row.helperAfter)
            << (row.reply ? row.reply : "Escape");
    }
}

// The help names the link the device really uses, and the link kept when the
// loss was reported (taken once).
TEST_F(MachinePromptsTest, TheConnectionLostHelpNamesTheLinksKindAndTheKeptLink)
{
    UserDeviceDef device;
    theApp.currentDevice = &device;
    const std::pair<int, const char*> rows[] = {
        { ConnectionType_Serial, "your serial connection" },
        { ConnectionType_TCP, "your network connection" },
        { ConnectionType_LibUSB, "your USB connection" },
    };
    for (const auto& [type, words] : rows) {
        device.ConnectionType = type;
        answers.replies = { "No" };
        prompts.ShowConnectionLostHelp();
        EXPECT_TRUE(answers.requests.last().text.contains(QLatin1String(words))) << words;
    }
    prompts.KeepLostLinkName(QStringLiteral("ttyLOST"));
    answers.replies = { "No" };
    prompts.ShowConnectionLostHelp();
    EXPECT_TRUE(answers.requests.last().text.contains(QLatin1String("(ttyLOST)")))
        << answers.requests.last().text.toStdString();
    answers.replies = { "No" };
    prompts.ShowConnectionLostHelp();
    EXPECT_FALSE(answers.requests.last().text.contains(QLatin1String("ttyLOST")))
        << answers.requests.last().text.toStdString();
}

TEST_F(MachinePromptsTest, TheAlarmTwoHelpIsTheWindows)
{
    prompts.ShowAlarm2Help();
    EXPECT_EQ(host.alarm2Helps, 1);
}

} // namespace
