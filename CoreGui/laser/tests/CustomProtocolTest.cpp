/*
 * Tests the custom G-code protocol without a controller: settings come from a UserDeviceDef and
 * the stream thread is replaced by a FakeStreamLink that records what it is given. Ordinary
 * commands pass through one slot: the protocol fills pendingCommand and sets commandPending, the
 * thread takes the command by clearing that flag, and CompleteItem reports the result and frees
 * the slot. Realtime bytes skip the slot and go straight to the link. Where a reply is needed, the
 * test or a helper thread plays the stream thread by changing these shared fields itself.
 */
#include "FakeStreamLink.h"

#include "CoreGui/laser/CustomGCodeDefinition.h"
#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/GCodeTemplateEngine.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "CoreGui/laser/ZeroZSequence.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <type_traits>

namespace {

// The device is declared before the protocol, which keeps a pointer to it, so it is destroyed
// after the protocol.
struct CustomFixture : ::testing::Test
{
    void Bind(const char* flavor, QJsonObject extra = {})
    {
        // Replaces all earlier settings, so a second Bind in a test starts clean. The flavour is
        // inserted afterwards and wins over one in extra.
        device.Settings = extra;
        device.Settings.insert("GCodeFlavor", QString::fromLatin1(flavor));
        protocol.SetDevice(&device);
    }
    FakeStreamLink* AttachLink()
    {
        // No test deletes the link; once attached it belongs to the protocol.
        auto* link = new FakeStreamLink;
        protocol.AttachStreamThread(link);
        // Waits count polls, so a 2 ms interval makes a wait of ten polls give up after about 20
        // ms.
        protocol.pollIntervalMs = 2;
        return link;
    }
    UserDeviceDef device;
    Protocol_GCode_Custom protocol { 1 };
};

} // namespace

TEST_F(CustomFixture, OptionTableShape)
{
    const QList<ProtocolOption> table = protocol.GetOptionTable();
    // Fatal, because rows 10 and 21 are indexed below.
    ASSERT_EQ(table.size(), 25);
    int shown = 0, groups = 0;
    for (const ProtocolOption& o : table) {
        shown += (o.ApplicationKind == 255 || o.ApplicationKind == 2) ? 1 : 0;
        // The three rows of type 5 are group headings with no stored value, which leaves 25 - 3 =
        // 22 real options.
        groups += o.Type == 5 ? 1 : 0;
        EXPECT_FALSE(o.Label.isEmpty()) << o.Name.toStdString();
    }
    EXPECT_EQ(shown, 19);
    EXPECT_EQ(groups, 3);
    EXPECT_EQ(table[0].ChoiceValues, (QVariantList { false, true }));
    EXPECT_EQ(table[10].Name, "AirPowerMax");
    EXPECT_EQ(table[10].UnitsMode, 3);
    EXPECT_EQ(table[21].EnabledBy, QStringList { "HasVacuum" });
    EXPECT_EQ(table[21].Group, "AbortAuxGroup");
}

TEST_F(CustomFixture, LoadWritesEveryOptionBack)
{
    // Two unusable values, which loading must replace: -5 becomes 100 and the empty extension
    // becomes the flavour's "nc".
    Bind("grbl", QJsonObject { { "AirPowerMax", -5 }, { "SaveFileExtension", "" } });
    QStringList expected;
    for (const ProtocolOption& o : protocol.GetOptionTable())
        if (o.Type != 5) expected << o.Name;
    // Two keys are written back without a row in the table: 22 + 2 gives the 24 expected.
    expected << "HasAir"
             << "Laser2_OnlyOneAtOnce";
    ASSERT_EQ(expected.size(), 24);
    for (const QString& k : expected)
        EXPECT_TRUE(device.Settings.contains(k)) << k.toStdString();
    // The fallback is true, so a missing key would fail here instead of passing as false.
    EXPECT_FALSE(device.Settings.value("ToolStateIsAutomatic").toBool(true));
    EXPECT_TRUE(device.Settings.value("Laser2_OnlyOneAtOnce").toBool());
    EXPECT_DOUBLE_EQ(device.Settings.value("AirPowerMax").toDouble(), 100);
    EXPECT_EQ(device.Settings.value("SaveFileExtension").toString(), "nc");
    EXPECT_EQ(device.Settings.value("EscapeChar").toString(), "^");
}

TEST_F(CustomFixture, CommentCharacters)
{
    struct Case
    {
        const char* chars;
        // A null close character means that the comment runs to the end of the line. An empty
        // setting acts like ";".
        QChar open, close;
    } cases[] = { { "()", '(', ')' }, { "", ';', QChar() }, { ";", ';', QChar() } };
    for (const Case& c : cases) {
        Bind("grbl", QJsonObject { { "CommentChars", c.chars } });
        EXPECT_EQ(protocol.commentOpen, c.open) << c.chars;
        EXPECT_EQ(protocol.commentClose, c.close) << c.chars;
        EXPECT_EQ(protocol.Engine()->commentOpen, c.open);
    }
}

