/*
 * Checks the nesting options on their way from the preferences to the engine. The first half loads
 * and saves FullNestOptions through the Misc keys, with the dock gaps as the starting spacing and
 * border, and covers ranges, wrong types and a round trip through a file. The second half uses a
 * fixture that sets options on a job and looks at what MakeEngineOptions turns them into:
 * percentages become shares, pushes follow the mirrored axes, and simple mode replaces most
 * settings.
 */
#include "NestingTestShapes.h"

#include "app/Preferences.h"
#include "nesting/FullNestJob.h"
#include "nesting/FullNestOptions.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The gaps are floats while the options hold doubles; 1.5 and 4.0 are exact in both, so the tests
// can compare with plain equality.
Preferences DockPreferences(float padding, float edge)
{
    Preferences p;
    p.DockPadding = padding;
    p.DockEdgeBuffer = edge;
    return p;
}

// Loads on top of the given start options, so a key that is ignored shows up as the start value
// left in place.
FullNestOptions Loaded(const QJsonObject& misc, const FullNestOptions& start = {})
{
    Preferences p = DockPreferences(1.5f, 4.0f);
    p.Misc = misc;
    FullNestOptions o = start;
    o.LoadFromPrefs(p);
    return o;
}

// Every field away from its default, as a user might leave them.
FullNestOptions Unusual()
{
    // The values also lie inside the ranges that loading accepts, such as layer 17 within 0 to 29;
    // otherwise the round trip would change them.
    FullNestOptions o;
    o.rotationStep = 22.5;
    o.allowMirror = true;
    o.partsInParts = true;
    o.mergeOutlines = false;
    o.clustering = false;
    o.clusterThreads = 60;
    o.preRotate = true;
    o.tryBoth = true;
    o.multiPage = true;
    o.packingGoal = FullNestOptions::PushBottom;
    o.spacing = 0.75;
    o.border = 12.25;
    o.simplify = 0.5;
    o.autoAdvance = 85;
    o.allSheets = true;
    o.partKey = true;
    o.keyLayer = 17;
    o.keyMaxHeight = 8.5;
    o.output = FullNestOptions::InAGrid;
    return o;
}

} // namespace

TEST(FullNestOptions, WithoutKeysTheDefaultsStandWithTheDockGaps)
{
    const FullNestOptions o = Loaded({});
    FullNestOptions expected;
    expected.spacing = 1.5;
    expected.border = 4.0;
    EXPECT_EQ(o, expected);
    // The dock gaps are read on every load, before the keys.
    FullNestOptions changed = Unusual();
    // The earlier spacing of 0.75 does not survive a load without keys: the dock gap of 1.5
    // replaces it. A stored key then beats the gap.
    EXPECT_EQ(Loaded({}, changed).spacing, 1.5);
    EXPECT_EQ(Loaded({ { "FullNest_Spacing", 3.0 } }, changed).spacing, 3.0);
}

TEST(FullNestOptions, ValuesOutsideTheirRangeAreClampedOrIgnored)
{
    struct Row
    {
        const char* key;
        QJsonValue value;
        int keyLayer, packingGoal, output;
    };
    FullNestOptions start;
    // Start values other than 0 tell an ignored value from one reset to 0: density 6 and -1 leave
    // 3 in place, while 0 and 5 are the accepted ends. The key layer is clamped instead, 45 to 29
    // and -3 to 0, and its fraction is cut off, 12.9 to 12.
    start.packingGoal = FullNestOptions::PushTop;
    start.output = FullNestOptions::SideBySide;
    const Row rows[] = {
        { "FullNest_KeyLayer", -3, 0, 3, 1 },
        { "FullNest_KeyLayer", 45, 29, 3, 1 },
        { "FullNest_KeyLayer", 12.9, 12, 3, 1 },
        { "FullNest_Density", 6, 0, 3, 1 },
        { "FullNest_Density", -1, 0, 3, 1 },
        { "FullNest_Density", 5, 0, 5, 1 },
        { "FullNest_Density", 0, 0, 0, 1 },
        { "FullNest_Output", 3, 0, 3, 1 },
        { "FullNest_Output", 2, 0, 3, 2 },
        { "FullNest_Output", "2", 0, 3, 1 },
    };
    for (const Row& r : rows) {
        const FullNestOptions o = Loaded({ { r.key, r.value } }, start);
        EXPECT_EQ(o.keyLayer, r.keyLayer) << r.key;
        EXPECT_EQ(o.packingGoal, r.packingGoal) << r.key;
        EXPECT_EQ(o.output, r.output) << r.key;
    }
}

