/*
 * Runs the custom G-code protocol end to end over a pseudo-terminal, with FakeController answering
 * at the far end. Device settings flow through the protocol into the serial transport, Init starts
 * the stream thread, and a job then passes through that thread to the fake, which counts the lines
 * it gets.
 */
#include "FakeController.h"
#include "StreamTestSupport.h"

#include "CoreGui/laser/Connection_Serial_Async.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "app/UserDeviceDef.h"

#include <QJsonObject>

#include <gtest/gtest.h>

// The real custom protocol: its settings reach the serial transport, Init
// starts the stream thread, and a job sent the ordinary way completes.
TEST(CustomProtocolStream, SerialDeviceConnectsAndStreamsAJob)
{
    FakeController fake;
    const QString path = fake.OpenPty();
    ASSERT_FALSE(path.isEmpty());
    UserDeviceDef device;
    device.HomeOnStartup = false;
    device.Settings = QJsonObject { { "GCodeFlavor", "grbl" }, { "TargetPort", path }, { "EnableDTR", true },
        { "BaudRate", 57600 }, { "AllowSettingsFetch", false } };
    Protocol_GCode_Custom protocol(1);
    RecordingCallback messages;
    protocol.msgCallback = &messages;
    // The device goes first: SetConnection passes its port, baud rate and DTR on to the transport,
    // as the next checks show.
    protocol.SetDevice(&device);
    Connection_Serial_Async serial;
    protocol.SetConnection(&serial);
    EXPECT_EQ(serial.targetPortName, path);
    EXPECT_EQ(serial.baudRate, 57600);
    EXPECT_TRUE(serial.enableDTR);
    EXPECT_TRUE(protocol.ConnectionPortAvailable());
    serial.Connect();
    ASSERT_TRUE(protocol.Init());
    ASSERT_NE(protocol.StreamThread(), nullptr);
    auto* thread = static_cast<Protocol_GCode_Thread*>(protocol.StreamThread());
    ASSERT_TRUE(FakeController::WaitFor(
        [&] { return protocol.IsConnected() && thread->ConnectStep() >= 6 && !protocol.IsBusy(); }, 4000))
        << messages.Dump().toStdString();
    EXPECT_EQ(fake.CountLines("$I"), 1);
    EXPECT_EQ(fake.CountLines("$$"), 0); // the device does not allow the settings fetch

    ASSERT_EQ(protocol.SendJob(MakeJob(500), 0, 1), 0);
    // Waits until the job is visibly under way; otherwise the idle test below could succeed before
    // the thread had picked it up.
    ASSERT_TRUE(FakeController::WaitFor([&] { return fake.LineCount() > 100; }, 3000));
    ASSERT_TRUE(
        FakeController::WaitFor([&] { return !protocol.IsBusy() && protocol.commandSlotFree; }, 5000));
    EXPECT_TRUE(protocol.lastJobComplete) << messages.Dump().toStdString();
    EXPECT_FALSE(fake.Overflowed());
    EXPECT_FLOAT_EQ(protocol.GetJobProgress(), 1.0f);
    // The stream thread is stopped before the port it writes to is closed.
    protocol.Shutdown();
    serial.Close();
}