TEST_F(CustomFixture, OverrideBytes)
{
    Bind("grbl");
    EXPECT_FALSE(protocol.OverrideFeed(0)); // no stream thread
    FakeStreamLink* link = AttachLink();
    // The order fixes the expected bytes: feed steps 0, 1, 2, -1, -2 give 90, 93, 91, 94, 92, and
    // the same power steps give 99, 9c, 9a, 9d, 9b.
    for (int step : { 0, 1, 2, -1, -2 })
        EXPECT_TRUE(protocol.OverrideFeed(step));
    for (int step : { 0, 1, 2, -1, -2 })
        EXPECT_TRUE(protocol.OverridePower(step));
    // Steps outside -2 to 2 are refused, and the exact comparison below shows that they sent no
    // byte.
    EXPECT_FALSE(protocol.OverrideFeed(5));
    EXPECT_FALSE(protocol.OverridePower(-3));
    EXPECT_TRUE(protocol.ToggleSpindleOverride());
    EXPECT_TRUE(protocol.ToggleCoolantOverride());
    EXPECT_TRUE(protocol.ToggleVacuumOverride());
    EXPECT_EQ(link->realtime,
        QByteArray::fromHex("9093919492"
                            "999c9a9d9b"
                            "9ea0a1"));

    // The link is still attached, so the refusal comes from the flavour and not from a missing
    // thread.
    Bind("marlin");
    EXPECT_FALSE(protocol.SupportsOverrides());
    EXPECT_FALSE(protocol.OverrideFeed(0));
}

TEST_F(CustomFixture, RawCommandsAndRealtimeBytes)
{
    Bind("grbl");
    FakeStreamLink* link = AttachLink();
    link->busy = true;
    // A realtime character passes even while the link is busy, and its line feed is dropped.
    EXPECT_TRUE(protocol.SendRawCommand("!\n", false));
    EXPECT_EQ(link->realtime, "!");
    // An ordinary line is refused while busy, and must not stay behind in the slot to be sent
    // later.
    EXPECT_FALSE(protocol.SendRawCommand("G0 X10\n", false));
    EXPECT_FALSE(protocol.commandPending);
    link->busy = false;
    EXPECT_TRUE(protocol.SendRawCommand("G0 X10\n", false));
    EXPECT_EQ(protocol.pendingCommand, "G0 X10\n");
    EXPECT_TRUE(protocol.commandPending);

    Bind("marlin");
    EXPECT_FALSE(protocol.SendRawCommand("\n", false));
    EXPECT_FALSE(protocol.SendRawCommand("", false));
}

TEST_F(CustomFixture, CommandWithTimeoutReportsItsOwnReply)
{
    Bind("grbl");
    FakeStreamLink* link = AttachLink();
    // An earlier command left a success behind; the link drops before this one is answered.
    protocol.lastJobComplete = true;
    // With progress reported the wait does not give up by itself, so the dropped link is what ends
    // it. The old success flag must not be returned as this command's result.
    link->advancing = true;
    std::thread dropper([&] {
        QThread::msleep(10);
        link->connected = false;
    });
    EXPECT_FALSE(protocol.SendCommandWithTimeout("G0 X1\n", true));
    dropper.join();

    struct Case
    {
        bool ok;
    } cases[] = { { true }, { false } };
    link->advancing = true;
    for (const Case& c : cases) {
        link->connected = true;
        // The command before was never completed and still holds the slot, so it is freed by hand.
        protocol.commandSlotFree = true;
        protocol.commandPending = false;
        // Set to the opposite of the expected result, so a stale flag cannot pass the test.
        protocol.lastJobComplete = !c.ok;
        std::thread answerer([&] {
            // Plays the stream thread: wait for the command, take it, then report its result.
            // Completing before the command is handed over would answer nothing.
            while (!protocol.commandPending)
                QThread::msleep(1);
            protocol.commandPending = false;
            protocol.CompleteItem(c.ok);
        });
        EXPECT_EQ(protocol.SendCommandWithTimeout("G0 X2\n", true), c.ok);
        answerer.join();
    }
}

TEST_F(CustomFixture, CommandWithTimeoutGivesUpWithoutProgress)
{
    Bind("grbl");
    // This link reports no progress, so the wait runs out.
    AttachLink();
    EXPECT_FALSE(protocol.SendCommandWithTimeout("G4 P10\n", true));
    EXPECT_TRUE(protocol.commandPending); // the command stays with the thread
    // The slot is taken: the next command waits 10 polls and is refused.
    EXPECT_FALSE(protocol.SendCommandWithTimeout("G0\n", false));
    // 2 is the refusal code: here the slot is taken, in the next test there is no link.
    EXPECT_EQ(protocol.SendJob("G0\n", 0, 1), 2);
}