TEST(FullNestOptions, MistypedKeysKeepTheField)
{
    // One mismatch of each sort: text for a number, a number for a switch, a switch for a number,
    // and null. None is converted, so the defaults stay.
    const FullNestOptions o = Loaded({ { "FullNest_Rotation", "45" }, { "FullNest_Mirror", 1 },
        { "FullNest_ClusterThreads", true }, { "FullNest_Simplify", QJsonValue() } });
    EXPECT_EQ(o.rotationStep, 90);
    EXPECT_FALSE(o.allowMirror);
    EXPECT_EQ(o.clusterThreads, 25);
    EXPECT_EQ(o.simplify, 2.0);
}

TEST(FullNestOptions, AllNineteenKeysRoundTripThroughThePreferencesFile)
{
    const FullNestOptions saved = Unusual();
    Preferences p;
    // Misc is shared with other settings, so saving must add its keys without clearing the rest.
    p.Misc.insert(QStringLiteral("SomethingElse"), 7);
    saved.SaveToPrefs(p);
    int keys = 0;
    for (auto it = p.Misc.begin(); it != p.Misc.end(); ++it)
        if (it.key().startsWith(QLatin1String("FullNest_"))) ++keys;
    // One key for each of the 19 fields set in Unusual; a new option needs a key and a new count
    // here.
    EXPECT_EQ(keys, 19);
    EXPECT_EQ(p.Misc.value(QStringLiteral("SomethingElse")).toInt(), 7);
    // The JSON type matters as much as the value, because loading ignores a key of the wrong type.
    EXPECT_TRUE(p.Misc.value(QStringLiteral("FullNest_KeyLayer")).isDouble());
    EXPECT_TRUE(p.Misc.value(QStringLiteral("FullNest_PartKey")).isBool());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("prefs.ini"));
    ASSERT_TRUE(p.Save(file));
    // Dock gaps of 9 differ from the saved 0.75 and 12.25, so a missing spacing or border key
    // would show in the comparison.
    Preferences reread = DockPreferences(9, 9);
    ASSERT_EQ(reread.Load(file), Preferences::Loaded);
    FullNestOptions loaded;
    loaded.LoadFromPrefs(reread);
    EXPECT_EQ(loaded, saved);
}

// Engine() builds the engine options afresh on each call, so a test can change the job or the
// scope's preferences and simply ask again.
class FullNestEngineOptions : public ::testing::Test
{
protected:
    FullNest::EngineOptions Engine() const { return job.MakeEngineOptions(); }

    testshapes::PreferencesScope scope;
    FullNestJob job;
};

TEST_F(FullNestEngineOptions, ClusteringNeedsAShareOfThreads)
{
    struct Row
    {
        bool clustering;
        int threads;
        bool on;
        double share;
    };
    // The percentage is limited to 0 to 100 before it becomes a share, so 250 gives 1.0 and -5
    // gives 0. A share of 0 turns clustering off even when it is switched on, while switching it
    // off leaves the share at 0.5.
    const Row rows[] = { { true, 0, false, 0.0 }, { true, 25, true, 0.25 }, { true, 250, true, 1.0 },
        { true, -5, false, 0.0 }, { false, 50, false, 0.5 } };
    for (const Row& r : rows) {
        job.options.clustering = r.clustering;
        job.options.clusterThreads = r.threads;
        EXPECT_EQ(Engine().clustering, r.on) << r.threads;
        EXPECT_EQ(Engine().clusterThreadShare, r.share) << r.threads;
    }
}

TEST_F(FullNestEngineOptions, PushesFollowTheMirroredOutput)
{
    struct Row
    {
        bool mirrorX, mirrorY;
        int goal, density;
    };
    // Mirroring in X swaps goals 1 and 2, mirroring in Y swaps 3 and 4. Goals 0 and 5 have no side
    // to swap and stay as they are.
    const Row rows[] = {
        { true, false, 1, 2 },
        { true, false, 2, 1 },
        { true, false, 3, 3 },
        { false, true, 3, 4 },
        { false, true, 4, 3 },
        { false, true, 1, 1 },
        { true, true, 3, 4 },
        { true, true, 1, 2 },
        { true, true, 0, 0 },
        { true, true, 5, 5 },
    };
    for (const Row& r : rows) {
        scope.preferences.mirrorX = r.mirrorX;
        scope.preferences.mirrorY = r.mirrorY;
        job.options.packingGoal = r.goal;
        EXPECT_EQ(Engine().density, r.density) << r.mirrorX << r.mirrorY << " goal " << r.goal;
    }
    // Without preferences nothing is mirrored.
    theApp.preferences = nullptr;
    // The scope still has both mirrors set from the last row, which would turn goal 1 into 2; the
    // result of 1 shows that they are not read.
    job.options.packingGoal = 1;
    EXPECT_EQ(Engine().density, 1);
}

