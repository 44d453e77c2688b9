#include "FakeFirmwareBoxes.h"
#include "FakeRrfBoard.h"
#include "StreamTestSupport.h"

#include "CoreGui/laser/FirmwareDialogHooks.h"
#include "CoreGui/laser/Protocol_Flavor_RRF_HTTP.h"
#include "app/UserDeviceDef.h"
#include "cnc/sim/SimMotionLimits.h"
#include "core/AppContext.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>

namespace {

QJsonObject Axis(const char* letter, double machine, double user, const QJsonArray& offsets = {})
{
    return QJsonObject { { "letter", letter }, { "machinePosition", machine }, { "userPosition", user },
        { "workplaceOffsets", offsets } };
}

AxisPosition Position(int kind)
{
    return theApp.toolModel.state().GetPosition(kind);
}

} // namespace

TEST(RrfObjectModel, MergingUpdatesOnlyWhatThePatchHolds)
{
    QJsonObject model { { "state", QJsonObject { { "status", "idle" }, { "upTime", 5 } } },
        { "move",
            QJsonObject { { "axes",
                QJsonArray { Axis("X", 1, 1), Axis("Y", 2, 2), Axis("Z", 3, 3), Axis("U", 4, 4) } } } } };
    // A live reply without "move" keeps it; nested objects merge member by member.
    Protocol_Flavor_RRF_HTTP::MergeModel(model, QJsonObject { { "state", QJsonObject { { "upTime", 6 } } } });
    EXPECT_EQ(model["state"].toObject()["status"].toString(), "idle");
    EXPECT_EQ(model["state"].toObject()["upTime"].toInt(), 6);
    EXPECT_EQ(model["move"].toObject()["axes"].toArray().size(), 4);

    // Arrays take the patch's length, and their objects merge.
    Protocol_Flavor_RRF_HTTP::MergeModel(model,
        QJsonObject { { "move",
            QJsonObject { { "axes",
                QJsonArray {
                    QJsonObject { { "machinePosition", 9 } }, QJsonObject {}, QJsonObject {} } } } } });
    const QJsonArray axes = model["move"].toObject()["axes"].toArray();
    ASSERT_EQ(axes.size(), 3);
    EXPECT_EQ(axes[0].toObject()["letter"].toString(), "X");
    EXPECT_EQ(axes[0].toObject()["machinePosition"].toDouble(), 9);
    EXPECT_EQ(axes[2].toObject()["letter"].toString(), "Z");

    // A value replaces one of another kind; a longer array grows.
    QJsonArray grown { 1 };
    Protocol_Flavor_RRF_HTTP::MergeModelArray(
        grown, QJsonArray { QJsonObject { { "a", 1 } }, 2, QJsonValue() });
    EXPECT_EQ(grown, (QJsonArray { QJsonObject { { "a", 1 } }, 2, QJsonValue() }));
}

TEST(RrfObjectModel, SequenceNumbersCountTheChangesNotYetRead)
{
    Protocol_Flavor_RRF_HTTP p;
    p.TrackSeqs(QJsonObject { { "state", 5 } });
    EXPECT_EQ(p.pendingSeq[Protocol_Flavor_RRF_HTTP::SeqState], 0) << "the first number only sets the last";
    p.TrackSeqs(QJsonObject { { "state", 7 }, { "job", 1 } });
    EXPECT_EQ(p.pendingSeq[Protocol_Flavor_RRF_HTTP::SeqState], 2);
    EXPECT_EQ(p.pendingSeq[Protocol_Flavor_RRF_HTTP::SeqJob], 0);
    p.TrackSeqs(QJsonObject { { "state", 7 }, { "job", 4 }, { "move", 1 } });
    EXPECT_EQ(p.pendingSeq[Protocol_Flavor_RRF_HTTP::SeqState], 2);
    EXPECT_EQ(p.pendingSeq[Protocol_Flavor_RRF_HTTP::SeqJob], 3);
    EXPECT_EQ(p.pendingSeq[Protocol_Flavor_RRF_HTTP::SeqMove], 0);
    EXPECT_EQ(p.lastSeq[Protocol_Flavor_RRF_HTTP::SeqMove], 1);
}

