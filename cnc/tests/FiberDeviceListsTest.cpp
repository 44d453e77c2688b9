/*
 * Checks how ApplyFiberDeviceLists fills the current device's two default operation lists with
 * copies of the application's two fiber lists. Whether it does so depends on the device name and a
 * preference, and its argument decides whether an event may be sent. All of this passes through
 * the global theApp, so the fixture points it at its own members before each test and detaches
 * them afterwards. A last test covers how reading the preferences affects the same fiber
 * operations.
 */
#include "cnc/FiberDeviceLists.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "cnc/Cut_Drill.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Profile.h"
#include "core/AppContext.h"
#include "core/LaserEvent.h"
#include "core/LaserEventDelivery.h"
#include "core/tests/EventRecorder.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

class FiberDeviceListsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With true the device's lists stay as they are, so the tests that expect copies need
        // false.
        prefs.LoadDefaultCutLayers = false;
        theApp.preferences = &prefs;
        device.Name = QStringLiteral("JCZFiber");
        theApp.currentDevice = &device;
        profile.name = QStringLiteral("Outline");
        profile.feedRate = 1200;
        pocket.name = QStringLiteral("Clear");
        drill.name = QStringLiteral("Holes");
        // These lists hold plain pointers to fixture members, and the concrete types differ so
        // that a copy can be checked for keeping its type.
        theApp.fiberOperationsA = { &profile, &pocket };
        theApp.fiberOperationsB = { &drill };
    }
    // Runs before the members are destroyed. Without it the global object would carry dangling
    // pointers into the next test.
    void TearDown() override
    {
        theApp.fiberOperationsA.clear();
        theApp.fiberOperationsB.clear();
        theApp.currentDevice = nullptr;
        theApp.preferences = nullptr;
    }

    Preferences prefs;
    UserDeviceDef device;
    Cut_Profile profile;
    Cut_Pocket pocket;
    Cut_Drill drill;
    ScopedEventRecorder sink;
};

TEST_F(FiberDeviceListsTest, AFiberDeviceGetsCopiesThatLaterChangesLeaveAlone)
{
    ApplyFiberDeviceLists(false);
    EXPECT_TRUE(sink.types().isEmpty());
    // A reference to the device's own list, so the later size check reads the live list and not a
    // snapshot of it.
    const auto& first = device.DefaultOperations[0];
    const auto& second = device.DefaultOperations[1];
    ASSERT_EQ(first.size(), 2);
    ASSERT_EQ(second.size(), 1);
    // A different address proves a copy was made, and the casts below prove it kept its concrete
    // type instead of being cut down to the base class.
    EXPECT_NE(first[0].get(), &profile);
    const auto* copy = dynamic_cast<const Cut_Profile*>(first[0].get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, QStringLiteral("Outline"));
    EXPECT_EQ(copy->feedRate, 1200.0f);
    EXPECT_NE(dynamic_cast<const Cut_Pocket*>(first[1].get()), nullptr);
    EXPECT_EQ(second[0]->name, QStringLiteral("Holes"));

    profile.name = QStringLiteral("Renamed");
    profile.feedRate = 10;
    theApp.fiberOperationsA.removeLast();
    EXPECT_EQ(copy->name, QStringLiteral("Outline"));
    EXPECT_EQ(copy->feedRate, 1200.0f);
    EXPECT_EQ(first.size(), 2);

    // A copy of the record shares the operations; applying again replaces the
    // lists without touching what the copy holds.
    const UserDeviceDef snapshot = device;
    // A weak pointer does not keep the operation alive. Once the device's list has been replaced,
    // it can only be unexpired because the snapshot still shares ownership.
    const std::weak_ptr<CutSetting> old = first[0];
    ApplyFiberDeviceLists(false);
    // One entry, since the pocket was removed from the application's list above.
    ASSERT_EQ(device.DefaultOperations[0].size(), 1);
    EXPECT_EQ(device.DefaultOperations[0][0]->name, QStringLiteral("Renamed"));
    EXPECT_FALSE(old.expired());
    EXPECT_EQ(snapshot.DefaultOperations[0].size(), 2);
}

TEST_F(FiberDeviceListsTest, OtherKindsAndKeptLayersReceiveNothing)
{
    struct Case
    {
        const char* name;
        bool keepLayers;
        bool notify;
        bool event;
    };
    // The name is matched with its case, so "jczfiber" counts as another kind. Such a device gets
    // no lists but still sends the event when asked; keeping the layers suppresses both.
    const Case cases[] = {
        { "jczfiber", false, false, false },
        { "jczfiber", false, true, true },
        { "GRBL", false, true, true },
        { "JCZFiber", true, false, false },
        { "JCZFiber", true, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " keep " << c.keepLayers << " notify " << c.notify);
        device.Name = QString::fromLatin1(c.name);
        prefs.LoadDefaultCutLayers = c.keepLayers;
        sink.received.clear();
        ApplyFiberDeviceLists(c.notify);
        EXPECT_TRUE(device.DefaultOperations[0].isEmpty());
        EXPECT_TRUE(device.DefaultOperations[1].isEmpty());
        if (c.event)
            EXPECT_EQ(sink.types(), QList<int> { 1003 });
        else
            EXPECT_TRUE(sink.types().isEmpty());
    }

    // The call that does fill the lists comes after the table, whose checks need them empty.
    device.Name = QStringLiteral("JCZFiber");
    prefs.LoadDefaultCutLayers = false;
    sink.received.clear();
    ApplyFiberDeviceLists(true);
    EXPECT_EQ(device.DefaultOperations[0].size(), 2);
    EXPECT_EQ(sink.types(), QList<int> { 1003 });

    // No device: nothing at all.
    theApp.currentDevice = nullptr;
    sink.received.clear();
    ApplyFiberDeviceLists(true);
    EXPECT_TRUE(sink.types().isEmpty());
}

TEST_F(FiberDeviceListsTest, ReadingThePreferencesTakesTheFiberOperationsOutOfAnyBuild)
{
    // The starting values include 0, which must be reset to -1 like the others.
    profile.buildIndex = 3;
    pocket.buildIndex = 0;
    drill.buildIndex = 7;
    // Belongs to neither fiber list, so its index has to survive the read.
    Cut_Profile other;
    other.buildIndex = 5;
    ASSERT_TRUE(prefs.FromJson(QJsonObject { { "LoadDefaultCutLayers", false } }));
    EXPECT_EQ(profile.buildIndex, -1);
    EXPECT_EQ(pocket.buildIndex, -1);
    EXPECT_EQ(drill.buildIndex, -1);
    EXPECT_EQ(other.buildIndex, 5);
}

} // namespace