TEST_F(FullNestEngineOptions, SimpleModeRunsItsFixedSettingsWithTheUsersStepAndSpacing)
{
    // These settings all contradict what simple mode should run with, apart from step, spacing and
    // simplify, which are expected to come through.
    job.options.packingGoal = FullNestOptions::PushLeft;
    job.options.clustering = false;
    job.options.clusterThreads = 0;
    job.options.preRotate = true;
    job.options.tryBoth = true;
    job.options.partsInParts = true;
    job.options.partKey = true;
    job.options.rotationStep = 15;
    job.options.spacing = 3;
    job.options.simplify = 0.25;
    job.simpleMode = true;
    const FullNestOptions effective = job.EffectiveOptions();
    EXPECT_EQ(effective.rotationStep, 15);
    EXPECT_EQ(effective.spacing, 3);
    EXPECT_TRUE(effective.multiPage);
    EXPECT_FALSE(effective.partKey);
    const FullNest::EngineOptions e = Engine();
    // The density and the clustering share of 0.25 come from the fixed settings, not from the
    // job's PushLeft and 0 threads.
    EXPECT_EQ(e.density, 5);
    EXPECT_TRUE(e.clustering);
    EXPECT_EQ(e.clusterThreadShare, 0.25);
    EXPECT_FALSE(e.prime);
    EXPECT_FALSE(e.both);
    EXPECT_FALSE(e.partsInHoles);
    EXPECT_EQ(e.spacing, 3);
    EXPECT_EQ(e.simplify, 0.25);
    // The stored options themselves are left alone.
    EXPECT_EQ(job.options.packingGoal, FullNestOptions::PushLeft);
}

TEST_F(FullNestEngineOptions, TryingBothNeedsPreRotation)
{
    job.options.preRotate = false;
    job.options.tryBoth = true;
    EXPECT_FALSE(Engine().both);
    EXPECT_FALSE(Engine().prime);
    job.options.preRotate = true;
    EXPECT_TRUE(Engine().both);
    EXPECT_TRUE(Engine().prime);
}

TEST_F(FullNestEngineOptions, TestOverridesApplyOnlyWhenSet)
{
    const FullNest::EngineOptions defaults;
    EXPECT_EQ(Engine().separatorThreadShare, defaults.separatorThreadShare);
    EXPECT_EQ(Engine().unionBatch, defaults.unionBatch);
    EXPECT_EQ(Engine().trimNfps, defaults.trimNfps);
    // 0 is a real override that switches a feature off, so it must not be taken for "not set":
    // trimming is on by default and goes off here.
    job.separateOverride = 150;
    job.trimOverride = 0;
    job.batchOverride = 3;
    job.nearbyOverride = 0;
    job.progressiveOverride = 0;
    job.slotsOverride = 0;
    job.allSheetsOverride = 1;
    job.advanceStall = 2.5;
    job.options.autoAdvance = 250;
    const FullNest::EngineOptions e = Engine();
    // The separator override is a percentage limited to 100, so 150 gives 1.0 and 40 below gives
    // 0.4.
    EXPECT_EQ(e.separatorThreadShare, 1.0);
    EXPECT_FALSE(e.trimNfps);
    EXPECT_EQ(e.unionBatch, 3);
    EXPECT_FALSE(e.nearby);
    EXPECT_FALSE(e.progressiveRotation);
    EXPECT_FALSE(e.closeSlots);
    EXPECT_TRUE(e.allSheets);
    EXPECT_EQ(e.advanceStall, 2.5);
    EXPECT_EQ(e.autoAdvance, 2.5); // a percentage, not clamped
    job.separateOverride = 40;
    EXPECT_EQ(Engine().separatorThreadShare, 0.4);
}