TEST_F(CustomFixture, SendJobChunks)
{
    Bind("grbl");
    EXPECT_EQ(protocol.SendJob("G0\n", 0, 0), 2); // not connected
    AttachLink();
    int splits = 0;
    // Stands in for the splitter and cuts after three bytes: "G0\n" and "@T\nG1\n", with one
    // directive between the two chunks.
    protocol.splitJobAtDirectives = [&](const QByteArray& g, QList<JobDirective>& d) {
        ++splits;
        d.append(JobDirective { 1, QString() });
        return QList<QByteArray> { g.left(3), g.mid(3) };
    };
    EXPECT_EQ(protocol.SendJob("G0\n@T\nG1\n", 0, 0), 0);
    EXPECT_EQ(splits, 1);
    EXPECT_EQ(protocol.jobChunks.size(), 2);
    EXPECT_TRUE(protocol.commandIsStream);

    // Frees the slot; without this the next SendJob would be refused with 2.
    protocol.CompleteItem(true);
    // The last argument decides: with 0 the job went through the splitter, with 1 it is handed
    // over whole and the split count stays at 1.
    EXPECT_EQ(protocol.SendJob("G0\n@T\nG1\n", 0, 1), 0);
    EXPECT_EQ(splits, 1);
    EXPECT_EQ(protocol.jobChunks, QList<QByteArray> { "G0\n@T\nG1\n" });
}

TEST_F(CustomFixture, ShutdownStopsThreadOnce)
{
    Bind("grbl");
    FakeStreamLink* link = AttachLink();
    link->stopsCleanly = false;
    int* terminated = &link->terminateCalls;
    (void)terminated;
    protocol.Shutdown();
    EXPECT_EQ(protocol.StreamThread(), nullptr);
    // A second call finds no thread left and must do nothing.
    protocol.Shutdown();
    EXPECT_FALSE(protocol.IsConnected());
    // -1 stands for no stream thread; with one attached, progress starts at 0.
    EXPECT_FLOAT_EQ(protocol.GetJobProgress(), -1.0f);
}

TEST_F(CustomFixture, StopWhileBusyRequestsStop)
{
    Bind("grbl", QJsonObject { { "HasVacuum", true } });
    FakeStreamLink* link = AttachLink();
    link->busy = true;
    // The application object is global, so the value is set to something other than 0 first to
    // make the reset visible.
    theApp.runType = 1;
    EXPECT_TRUE(protocol.Stop(0));
    EXPECT_TRUE(link->stopRequested);
    EXPECT_EQ(theApp.runType, 0);
    // The accessories go off after the stop, through the thread.
    EXPECT_FALSE(protocol.commandPending);
}

TEST_F(CustomFixture, NetworkPortDefault)
{
    // Even with no device bound there is a port to use, the default 23.
    Protocol_GCode_Custom bare(1);
    quint16 port = 0;
    EXPECT_TRUE(bare.GetNetworkPort(port));
    EXPECT_EQ(port, 23);
    Bind("grbl", QJsonObject { { "NetworkPort", 8080 } });
    EXPECT_TRUE(protocol.GetNetworkPort(port));
    EXPECT_EQ(port, 8080);
}

TEST_F(CustomFixture, CommandBuilders)
{
    // The block text alone is not enough: without the HasCoolant setting the command stays empty.
    Bind("grbl", QJsonObject { { "GCodeBlocks", QJsonObject { { "coolant_on", "M8" } } } });
    EXPECT_TRUE(protocol.CoolantOnCommand().isEmpty()); // no coolant on this machine
    EXPECT_EQ(protocol.ToolOnCommand(12000), "M3 S12000\n");
    // The block holds the escape text \x18; the command is the single byte it denotes, with no
    // line end.
    EXPECT_EQ(protocol.AbortCommand(0), QByteArray(1, '\x18'));
    EXPECT_EQ(protocol.HomeCommand(), "$H\n");
    EXPECT_EQ(protocol.PauseCommand(), "!");
    EXPECT_EQ(protocol.MetricModalCommand(), "G21");
    EXPECT_EQ(protocol.EndCommand(), "M2\n");
    EXPECT_TRUE(protocol.CanFire());
    // Power given to FireOnCommand is a percentage of the S scale: 1 % of 1000 gives S10.
    // ToolOnCommand above takes its S value as it is.
    protocol.SetSScale(1000);
    EXPECT_EQ(protocol.FireOnCommand(1), "M3\nG1 F100 S10\n");
    EXPECT_EQ(protocol.GetToolCount(), 1);

    Bind("grbl",
        QJsonObject { { "HasCoolant", true },
            { "GCodeBlocks", QJsonObject { { "coolant_on", "M8" }, { "metric_modal", "G21 ;metric" } } } });
    EXPECT_EQ(protocol.CoolantOnCommand(), "M8\n");
    // The comment is stripped from the command, yet the block still counts as changed, because its
    // stored text is what is compared.
    EXPECT_EQ(protocol.MetricModalCommand(), "G21");
    EXPECT_FALSE(protocol.IsBlockAtDefault("metric_modal"));
    EXPECT_TRUE(protocol.IsBlockAtDefault("home"));

    Bind("marlin");
    // The marlin block itself has the text "G0"; the command is left empty for this flavour all
    // the same.
    EXPECT_TRUE(protocol.EndCommand().isEmpty());
    EXPECT_EQ(protocol.GetStatusCommand(), "M114\n");
}

