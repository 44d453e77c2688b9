#include "cnc/sim/JobTimeEstimator.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Profile.h"
#include "cnc/Toolpath.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace {

struct P
{
    float x, y, z, feed;
    float spindle = 10000.0f;
};

// One connected toolpath through the points.
Toolpath Chain(std::initializer_list<P> points)
{
    Toolpath t;
    int prev = -1;
    for (const P& p : points) {
        ToolpathVert v;
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
        v.feed = p.feed;
        v.spindle = p.spindle;
        const int i = t.AddVert(v);
        if (prev >= 0) t.AddLine(prev, i);
        prev = i;
    }
    return t;
}

// Trapezoid from rest to rest.
float RestToRest(float L, float v, float a)
{
    const float ramp = v * v / a;
    if (L >= ramp) return L / v + v / a;
    return 2.0f * std::sqrt(L / a);
}

QJsonObject Parse(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

TEST(JobTimeEstimatorTest, SingleCutAlongXFromTheStart)
{
    const Toolpath cut = Chain({ { 0, 0, 0, 50 }, { 100, 0, 0, 50 } });
    JobTimeEstimator e;
    e.Init(nullptr);
    e.paths.append({ &cut, nullptr });
    const float t = e.Estimate();
    EXPECT_NEAR(t, 100.0f / 50.0f + 50.0f / 3000.0f, 1e-4f);
    EXPECT_EQ(e.blockCount, 1);
    EXPECT_FLOAT_EQ(e.cutDistance, 100.0f);
    EXPECT_FLOAT_EQ(e.travelDistance, 0.0f);
    EXPECT_NEAR(e.averageSpeed, 100.0f / t, 1e-3f);
    EXPECT_FLOAT_EQ(e.paths[0].startTime, 0.0f);
    EXPECT_FLOAT_EQ(e.paths[0].endTime, t);
    EXPECT_EQ(JobTimeEstimator::FormatTime(3725.5f), QStringLiteral("62:05.50"));
    EXPECT_EQ(JobTimeEstimator::FormatTime(0.0f), QStringLiteral("0:00.00"));
}

TEST(JobTimeEstimatorTest, JunctionSpeeds)
{
    struct Case
    {
        const char* name;
        Toolpath path;
        float secondEntrySq;
        float time;
    };
    const Case cases[] = {
        // Nothing slows a straight continuation but the blocks' own speeds.
        { "straight", Chain({ { 0, 0, 0, 50 }, { 50, 0, 0, 50 }, { 100, 0, 0, 50 } }), 2500.0f,
            RestToRest(100, 50, 3000) },
        // A reversal passes the corner at the minimum corner speed.
        { "reversal", Chain({ { 0, 0, 0, 50 }, { 50, 0, 0, 50 }, { 0, 0, 0, 50 } }), 1.0f, -1.0f },
    };
    for (const Case& c : cases) {
        JobTimeEstimator e;
        e.Init(nullptr);
        e.paths.append({ &c.path, nullptr });
        e.Rewind(true);
        ASSERT_EQ(e.QueuedBlocks(), 2) << c.name;
        EXPECT_FLOAT_EQ(e.QueuedBlock(1).entrySpeedSq, c.secondEntrySq) << c.name;
        EXPECT_FLOAT_EQ(e.QueuedBlock(1).maxEntrySpeedSq, c.secondEntrySq) << c.name;
        const float t = e.Estimate();
        if (c.time > 0) {
            EXPECT_NEAR(t, c.time, 1e-4f) << c.name;
        }
    }
    // The reversal's time: down to 1 mm/s at the corner and back up.
    const Toolpath rev = Chain({ { 0, 0, 0, 50 }, { 50, 0, 0, 50 }, { 0, 0, 0, 50 } });
    JobTimeEstimator e;
    e.Init(nullptr);
    e.paths.append({ &rev, nullptr });
    const float a = 3000, v = 50, c = 1;
    const float one = (50.0f - ((v * v) / (2 * a) + (v * v - c * c) / (2 * a))) / v + v / a + (v - c) / a;
    EXPECT_NEAR(e.Estimate(), 2 * one, 1e-4f);
}

TEST(JobTimeEstimatorTest, FirmwareLimitsGiveTheHandComputedProfiles)
{
    // A small router's firmware: 500 mm/min and 10 mm/s² on every axis,
    // junction deviation 0.01 mm and no minimum junction speed. The feed asks
    // for twice the rate, so every move runs at the rate limit v = 8.3333 mm/s.
    SimMotionLimits firmware;
    firmware.MaxSpeedX = firmware.MaxSpeedY = firmware.MaxSpeedZ = firmware.RapidSpeed = 500.0f / 60.0f;
    firmware.MaxAccelX = firmware.MaxAccelY = firmware.MaxAccelZ = 10.0f;
    firmware.CornerTolerance = 0.01f;
    firmware.MinCornerSpeed = 0.0f;
    QJsonObject device;
    JobTimeEstimator::WriteSimSettings(firmware, &device);
    const float feed = 1000.0f / 60.0f;
    const float bend = std::numbers::pi_v<float> / 6.0f;

    // Times worked out by hand with a = 10, v = 8.3333; a ramp between speeds
    // u and w takes |w - u| / a seconds over |w² - u²| / 2a millimetres.
    struct Case
    {
        const char* name;
        Toolpath path;
        float seconds;
        float junctionSq; // the second block's entry speed squared, < 0: not checked
    };
    const Case cases[] = {
        // 3.4722 mm up, 93.056 mm at v, 3.4722 mm down: 100 / v + v / a.
        { "long move reaches full speed", Chain({ { 0, 0, 0, feed }, { 100, 0, 0, feed } }), 12.8333f, -1 },
        // Peak sqrt(a L) = 7.071 < v: a triangle of 2 sqrt(L / a).
        { "short move is a triangle", Chain({ { 0, 0, 0, feed }, { 5, 0, 0, feed } }), 1.41421f, -1 },
        // A straight continuation is one long move.
        { "straight continuation", Chain({ { 0, 0, 0, feed }, { 50, 0, 0, feed }, { 100, 0, 0, feed } }),
            12.8333f, (500.0f / 60.0f) * (500.0f / 60.0f) },
        // 90°: sin(θ/2) = 0.70711, v_j² = a δ sin / (1 - sin) = 0.24142; each
        // leg 0.8333 s up, 0.7842 s down to v_j, 43.068 mm at v.
        { "square corner", Chain({ { 0, 0, 0, feed }, { 50, 0, 0, feed }, { 50, 50, 0, feed } }), 13.5713f,
            0.241421f },
        // 30° bend: the second leg, along (0.866, 0.5), may run at
        // 8.3333 / 0.866 = 9.6225 with a = 10 / 0.866 = 11.547; sin(θ/2) =
        // 0.96593, v_j² = 11.547 δ sin / (1 - sin) = 3.2733. Leg one runs
        // from 0 up to v and down to v_j at a = 10, leg two from v_j up to
        // 9.6225 and down to 0 at a = 11.547.
        { "shallow bend onto a diagonal",
            Chain({ { 0, 0, 0, feed }, { 50, 0, 0, feed },
                { 50 + 50 * std::cos(bend), 50 * std::sin(bend), 0, feed } }),
            12.5596f, 3.27332f },
        // A reversal stops: two rest-to-rest moves of 20 mm.
        { "reversal", Chain({ { 0, 0, 0, feed }, { 20, 0, 0, feed }, { 0, 0, 0, feed } }), 6.46667f, 0.0f },
        // Along (0.6, 0.8) the X and Y limits allow v = 10.417 and a = 12.5.
        { "diagonal within both axes", Chain({ { 0, 0, 0, feed }, { 30, 40, 0, feed } }), 5.63333f, -1 },
        // Backward pass: each 1 mm block, queued last, could only be entered at
        // sqrt(2 a 1); the blocks behind it raise that again, and the run is
        // one 105 mm move: 105 / v + v / a.
        { "short blocks in a line",
            Chain({ { 0, 0, 0, feed }, { 50, 0, 0, feed }, { 51, 0, 0, feed }, { 52, 0, 0, feed },
                { 53, 0, 0, feed }, { 54, 0, 0, feed }, { 55, 0, 0, feed }, { 105, 0, 0, feed } }),
            13.4333f, (500.0f / 60.0f) * (500.0f / 60.0f) },
        // The 1 mm block before the reversal must stop within itself, so it is
        // entered at sqrt(2 a 1) = 4.4721: 6.5061 + 0.4472 + 0.6325.
        { "short block before a reversal",
            Chain({ { 0, 0, 0, feed }, { 50, 0, 0, feed }, { 51, 0, 0, feed }, { 50, 0, 0, feed } }),
            7.58579f, 20.0f },
        // Forward pass: from rest, 1 mm reaches only 4.4721: 0.4472 + 6.5061.
        { "short block from rest", Chain({ { 0, 0, 0, feed }, { 1, 0, 0, feed }, { 51, 0, 0, feed } }),
            6.95333f, 20.0f },
    };
    for (const Case& c : cases) {
        JobTimeEstimator e;
        e.Init(&device);
        e.paths.append({ &c.path, nullptr });
        if (c.junctionSq >= 0) {
            e.Rewind(true);
            ASSERT_GE(e.QueuedBlocks(), 2) << c.name;
            EXPECT_NEAR(e.QueuedBlock(1).entrySpeedSq, c.junctionSq, 1e-3f) << c.name;
        }
        EXPECT_NEAR(e.Estimate(), c.seconds, 1e-3f) << c.name;
    }
}

TEST(JobTimeEstimatorTest, AxisLimitsAndTravel)
{
    // Z alone: at most 20 mm/s and 100 mm/s².
    const Toolpath plunge = Chain({ { 0, 0, 0, 50 }, { 0, 0, -10, 50 } });
    JobTimeEstimator z;
    z.Init(nullptr);
    z.paths.append({ &plunge, nullptr });
    z.Rewind(true);
    ASSERT_EQ(z.QueuedBlocks(), 1);
    EXPECT_FLOAT_EQ(z.OldestBlock().nominalSpeedSq, 400.0f);
    EXPECT_FLOAT_EQ(z.OldestBlock().acceleration, 100.0f);
    EXPECT_NEAR(z.Estimate(), RestToRest(10, 20, 100), 1e-4f);

    // A feed of 0 runs at the travel speed and is a rapid move.
    const Toolpath travel = Chain({ { 0, 0, 0, 0 }, { 100, 0, 0, 0 }, { 200, 0, 0, 50 } });
    JobTimeEstimator r;
    r.Init(nullptr);
    r.paths.append({ &travel, nullptr });
    r.Rewind(true);
    ASSERT_EQ(r.QueuedBlocks(), 2);
    EXPECT_FLOAT_EQ(r.QueuedBlock(0).nominalSpeedSq, 400.0f * 400.0f);
    EXPECT_TRUE(r.QueuedBlock(0).IsRapid());
    EXPECT_FALSE(r.QueuedBlock(1).IsRapid());

    // The global factor doubles the travel speed, the axis maxima still cap it,
    // and moves with their own feed keep it.
    const QJsonObject doubled = Parse(R"({"Sim_GlobalFactor":2})");
    Cut_Profile profile;
    const Toolpath moves = Chain(
        { { 0, 0, 0, 0 }, { 100, 0, 0, 0 }, { 100, 100, 0, 0 }, { 100, 100, -1, 0 }, { 200, 100, -1, 30 } });
    JobTimeEstimator g;
    g.Init(&doubled);
    g.paths.append({ &moves, &profile });
    g.Rewind(true);
    EXPECT_FLOAT_EQ(g.TravelSpeed(), 800.0f);
    ASSERT_EQ(g.QueuedBlocks(), 4);
    EXPECT_FLOAT_EQ(g.QueuedBlock(0).nominalSpeedSq, 500.0f * 500.0f);
    EXPECT_FLOAT_EQ(g.QueuedBlock(1).nominalSpeedSq, 400.0f * 400.0f);
    EXPECT_FLOAT_EQ(g.QueuedBlock(2).nominalSpeedSq, 20.0f * 20.0f);
    EXPECT_FLOAT_EQ(g.QueuedBlock(3).nominalSpeedSq, 30.0f * 30.0f);
}

TEST(JobTimeEstimatorTest, WalkOfPathsAndPrimitives)
{
    // Two unconnected primitives, a repeated point, and paths of no primitives.
    Toolpath twoLines;
    const float pts[][3] = { { 10, 0, 0 }, { 20, 0, 0 }, { 20, 0, 0 }, { 30, 10, 0 }, { 40, 10, 0 } };
    for (const auto& p : pts) {
        ToolpathVert v;
        v.x = p[0];
        v.y = p[1];
        v.z = p[2];
        v.feed = 25;
        twoLines.AddVert(v);
    }
    twoLines.AddLine(0, 1);
    twoLines.AddLine(1, 2); // same position: nothing
    twoLines.AddLine(3, 4); // a link move to its start first
    const Toolpath empty;
    Toolpath retract;
    ToolpathVert up;
    up.x = up.y = Toolpath::NotGiven;
    up.z = 5;
    retract.AddLine(retract.AddVert(up), retract.AddVert(up));

    Cut_Pocket pocket;
    JobTimeEstimator e;
    e.Init(nullptr);
    e.paths = { { &empty, &pocket }, { &twoLines, &pocket }, { &empty, &pocket }, { &retract, &pocket } };
    e.Rewind(true);
    // Enter the path at rapid, cut, link, cut, then the retract along Z only.
    ASSERT_EQ(e.QueuedBlocks(), 5);
    EXPECT_EQ(e.QueuedBlock(0).end, Point3(10, 0, 0));
    EXPECT_FLOAT_EQ(e.QueuedBlock(0).spindle, -1.0f);
    EXPECT_EQ(e.QueuedBlock(1).end, Point3(20, 0, 0));
    EXPECT_EQ(e.QueuedBlock(2).end, Point3(30, 10, 0));
    EXPECT_FLOAT_EQ(e.QueuedBlock(2).spindle, -1.0f);
    EXPECT_EQ(e.QueuedBlock(3).primitive, 2);
    EXPECT_EQ(e.QueuedBlock(4).end, Point3(40, 10, 5));
    EXPECT_EQ(e.QueuedBlock(4).PathIndex(), 3);

    const float t = e.Estimate();
    EXPECT_GT(t, 0.0f);
    ASSERT_EQ(e.operationTimes.size(), 1);
    EXPECT_EQ(e.operationTimes[0].operation, &pocket);
    EXPECT_FLOAT_EQ(e.operationTimes[0].endTime, t);
    EXPECT_FLOAT_EQ(e.paths[1].endTime, e.paths[3].startTime);

    // Two operations: their spans meet where the second one's first block starts.
    Cut_Profile profile;
    const Toolpath first = Chain({ { 0, 0, 0, 50 }, { 30, 0, 0, 50 } });
    const Toolpath second = Chain({ { 30, 10, 0, 50 }, { 0, 10, 0, 50 } });
    JobTimeEstimator two;
    two.Init(nullptr);
    two.paths = { { &first, &profile }, { &second, &pocket } };
    const float total = two.Estimate();
    ASSERT_EQ(two.operationTimes.size(), 2);
    EXPECT_EQ(two.operationTimes[0].operation, &profile);
    EXPECT_FLOAT_EQ(two.operationTimes[0].startTime, 0.0f);
    EXPECT_FLOAT_EQ(two.operationTimes[0].endTime, two.operationTimes[1].startTime);
    EXPECT_FLOAT_EQ(two.operationTimes[1].endTime, total);
    EXPECT_FLOAT_EQ(two.paths[1].startTime, two.operationTimes[1].startTime);
    EXPECT_FLOAT_EQ(two.travelDistance, 10.0f);
    EXPECT_FLOAT_EQ(two.cutDistance, 60.0f);
    EXPECT_NEAR(two.cutTime + two.travelTime, total, 1e-4f);

    JobTimeEstimator none;
    EXPECT_EQ(none.Estimate(), 0.0f);
    none.paths = { { &empty, nullptr } };
    EXPECT_EQ(none.Estimate(), 0.0f);
    EXPECT_EQ(none.blockCount, 0);
}

TEST(JobTimeEstimatorTest, PendingMovesKeepThePathOpen)
{
    const Toolpath cut = Chain({ { 0, 0, 0, 50 }, { 10, 0, 0, 50 } });
    JobTimeEstimator e;
    e.Init(nullptr);
    e.paths.append({ &cut, nullptr });
    e.Rewind(true);
    ASSERT_EQ(e.QueuedBlocks(), 1);
    e.pending.append({ Point3(10, 0, 5), 0.0f, -1.0f });
    e.pending.append({ Point3(10, 0, 5), 0.0f, -1.0f }); // no move: queues nothing
    SimulationMove m;
    e.playbackTime = 0.0f;
    EXPECT_FALSE(e.Step(m));
    ASSERT_EQ(e.QueuedBlocks(), 2);
    EXPECT_EQ(e.QueuedBlock(1).end, Point3(10, 0, 5));
    EXPECT_EQ(e.QueuedBlock(1).PathIndex(), 0);
    // Once the list is drained the walk leaves the path and the job ends.
    e.playbackTime = 1e6f;
    int steps = 0;
    while (e.Step(m))
        ++steps;
    EXPECT_EQ(steps, 2);
    EXPECT_TRUE(e.pending.isEmpty());
    EXPECT_EQ(e.QueuedBlocks(), 0);
    // Past the end the clock rests at the last position.
    e.State(m);
    EXPECT_EQ(m.start, Point3(10, 0, 5));
    EXPECT_EQ(m.end, m.start);
    EXPECT_FLOAT_EQ(m.spindle, -1.0f);
    EXPECT_FLOAT_EQ(m.fraction, 0.0f);
    EXPECT_TRUE(m.rapid);
    EXPECT_EQ(m.operation, nullptr);
    EXPECT_FLOAT_EQ(m.startTime, m.endTime);
    EXPECT_FLOAT_EQ(m.speedSquared, 400.0f * 400.0f);
    e.Rewind(true);
    EXPECT_TRUE(e.pending.isEmpty());
}

TEST(JobTimeEstimatorTest, BlockTimingAndProgress)
{
    // A long straight run: its middle block enters, cruises and leaves at 50.
    const Toolpath run = Chain({ { 0, 0, 0, 50 }, { 40, 0, 0, 50 }, { 80, 0, 0, 50 }, { 120, 0, 0, 50 } });
    JobTimeEstimator e;
    e.Init(nullptr);
    e.paths.append({ &run, nullptr });
    e.Rewind(true);
    SimulationMove m;
    e.playbackTime = 1e-3f;
    EXPECT_FALSE(e.Step(m));
    e.playbackTime = m.endTime + 1e-4f;
    EXPECT_TRUE(e.Step(m));
    const PlannerBlock& mid = e.OldestBlock();
    ASSERT_EQ(mid.primitive, 1);
    EXPECT_FLOAT_EQ(mid.entrySpeedSq, mid.nominalSpeedSq);
    EXPECT_FLOAT_EQ(e.BlockTime(mid), 40.0f / 50.0f);
    e.State(m);
    for (float f : { 0.0f, 0.25f, 0.5f, 0.9f }) {
        e.playbackTime = m.startTime + f * 0.8f;
        EXPECT_NEAR(e.BlockFraction(mid), f, 1e-4f) << f;
    }
    e.playbackTime = m.startTime + 0.81f;
    EXPECT_FLOAT_EQ(e.BlockFraction(mid), 1.0f);

    // The last block slows to 0 at its end.
    e.playbackTime = m.endTime + 1e-4f;
    EXPECT_TRUE(e.Step(m));
    e.State(m);
    const PlannerBlock& last = e.OldestBlock();
    const float T = e.BlockTime(last);
    EXPECT_NEAR(T, 40.0f / 50.0f + 50.0f / 6000.0f, 1e-4f);
    const float dt = 0.004f;
    e.playbackTime = m.startTime + T - dt;
    EXPECT_NEAR((1.0f - e.BlockFraction(last)) * 40.0f, 3000.0f * dt * dt / 2, 1e-3f);
}

TEST(JobTimeEstimatorTest, TriangleProfilesAreContinuous)
{
    // Short blocks never reach their speed: rest-to-rest, faster-in and faster-out.
    struct Case
    {
        const char* name;
        Toolpath path;
        int block; // the short block's index
    };
    const Case cases[] = {
        { "alone", Chain({ { 0, 0, 0, 50 }, { 0.5f, 0, 0, 50 } }), 0 },
        { "after a run", Chain({ { 0, 0, 0, 50 }, { 20, 0, 0, 50 }, { 20.5f, 0, 0, 50 } }), 1 },
        { "before a run", Chain({ { 0, 0, 0, 50 }, { 0.5f, 0, 0, 50 }, { 20.5f, 0, 0, 50 } }), 0 },
    };
    for (const Case& c : cases) {
        JobTimeEstimator e;
        e.Init(nullptr);
        e.paths.append({ &c.path, nullptr });
        e.Rewind(true);
        SimulationMove m;
        for (int i = 0; i < c.block; ++i) {
            e.State(m);
            e.playbackTime = m.endTime + 1e-5f;
            ASSERT_TRUE(e.Step(m)) << c.name;
        }
        e.State(m);
        const PlannerBlock& b = e.OldestBlock();
        const float T = e.BlockTime(b);
        ASSERT_GT(T, 0.0f);
        const float vmax = 50.0f;
        const int n = 2000;
        float prev = 0.0f;
        for (int i = 0; i <= n; ++i) {
            e.playbackTime = m.startTime + T * float(i) / n;
            const float f = e.BlockFraction(b);
            // No jump: never more than the top speed allows in one sample.
            EXPECT_LE(std::fabs(f - prev) * b.length, vmax * T / n * 1.05f + 1e-5f) << c.name << " " << i;
            EXPECT_GE(f, prev - 1e-6f) << c.name << " " << i;
            prev = f;
        }
        EXPECT_NEAR(prev, 1.0f, 1e-3f) << c.name;
        e.playbackTime = m.startTime + T * 2;
        EXPECT_FLOAT_EQ(e.BlockFraction(b), 1.0f) << c.name;
    }
}

TEST(JobTimeEstimatorTest, LongJobStaysWithinTheRing)
{
    // A zig-zag of many corners replays move by move and ends with every block retired.
    Toolpath zig;
    int prev = -1;
    for (int i = 0; i < 500; ++i) {
        ToolpathVert v;
        v.x = float(i);
        v.y = (i % 2) ? 5.0f : 0.0f;
        v.feed = 40;
        const int k = zig.AddVert(v);
        if (prev >= 0) zig.AddLine(prev, k);
        prev = k;
    }
    JobTimeEstimator e;
    e.Init(nullptr);
    e.paths.append({ &zig, nullptr });
    const float total = e.Estimate();
    EXPECT_EQ(e.blockCount, 499);

    e.Rewind(true);
    EXPECT_EQ(e.QueuedBlocks(), JobTimeEstimator::RingSize - 1);
    SimulationMove m;
    e.playbackTime = total + 1.0f;
    int steps = 0;
    while (e.Step(m))
        ++steps;
    EXPECT_EQ(steps, 499);
    EXPECT_NEAR(m.startTime, total, 1e-2f);
    EXPECT_FLOAT_EQ(m.fraction, 0.0f);
}

TEST(JobTimeEstimatorTest, DeviceSettings)
{
    SimMotionLimits defaults;
    JobTimeEstimator e;
    const QJsonObject wrong = Parse(R"({"Sim_FastWhiteScan":1,"Sim_RapidSpeed":"900","Sim_MaxSpeedX":null})");
    e.LoadSimSettings(&wrong);
    EXPECT_EQ(e.limits, defaults);
    e.LoadSimSettings(nullptr);
    EXPECT_EQ(e.limits, defaults);

    SimMotionLimits s;
    float v = 1.5f;
    for (float* f : { &s.MaxSpeedX, &s.MaxSpeedY, &s.MaxSpeedZ, &s.MaxAccelX, &s.MaxAccelY, &s.MaxAccelZ,
             &s.ScanAccelX, &s.ScanAccelY, &s.ScanAccelZ, &s.CornerTolerance, &s.MinCornerSpeed,
             &s.RapidSpeed, &s.FastWhiteScanSpeed, &s.SpeedFactor, &s.GlobalFactor })
        *f = (v += 1.0f);
    s.FastWhiteScan = true;
    QJsonObject obj;
    JobTimeEstimator::WriteSimSettings(s, &obj);
    EXPECT_EQ(obj.size(), 16);
    JobTimeEstimator back;
    back.Init(&obj);
    EXPECT_EQ(back.limits, s);
    JobTimeEstimator::WriteSimSettings(s, nullptr);

    // The working accelerations follow the device's cutting accelerations.
    const QJsonObject slowZ = Parse(R"({"Sim_MaxAccelZ":25})");
    const Toolpath plunge = Chain({ { 0, 0, 0, 50 }, { 0, 0, -10, 50 } });
    JobTimeEstimator z;
    z.Init(&slowZ);
    z.paths.append({ &plunge, nullptr });
    EXPECT_NEAR(z.Estimate(), RestToRest(10, 20, 25), 1e-4f);
}

TEST(JobTimeEstimatorTest, NewEstimatorStartsFromTheDefaults)
{
    const SimMotionLimits d;
    const float expected[] = { 500, 400, 20, 3000, 3000, 100, 3000, 3000, 100, 0.01f, 1, 400, 400, 1, 1 };
    const float actual[] = { d.MaxSpeedX, d.MaxSpeedY, d.MaxSpeedZ, d.MaxAccelX, d.MaxAccelY, d.MaxAccelZ,
        d.ScanAccelX, d.ScanAccelY, d.ScanAccelZ, d.CornerTolerance, d.MinCornerSpeed, d.RapidSpeed,
        d.FastWhiteScanSpeed, d.SpeedFactor, d.GlobalFactor };
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_FLOAT_EQ(actual[i], expected[i]) << i;
    EXPECT_FALSE(d.FastWhiteScan);

    JobTimeEstimator e;
    EXPECT_EQ(e.limits, d);
    EXPECT_EQ(e.Acceleration(), Point3(3000, 3000, 100));
    EXPECT_TRUE(e.paths.isEmpty());
    EXPECT_TRUE(e.pending.isEmpty());
    EXPECT_TRUE(e.operationTimes.isEmpty());
    EXPECT_EQ(e.time, 0.0f);
    EXPECT_EQ(e.distance, 0.0f);
    EXPECT_EQ(e.QueuedBlocks(), 0);
    // The look-ahead ring: 64 entries of one cache line each, all zeros.
    static_assert(JobTimeEstimator::RingSize == 64 && sizeof(PlannerBlock) == 64);
    for (int i = 0; i < JobTimeEstimator::RingSize; ++i) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&e.QueuedBlock(i));
        EXPECT_TRUE(std::all_of(bytes, bytes + sizeof(PlannerBlock), [](unsigned char b) { return b == 0; }))
            << i;
    }

    // A device without "Sim_" keys estimates with the defaults.
    const QJsonObject none = Parse(R"({"Name":"router"})");
    JobTimeEstimator plain;
    plain.Init(&none);
    EXPECT_EQ(plain.limits, d);
    EXPECT_EQ(plain.Acceleration(), Point3(3000, 3000, 100));

    const QJsonObject onlyZ = Parse(R"({"Sim_MaxAccelZ":250})");
    JobTimeEstimator z;
    z.Init(&onlyZ);
    SimMotionLimits expectedZ;
    expectedZ.MaxAccelZ = 250;
    EXPECT_EQ(z.limits, expectedZ);
    EXPECT_EQ(z.Acceleration(), Point3(3000, 3000, 250));
}