TEST(RrfObjectModel, AxesGiveMachineAndWorkPositions)
{
    struct Case
    {
        const char* name;
        int workplace; // -1: none in the model
        bool negative;
        QJsonArray axes;
        AxisPosition machine, work;
    } cases[] = {
        { "user positions as reported", -1, false, QJsonArray { Axis("X", 10, 7), Axis("Y", 20, 18) },
            { 10, 20 }, { 7, 18 } },
        { "the active work offsets win", 1, false,
            QJsonArray { Axis("X", 10, 99, QJsonArray { 0, 5 }), Axis("Y", 20, 99, QJsonArray { 0, 0.5 }) },
            { 10, 20 }, { 5, 19.5f } },
        { "an index past the offsets", 3, false, QJsonArray { Axis("X", 10, 4, QJsonArray { 1, 2 }) },
            { 10, 0 }, { 4, 0 } },
        { "a negative workspace", -1, true, QJsonArray { Axis("X", 100, 100), Axis("Y", 50, 40) },
            { -100, -50 }, { -100, -40 } },
        { "Z and U, other letters ignored", -1, false,
            QJsonArray { Axis("X", 1, 1), Axis("Y", 2, 2), Axis("Z", 3, 3), Axis("U", 4, 4), Axis("A", 9, 9),
                Axis("XY", 9, 9) },
            { 1, 2, 3, 4 }, { 1, 2, 3, 4 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Protocol_Flavor_RRF_HTTP p;
        p.negativeWorkspace = c.negative;
        if (c.workplace >= 0)
            p.objectModel = QJsonObject { { "move", QJsonObject { { "workplaceNumber", c.workplace } } } };
        theApp.toolModel.state().Clear();
        p.ReadAxes(c.axes);
        const AxisPosition machine = Position(OT_MACHINE), work = Position(OT_WORKPIECE);
        EXPECT_FLOAT_EQ(machine.x.value, c.machine.x.value);
        EXPECT_FLOAT_EQ(machine.y.value, c.machine.y.value);
        EXPECT_FLOAT_EQ(work.x.value, c.work.x.value);
        EXPECT_FLOAT_EQ(work.y.value, c.work.y.value);
        if (c.machine.u.hasValue) {
            EXPECT_FLOAT_EQ(machine.u.value, 4);
            EXPECT_FLOAT_EQ(work.z.value, 3);
        }
    }
}

TEST(RrfObjectModel, JobProgressAndTimes)
{
    struct Case
    {
        const char* name;
        QJsonObject job;
        float progress, elapsed, remaining;
    } cases[] = {
        { "running",
            QJsonObject { { "file", QJsonObject { { "size", 400 } } }, { "filePosition", 100 },
                { "duration", 12.9 }, { "timesLeft", QJsonObject { { "file", 30.7 } } } },
            0.25f, 12, 30 },
        { "an empty file", QJsonObject { { "file", QJsonObject { { "size", 0 } } }, { "filePosition", 100 } },
            0, -1, -1 },
        { "no estimate yet",
            QJsonObject { { "file", QJsonObject { { "size", 10 } } },
                { "timesLeft", QJsonObject { { "file", QJsonValue() } } } },
            0, -1, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Protocol_Flavor_RRF_HTTP p;
        p.ReadJob(c.job);
        p.firmwareStatus = QStringLiteral("processing");
        EXPECT_FLOAT_EQ(p.GetJobProgress(), c.progress);
        EXPECT_FLOAT_EQ(p.GetJobProgress2(), c.elapsed);
        EXPECT_FLOAT_EQ(p.GetJobProgress3(), c.remaining);
        // Outside a job the figures are the upload's.
        p.firmwareStatus = QStringLiteral("idle");
        EXPECT_FLOAT_EQ(p.GetJobProgress(), 1.0f);
        EXPECT_FLOAT_EQ(p.GetJobProgress2(), -1.0f);
        EXPECT_FLOAT_EQ(p.GetJobProgress3(), -1.0f);
    }
}

TEST(RrfObjectModel, StateNamesDecideWhatTheBoardTakes)
{
    struct Case
    {
        const char* status; // null: no "status"
        bool ready, paused;
        const char* stored;
    } cases[] = {
        { "idle", true, false, "idle" },
        { "halted", true, false, "halted" },
        { "pausing", false, true, "pausing" },
        { "paused", false, true, "paused" },
        { "Idle", false, false, "Idle" },
        { nullptr, false, false, "unknown" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Protocol_Flavor_RRF_HTTP p;
        QJsonObject state { { "laserPwm", 0.5 } };
        if (c.status) state.insert("status", c.status);
        p.ReadState(state);
        EXPECT_EQ(p.firmwareStatus, c.stored);
        EXPECT_EQ(p.IsMachineIdle(), c.ready);
        EXPECT_EQ(p.IsPaused(), c.paused);
        EXPECT_DOUBLE_EQ(p.laserPwm, 0.5);
    }
    Protocol_Flavor_RRF_HTTP p;
    p.ReadState(QJsonObject());
    EXPECT_DOUBLE_EQ(p.laserPwm, -1.0);
}

TEST(RrfObjectModel, MotionLimitsNeedAnXAndAYAxis)
{
    const auto axis = [](const char* letter, double speed, double accel) {
        return QJsonObject { { "letter", letter }, { "speed", speed }, { "acceleration", accel } };
    };
    struct Case
    {
        const char* name;
        QJsonObject model;
        bool ok;
    } cases[] = {
        { "no move", QJsonObject {}, false },
        { "no Y", QJsonObject { { "move", QJsonObject { { "axes", QJsonArray { axis("X", 6000, 500) } } } } },
            false },
        { "no X", QJsonObject { { "move", QJsonObject { { "axes", QJsonArray { axis("Y", 6000, 500) } } } } },
            false },
        { "X and Y",
            QJsonObject { { "move",
                QJsonObject { { "axes", QJsonArray { axis("X", 6000, 500), axis("Y", 3000, 400) } } } } },
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Protocol_Flavor_RRF_HTTP p;
        p.objectModel = c.model;
        p.skipWhite = true;
        p.skipWhiteSpeed = 70;
        SimMotionLimits limits;
        limits.MaxSpeedX = 1234;
        EXPECT_EQ(p.ReadSimSettings(limits), c.ok);
        if (!c.ok) {
            EXPECT_FLOAT_EQ(limits.MaxSpeedX, 1234) << "left as it was";
            continue;
        }
        EXPECT_FLOAT_EQ(limits.MaxSpeedX, 100);
        EXPECT_FLOAT_EQ(limits.MaxSpeedY, 50);
        EXPECT_FLOAT_EQ(limits.MaxSpeedZ, 50) << "Y's without a Z axis";
        EXPECT_FLOAT_EQ(limits.MaxAccelZ, 400);
        EXPECT_FLOAT_EQ(limits.ScanAccelX, 500);
        EXPECT_FLOAT_EQ(limits.RapidSpeed, 75);
        EXPECT_TRUE(limits.FastWhiteScan);
        EXPECT_FLOAT_EQ(limits.FastWhiteScanSpeed, 70);
    }
}

namespace {

struct RrfMessageBoxes : ::testing::Test
{
    RrfMessageBoxes() { protocol.firmwareStatus = QStringLiteral("idle"); }
    void Read(const QJsonValue& box)
    {
        protocol.ReadState(QJsonObject { { "status", "idle" }, { "messageBox", box } });
        QCoreApplication::processEvents(); // the box is built by a queued call
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    FakeFirmwareBoxes boxes;
    QList<FakeFirmwareBoxes::Shown>& shown = boxes.shown;
    Protocol_Flavor_RRF_HTTP protocol;
};

} // namespace

TEST_F(RrfMessageBoxes, ABoxIsShownOncePerSequenceNumberAndClosedByNull)
{
    const QJsonObject box { { "seq", 4 }, { "title", "Probe" }, { "message", "Touch the plate" },
        { "mode", 2 } };
    Read(box);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, "RepRap Firmware : Probe");
    EXPECT_EQ(shown[0].text, "Touch the plate");
    EXPECT_EQ(shown[0].mode, 2);
    EXPECT_EQ(protocol.messageBox, shown[0].box.data());

    Read(box);
    EXPECT_EQ(shown.size(), 1) << "the same box is not shown again";

    Read(QJsonValue());
    EXPECT_TRUE(shown[0].box.isNull()) << "a null box closes it";
    EXPECT_TRUE(protocol.messageBox.isNull());

    // A newer one replaces the open one; one without a title keeps the plain name.
    Read(QJsonObject { { "seq", 5 }, { "message", "a" }, { "mode", 0 } });
    Read(QJsonObject { { "seq", 6 }, { "message", "b" }, { "mode", 1 } });
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[1].title, "RepRap Firmware");
    EXPECT_TRUE(shown[1].box.isNull());
    EXPECT_EQ(protocol.messageBox, shown[2].box.data());

    // Unknown modes show nothing.
    Read(QJsonObject { { "seq", 7 }, { "message", "c" }, { "mode", 9 } });
    EXPECT_EQ(shown.size(), 3);
}