TEST_F(CustomFixture, SetCustomBlocksDropsDefaults)
{
    Bind("grbl");
    FakeStreamLink* link = AttachLink();
    // Texts equal to the default ("home", "metric_modal") and the empty "abort" are not stored. An
    // unknown name is stored, although the engine takes no such block.
    protocol.SetCustomBlocks(QVariantMap { { "home", "$H" }, { "tool_on", "M4 S{spindlespeed}" },
        { "metric_modal", "G21" }, { "abort", "" }, { "not_a_block", "M0" } });
    const QJsonObject stored = device.Settings.value("GCodeBlocks").toObject();
    // QJsonObject returns its keys sorted, so this order does not depend on the insertion.
    EXPECT_EQ(stored.keys(), (QStringList { "not_a_block", "tool_on" }));
    EXPECT_EQ(protocol.Engine()->GetBlockText("tool_on"), "M4 S{spindlespeed}");
    // The running link is told of the metric command at once, without a reconnect.
    EXPECT_EQ(link->metric, "G21");
    EXPECT_TRUE(link->imperial.isEmpty());

    // Changing a single block updates the engine and the stored settings together.
    protocol.SetBlockText("tool_probe", "G38.2 Z-50 F100");
    EXPECT_EQ(protocol.Engine()->GetBlockText("tool_probe"), "G38.2 Z-50 F100");
    EXPECT_TRUE(device.Settings.value("GCodeBlocks").toObject().contains("tool_probe"));
}

TEST_F(CustomFixture, OutputFileExtensions)
{
    Protocol_GCode_Custom bare(1);
    EXPECT_EQ(bare.GetOutputFileExtensions(), (QStringList { "gc", "g", "gcode", "txt", "nc", "ngc" }));
    Bind("grbl", QJsonObject { { "SaveFileExtension", "nc" } });
    // The device's own extension moves to the front and is not listed twice.
    EXPECT_EQ(protocol.GetOutputFileExtensions(), (QStringList { "nc", "gc", "g", "gcode", "txt", "ngc" }));
    EXPECT_EQ(device.Settings.value("LastExportExt").toString(), "nc");
}

TEST_F(CustomFixture, FlavourCapabilities)
{
    struct Case
    {
        const char* key;
        // The capabilities are independent of each other: gerbil_stm is outside the Grbl family
        // but has probe split and jog, while grbl_m3 is inside it and cannot jog.
        bool grbl, split, jog, lineEnding;
    } cases[] = {
        { "grbl", true, true, true, true },
        { "grbl_m3", true, true, false, true },
        { "gerbil_stm", false, true, true, true },
        { "marlin", false, false, false, true },
        { "rrf_http", false, false, false, false },
        { "linuxcnc", false, false, false, true },
    };
    for (const Case& c : cases) {
        Bind(c.key);
        EXPECT_EQ(protocol.IsGrblFamily(), c.grbl) << c.key;
        EXPECT_EQ(protocol.SupportsToolProbeSplit(), c.split) << c.key;
        EXPECT_EQ(protocol.SupportsJogCommand(), c.jog) << c.key;
        EXPECT_EQ(protocol.OffersLineEndingOption(), c.lineEnding) << c.key;
    }
    // Either side can forbid communication: here the flavour's profile does, and below the device
    // setting does for a flavour that allows it.
    Bind("linuxcnc");
    EXPECT_FALSE(protocol.AllowComms());
    Bind("grbl", QJsonObject { { "AllowComms", false } });
    EXPECT_FALSE(protocol.CanCommunicate());
    EXPECT_TRUE(protocol.IsJogLimitError("error:15 travel"));
    // The match is case sensitive.
    EXPECT_FALSE(protocol.IsJogLimitError("Error:15"));
}

TEST_F(CustomFixture, DeviceSettingsLoad)
{
    // Set before the load, since LoadDeviceSettings turns it into homeOnConnect.
    device.HomeOnStartup = true;
    Bind("smoothie",
        QJsonObject { { "UserOriginX", 12.5 }, { "SkipWhiteFlag", true }, { "SkipWhiteSpeed", 0 },
            { "SmoothieClustering", true }, { "GCodeClustering", false }, { "TransferMode", 3 },
            { "NegativeWorkspace", true }, { "S_Scale", 255 }, { "TargetBufferSize", 64 } });
    protocol.LoadDeviceSettings();
    EXPECT_FLOAT_EQ(protocol.userOriginX, 12.5f);
    EXPECT_TRUE(protocol.skipWhiteAtRapid);
    EXPECT_FALSE(protocol.clustering); // the second key wins
    // The stored 3 is not taken over as it is; the protocol ends up with mode 1.
    EXPECT_EQ(protocol.transferMode.load(), 1);
    EXPECT_TRUE(protocol.negativeWorkspace);
    // Follows from NegativeWorkspace, which turns the Y direction round.
    EXPECT_FLOAT_EQ(protocol.ySign, -1.0f);
    EXPECT_FLOAT_EQ(protocol.sScale, 255);
    EXPECT_EQ(protocol.targetBufferSize, 64);
    EXPECT_TRUE(protocol.homeOnConnect);
    EXPECT_EQ(protocol.Engine()->powerDecimals, 3);
    // The profile keeps the flavour's 248 while the live buffer size is the device's 64, so an
    // override never changes the defaults.
    EXPECT_EQ(protocol.profile.TargetBufferSize, 248);

    Bind("grbl");
    protocol.LoadDeviceSettings();
    // The power decimals belong to the flavour and must be set again on a rebind, or smoothie's 3
    // would remain.
    EXPECT_EQ(protocol.Engine()->powerDecimals, 1);
    EXPECT_EQ(protocol.Engine()->axisDecimals, 3);
    EXPECT_EQ(protocol.profile.S_Scale, 1000);
}

TEST_F(CustomFixture, CrLfLineEndingsFollowTheDeviceSetting)
{
    struct Case
    {
        const char* flavor;
        bool crlf;
        QByteArray in, out;
    } cases[] = {
        { "grbl", true, "G0 X1\nG1 Y2\n", "G0 X1\r\nG1 Y2\r\n" },
        // Lines already ended by CR LF stay as they are; an LF first gets one too.
        { "grbl", true, "\nG0\r\nG1\n\nM5", "\r\nG0\r\nG1\r\n\r\nM5" },
        { "marlin", true, "A\rB\n", "A\rB\r\n" },
        { "grbl", true, "G0 X1", "G0 X1" },
        { "grbl", true, "", "" },
        { "grbl", false, "G0\nG1\n", "G0\nG1\n" },
        // The network flavours do not offer the option, so a stored "true" is ignored.
        { "rrf_http", true, "G0\nG1\n", "G0\nG1\n" },
    };
    for (const Case& c : cases) {
        Bind(c.flavor, QJsonObject { { "GCodeUseCRLF", c.crlf } });
        // The line ending choice is read here, so it must run between Bind and the conversion.
        protocol.LoadDeviceSettings();
        QByteArray gcode = c.in;
        // Converts in place. A CR not followed by LF is left alone, as in "A\rB\n", and text
        // without any LF comes out unchanged.
        protocol.ConvertLineEndings(gcode);
        EXPECT_EQ(gcode, c.out) << c.flavor << " " << c.in.toStdString();
        // A second pass finds nothing left to convert.
        protocol.ConvertLineEndings(gcode);
        EXPECT_EQ(gcode, c.out) << c.flavor;
    }
}

// An idle machine is stopped by the thread as a moving one is (hold, then
// reset), and the accessories go off once it is reset.
TEST_F(CustomFixture, StopWhileIdleGoesThroughTheThreadWithAccessoriesOff)
{
    Bind("grbl",
        QJsonObject { { "HasVacuum", true }, { "GCodeBlocks", QJsonObject { { "vacuum_off", "M11" } } } });
    FakeStreamLink* link = AttachLink();
    EXPECT_TRUE(protocol.Stop(0));
    EXPECT_TRUE(link->stopRequested);
    EXPECT_TRUE(link->realtime.isEmpty()); // no reset byte past the hold
    // The accessory command travels with the stop as closing lines and not through the slot, where
    // it could be written ahead of the reset.
    EXPECT_EQ(link->closingLines, "M11\n");
    EXPECT_FALSE(protocol.commandPending);
}

TEST_F(CustomFixture, MixedLineSplitsRealtimeBytes)
{
    Bind("grbl");
    FakeStreamLink* link = AttachLink();
    EXPECT_TRUE(protocol.SendRawCommand("G0?X1\n", false));
    EXPECT_EQ(link->realtime, "?");
    // The "?" is lifted out and sent at once; what stood on either side is joined into one line
    // for the slot.
    EXPECT_EQ(protocol.pendingCommand, "G0X1\n");
}

// A sequence goes line by line whatever the device's transfer mode; one the
// thread did not take in time is called off, so that a thread that comes
// to it later writes none of it.
TEST_F(CustomFixture, CommandSequenceWaitsForTheThreadToTakeIt)
{
    Bind("grbl");
    AttachLink();
    // Mode 0 is chosen so that line by line sending can come just from the sequence itself.
    protocol.transferMode = 0;
    EXPECT_FALSE(protocol.SendCommandSequence("$$\n$#\n")); // nobody takes it
    // The count of lines taken doubles as the signal: this special value tells a late thread to
    // leave the sequence alone.
    EXPECT_EQ(protocol.sequenceLinesTaken.load(), Protocol_GCode_Base::SequenceCalledOff);
    EXPECT_TRUE(protocol.itemLineByLine);

    // Clears the abandoned sequence by hand, as a thread would, so the slot is free for the next
    // one.
    protocol.commandPending = false;
    protocol.CompleteItem(true);
    // Ten polls for the taker, a thread a loaded machine may run late.
    protocol.pollIntervalMs = 100;
    std::thread taker([&] {
        while (!protocol.commandPending)
            QThread::msleep(1);
        // Checked before commandPending is cleared, since the flag must be set by the time the
        // thread can see the command.
        EXPECT_TRUE(protocol.itemLineByLine);
        protocol.commandPending = false;
    });
    EXPECT_TRUE(protocol.SendCommandSequence("$$\n"));
    taker.join();
    EXPECT_TRUE(protocol.commandIsStream);
    EXPECT_EQ(protocol.sequenceLinesTaken.load(), 0) << "taken in time, it runs";
    // The sequence overrides the mode for its own item and leaves the device's setting as it was.
    EXPECT_EQ(protocol.transferMode.load(), 0);

    // A job handed over later goes as the device says.
    protocol.CompleteItem(true);
    ASSERT_EQ(protocol.SendJob("G1 X1\n", 0, 0), 0);
    EXPECT_FALSE(protocol.itemLineByLine);
}

// The Z zero's outcome from what the stream thread reports of its three
// lines (tool off, offset, zero); this test plays the thread. A line taken
// is out: once the wait gives up only its reply can still come.
TEST_F(CustomFixture, ZeroZSaysWhatTheControllerGot)
{
    using Outcome = ZeroZSequence::Outcome;
    Bind("grbl", QJsonObject { { "SuppressComments", true } });
    protocol.LoadDeviceSettings();
    FakeStreamLink* link = AttachLink();
    enum End
    {
        GaveUp,
        Complete,
        Refused,
        Failed
    };
    const struct
    {
        // Lines taken less lines answered tells what is still open. With 2 taken and 1 answered
        // the offset line is out without a reply, so its effect is unconfirmed; with 2 and 2 the
        // offset is done and the zero was never sent.
        int taken, answered;
        End end;
        Outcome outcome;
    } cases[] = {
        { 1, 0, GaveUp, Outcome::OffsetNotCleared },
        { 1, 1, GaveUp, Outcome::OffsetNotCleared },
        { 2, 1, GaveUp, Outcome::OffsetUnconfirmed },
        { 2, 2, GaveUp, Outcome::ZeroNotSet },
        { 3, 2, GaveUp, Outcome::ZeroUnconfirmed },
        { 3, 3, GaveUp, Outcome::Set },
        { 3, 3, Complete, Outcome::Set },
        { 1, 0, Refused, Outcome::OffsetNotCleared },
        { 2, 1, Refused, Outcome::OffsetNotCleared },
        { 3, 2, Refused, Outcome::ZeroNotSet },
        { 0, 0, Failed, Outcome::Interrupted },
        { 2, 2, Failed, Outcome::Interrupted },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.taken << " taken, " << c.answered << " answered, end " << c.end);
        // Empties the slot after the row before, so that Start can hand over at once.
        protocol.commandPending = false;
        protocol.CompleteItem(true);
        // The short limit is for rows that test giving up; elsewhere 60 s keeps the timeout from
        // deciding the outcome.
        ZeroZSequence run(protocol, c.end == GaveUp ? 50 : 60000);
        QSignalSpy finished(&run, &ZeroZSequence::finished);
        run.Start();
        ASSERT_TRUE(protocol.commandPending) << "handed over at once, the slot being free";
        EXPECT_TRUE(protocol.itemLineByLine);
        EXPECT_EQ(protocol.pendingCommand, "M5\nG43.1 Z0\nG10 L20 P1 Z0\n");
        // From here the test acts as the stream thread: it takes the item, then sets the counters
        // before it ends the item, as the outcome is worked out from them.
        protocol.commandPending = false;
        protocol.sequenceLinesTaken = c.taken;
        protocol.sequenceLinesAnswered = c.answered;
        // The second argument marks a line refused by the controller. Without it a failed item
        // counts as interrupted, even when 2 of 2 lines were answered.
        if (c.end != GaveUp) protocol.CompleteItem(c.end == Complete, c.end == Refused);
        ASSERT_TRUE(finished.wait(10000));
        ASSERT_EQ(finished.size(), 1);
        EXPECT_EQ(finished.first().first().value<Outcome>(), c.outcome);
        if (c.end == GaveUp)
            EXPECT_EQ(protocol.sequenceLinesTaken.load(), Protocol_GCode_Base::SequenceCalledOff);
        else
            EXPECT_EQ(protocol.sequenceLinesTaken.load(), c.taken) << "an item that ended is not called off";
    }

    // Waiting for what runs: what never ends is given up on with nothing
    // sent; a stop meanwhile is the end of the zero too.
    for (const bool stop : { false, true }) {
        SCOPED_TRACE(stop ? "stopped" : "busy");
        protocol.CompleteItem(true);
        // A busy link keeps the sequence waiting before its handover.
        link->busy = true;
        // Cleared so that text left by the rows above cannot be mistaken for something sent here.
        protocol.pendingCommand.clear();
        ZeroZSequence run(protocol, stop ? 60000 : 50);
        QSignalSpy finished(&run, &ZeroZSequence::finished);
        run.Start();
        // The long limit in this case means that the stop, not the timeout, must end the wait.
        if (stop) protocol.Stop(0);
        ASSERT_TRUE(finished.wait(10000));
        EXPECT_EQ(finished.first().first().value<Outcome>(),
            stop ? Outcome::Interrupted : Outcome::OffsetNotCleared);
        EXPECT_TRUE(protocol.pendingCommand.isEmpty());
        link->busy = false;
    }

    // Ended with the item still running, it calls the rest off.
    protocol.CompleteItem(true);
    {
        // Leaving this block destroys the sequence with one line taken and the item not completed;
        // its destructor has to mark the rest as called off.
        ZeroZSequence run(protocol, 60000);
        run.Start();
        protocol.commandPending = false;
        protocol.sequenceLinesTaken = 1;
    }
    EXPECT_EQ(protocol.sequenceLinesTaken.load(), Protocol_GCode_Base::SequenceCalledOff);
}

TEST_F(CustomFixture, VacuumCommandsNeedTheVacuumCapability)
{
    const QJsonObject blocks { { "vacuum_on", "M10" }, { "vacuum_off", "M11" } };
    // The blocks are the same in both halves, so the capability alone makes the difference.
    Bind("grbl", QJsonObject { { "HasVacuum", false }, { "GCodeBlocks", blocks } });
    EXPECT_TRUE(protocol.VacuumOnCommand().isEmpty());
    EXPECT_TRUE(protocol.VacuumOffCommand().isEmpty());
    Bind("grbl", QJsonObject { { "HasVacuum", true }, { "GCodeBlocks", blocks } });
    EXPECT_EQ(protocol.VacuumOnCommand(), "M10\n");
    EXPECT_EQ(protocol.VacuumOffCommand(), "M11\n");
}

TEST_F(CustomFixture, InvalidatePositionMarksThePositionStaleForTheStreamThread)
{
    // The flag is written by the caller and read by the stream thread, so it must stay atomic; the
    // check fails at compile time if its type changes.
    static_assert(std::is_same_v<decltype(protocol.pollFast), std::atomic<bool>>);
    ASSERT_FALSE(protocol.pollFast);
    protocol.InvalidatePosition();
    EXPECT_TRUE(protocol.pollFast);
}

TEST_F(CustomFixture, DeviceClassSettersWriteTheBoundSettings)
{
    Protocol_GCode_Custom unbound(1);
    // With no device bound the setters have nowhere to write, and must return quietly.
    unbound.SetDeviceClassModel(QStringLiteral("M1"), true);
    unbound.SetDeviceClassSource(QStringLiteral("S1"), true);
    EXPECT_TRUE(unbound.GetDeviceClassModel().isEmpty());

    Bind("grbl");
    // The value is stored whichever way the second argument is set.
    protocol.SetDeviceClassModel(QStringLiteral("Falcon2"), false);
    protocol.SetDeviceClassSource(QStringLiteral("A1_Blue_20W"), true);
    EXPECT_EQ(device.Settings.value("DeviceClassModel").toString(), QStringLiteral("Falcon2"));
    EXPECT_EQ(device.Settings.value("DeviceClassSource").toString(), QStringLiteral("A1_Blue_20W"));
    EXPECT_EQ(protocol.GetDeviceClassModel(), QStringLiteral("Falcon2"));
    EXPECT_EQ(protocol.GetDeviceClassSource(), QStringLiteral("A1_Blue_20W"));
}

TEST_F(CustomFixture, FlavourDefaultsOfTheBaseProtocols)
{
    for (int id = 0; id < Flavor_Count; ++id) {
        const QString key = GCodeFlavorKey(id);
        SCOPED_TRACE(key.toStdString());
        Protocol_GCode_Custom p(id);
        UserDeviceDef d;
        d.Settings.insert("GCodeFlavor", key);
        p.SetDevice(&d);
        // Ids 1 to 4 form the Grbl family; the end command and the Grbl settings table are tied to
        // the same range.
        const bool grbl = id >= 1 && id <= 4;
        EXPECT_EQ(p.IsGrblFamily(), grbl);
        EXPECT_EQ(p.EndCommand().isEmpty(), !grbl);
        FirmwareSettingsTable table;
        p.ShowFirmwareSettings(table);
        bool inchesRow = false;
        // The $13 row serves as the mark that tells the Grbl table from the Marlin one.
        for (const FirmwareSettingInfo& row : table)
            inchesRow = inchesRow || row.name.contains("$13");
        if (grbl) {
            EXPECT_TRUE(inchesRow) << "the Grbl table";
        } else if (id == Flavor_Marlin || id == Flavor_RRF) {
            EXPECT_FALSE(table.isEmpty());
            EXPECT_FALSE(inchesRow) << "the Marlin table";
        } else {
            EXPECT_TRUE(table.isEmpty());
        }
        // No stream thread: nothing to pause, resume, hold or ask.
        EXPECT_FALSE(p.Pause());
        EXPECT_FALSE(p.Resume());
        EXPECT_FALSE(p.IsPaused());
        EXPECT_FALSE(p.HoldStream());
        EXPECT_FALSE(p.ReleaseStream());
        EXPECT_FALSE(p.IsLinkActive());
    }
}

// What the G-code protocols answer from their stream link where no flavour
// answers itself: one row per link state.
TEST(GCodeBaseDefaults, AnswersFollowTheStreamLink)
{
    struct Case
    {
        const char* what;
        bool link;
        bool linkConnected;
        bool linkBusy;
        bool firmwareIdle;
        std::optional<float> setting13;
        // Idle needs all three: link up, not busy, and firmware idle. The "streaming" row has an
        // idle firmware and still expects false, because the link is busy.
        bool connected, busy, idle, inches;
    };
    const Case cases[] = {
        { "no stream link", false, false, false, false, std::nullopt, false, false, false, false },
        { "idle controller in inches", true, true, false, true, 1.0f, true, false, true, true },
        { "streaming", true, true, true, true, 0.0f, true, true, false, false },
        { "controller not idle", true, true, false, false, std::nullopt, true, false, false, false },
        { "link down", true, false, false, true, 1.0f, false, false, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Protocol_GCode_Custom p(1);
        if (c.link) {
            // The link's state is set before it is attached, so the protocol never sees it half
            // prepared.
            auto* link = new FakeStreamLink;
            link->connected = c.linkConnected;
            link->busy = c.linkBusy;
            link->idle = c.firmwareIdle;
            // A setting the controller has not reported is left out of the map, and its absence
            // must read as millimetres.
            if (c.setting13) link->settings.insert(13, *c.setting13);
            p.AttachStreamThread(link);
        }
        EXPECT_EQ(p.IsConnected(), c.connected);
        EXPECT_EQ(p.IsBusy(), c.busy);
        EXPECT_EQ(p.IsIdle(), c.idle);
        EXPECT_EQ(p.ReportsInches(), c.inches);
        // With a link the three progress values are the fake's own 0, 1.5 and 2.5; distinct
        // numbers would reveal a mix-up. Without one each is -1.
        EXPECT_FLOAT_EQ(p.GetJobProgress(), c.link ? 0.0f : -1.0f);
        EXPECT_FLOAT_EQ(p.GetJobProgress2(), c.link ? 1.5f : -1.0f);
        EXPECT_FLOAT_EQ(p.GetJobProgress3(), c.link ? 2.5f : -1.0f);
        FirmwareSettingValues values;
        if (!c.link) {
            EXPECT_FALSE(p.ReadFirmwareSettings(values));
        }
        EXPECT_FALSE(p.IsPaused());
    }
}
