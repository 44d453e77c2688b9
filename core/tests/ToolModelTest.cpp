/*
 * Tests the tool model from its values up to its notifications. AxisPosition holds four optional
 * axes; ToolState and ToolSettings store values and emit updated with the sender; ConnectToolModel
 * turns those signals into recorded events, 1050 for settings and 1051 for state. The sender
 * decides much of what happens: a null one keeps events from going out, and a view can recognize
 * its own change by it. SignalCount watches the signals directly, while the EventRecorder tests
 * see what arrives on the GUI thread.
 */
#include "EventRecorder.h"

#include "core/ToolModel.h"
#include "core/ToolSettingsListener.h"

#include <QElapsedTimer>
#include <QJsonObject>

#include <cmath>
#include <thread>

namespace {

using Axis = AxisPosition::Axis;

// Builds a position in which just the named axes have a value; the rest stay as the default
// constructor leaves them. Any letter other than x, y or z means u, and a repeated letter
// overwrites the earlier value.
AxisPosition only(std::initializer_list<std::pair<char, float>> axes)
{
    AxisPosition p;
    for (const auto& [name, value] : axes) {
        Axis& a = name == 'x' ? p.x : name == 'y' ? p.y : name == 'z' ? p.z : p.u;
        a = { value, true };
    }
    return p;
}

// "1,2,-,4": axis values, "-" for none; compares values only where present.
std::string text(const AxisPosition& p)
{
    // Going through text lets NaN be compared: it prints as "nan", while NaN == NaN is false.
    // QString::number keeps six significant digits, enough for the values used here.
    std::string s;
    for (const Axis* a : { &p.x, &p.y, &p.z, &p.u }) {
        if (!s.empty()) s += ',';
        s += a->hasValue ? QString::number(a->value).toStdString() : "-";
    }
    return s;
}

// Collects the sender of each updated signal in order. The member pointer argument is not used;
// its type alone selects the constructor, and so the class the emitter is cast to. The lambda
// holds this, so the object must stay alive and in place for as long as the emitter may emit.
struct SignalCount
{
    explicit SignalCount(QObject* emitter, void (ToolState::*)(void*))
    {
        QObject::connect(
            static_cast<ToolState*>(emitter), &ToolState::updated, [this](void* s) { senders << s; });
    }
    explicit SignalCount(QObject* emitter, void (ToolSettings::*)(void*))
    {
        QObject::connect(
            static_cast<ToolSettings*>(emitter), &ToolSettings::updated, [this](void* s) { senders << s; });
    }
    QList<void*> senders;
};

// Only the address is used, as a sender that is not null; tests compare it and never read through
// it.
int tag;
void* const someone = &tag;

} // namespace

TEST(AxisPosition, Merge)
{
    struct Case
    {
        const char* name;
        AxisPosition into, from;
        bool changed;
        std::string after;
    };
    const float nan = std::nanf("");
    // The changed flag covers presence as well as value: u = 0 merged into a missing u is a
    // change. An axis missing in from never clears one in into.
    const Case cases[] = {
        { "nothing to merge", AxisPosition(1, 2, 3, 4), AxisPosition(), false, "1,2,3,4" },
        { "same value", AxisPosition(1, 2, 3, 4), only({ { 'x', 1 } }), false, "1,2,3,4" },
        { "new value", AxisPosition(1, 2, 3, 4), only({ { 'z', 7 } }), true, "1,2,7,4" },
        { "fills a missing axis", AxisPosition(1, 2), only({ { 'u', 0 } }), true, "1,2,-,0" },
        { "NaN counts as changed", AxisPosition(1, 2), only({ { 'x', nan } }), true, "nan,2,-,-" },
        { "NaN into NaN counts as changed", only({ { 'x', nan } }), only({ { 'x', nan } }), true,
            "nan,-,-,-" },
    };
    // Takes a copy because Merge writes to into and the table is const.
    for (Case c : cases) {
        EXPECT_EQ(c.into.Merge(c.from), c.changed) << c.name;
        EXPECT_EQ(text(c.into), c.after) << c.name;
    }
}

TEST(AxisPosition, ArithmeticJsonAndClear)
{
    const AxisPosition a(1, 2, 3), b(10, 20, 30, 40);
    EXPECT_EQ(text(a + b), "11,22,33,-") << "an axis without a value on one side has none";
    EXPECT_EQ(text(b - a), "9,18,27,-");

    // y is a string, z is absent and u is null; each reads as 0 but still counts as present.
    const AxisPosition read
        = AxisPosition::FromJson(QJsonObject { { "x", 1.5 }, { "y", "2" }, { "u", QJsonValue() } });
    EXPECT_EQ(text(read), "1.5,0,0,0") << "every axis gets a value; wrong types read as 0";
    // Writing is not symmetric with reading: a has no u, so no "u" member is written, though
    // reading the object back would give u = 0.
    const QJsonObject written = a.ToJson();
    EXPECT_EQ(written, (QJsonObject { { "x", 1.0 }, { "y", 2.0 }, { "z", 3.0 } }));

    AxisPosition cleared = b;
    cleared.ClearValues();
    EXPECT_EQ(text(cleared), "-,-,-,-");
    // ClearValues only drops the hasValue marks, so value must not be read without checking the
    // mark first.
    EXPECT_EQ(cleared.u.value, 40) << "values are kept";
}

TEST(ToolState, PositionsAndConversion)
{
    ToolState state;
    EXPECT_EQ(text(state.GetPosition(0)), "0,0,0,0");
    EXPECT_EQ(text(state.GetPosition(7)), "0,0,0,0");
    // The three calls set up a consistent state: machine 100, 200, 30 minus offset 90, 180, 27 is
    // work 10, 20, 3. The conversions below depend on these numbers.
    state.UpdatePosition(AxisPosition(100, 200, 30, 0), OT_MACHINE, nullptr);
    state.UpdatePosition(AxisPosition(10, 20, 3), OT_WORKPIECE, nullptr);
    state.UpdateWorkOffset(AxisPosition(90, 180, 27, 0), nullptr);
    // The work position kept its old u (0) since the update had none.
    ASSERT_EQ(text(state.GetPosition(OT_WORKPIECE)), "10,20,3,0");

    struct Case
    {
        int from, to;
        std::string expected;
    };
    const AxisPosition p(1, 2, 3, 4);
    // Frame 0 is relative to the current position, 1 is machine and 2 is work. For x = 1: from 0
    // to 1 gives 1 + 100 = 101, from 0 to 2 gives 1 + 10 = 11, from 1 to 2 gives 1 - 90 = -89, and
    // from 2 to 0 gives 1 - 10 = -9. With an unknown frame on either side the position comes back
    // as it was.
    const Case cases[] = {
        { 2, 2, "1,2,3,4" },
        { 2, 1, "91,182,30,4" }, // work to machine adds the offset
        { 1, 2, "-89,-178,-24,4" }, // machine to work subtracts it
        { 1, 0, "-99,-198,-27,4" },
        { 2, 0, "-9,-18,0,4" },
        { 0, 1, "101,202,33,4" },
        { 0, 2, "11,22,6,4" },
        { 5, 1, "1,2,3,4" },
        { 1, 9, "1,2,3,4" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(state.ConvertPosition(p, c.from, c.to)), c.expected) << c.from << " -> " << c.to;

    // An axis the position lacks stays without a value through the conversion.
    EXPECT_EQ(text(state.ConvertPosition(AxisPosition(1, 2), OT_MACHINE, OT_RELATIVE)), "-99,-198,-,-");
}

TEST(ToolState, ProbesResetAndSignals)
{
    ToolState state;
    SignalCount count(&state, &ToolState::updated);

    // Two probes are needed for a difference: the delta is last minus first, -3.5 - (-5) = 1.5.
    state.SetProbePosition(AxisPosition(0, 0, -5), someone);
    state.SetProbePosition(AxisPosition(0, 0, -3.5f), someone);
    EXPECT_EQ(state.FirstProbe().z.value, -5);
    EXPECT_EQ(state.LastProbe().z.value, -3.5f);
    EXPECT_FLOAT_EQ(state.ProbeZDelta(), 1.5f);
    EXPECT_EQ(count.senders.size(), 2);

    state.SetFlagA(true);
    state.SetFlagB(true);
    EXPECT_EQ(count.senders.size(), 2) << "flags are stored silently";
    state.Reset(nullptr);
    EXPECT_EQ(count.senders.size(), 2) << "no sender, no signal";
    EXPECT_FALSE(state.flagA());
    EXPECT_FALSE(state.flagB());
    EXPECT_EQ(state.ProbeZDelta(), 0.0f);
    state.Reset(someone);
    EXPECT_EQ(count.senders.size(), 3) << "with a sender it emits even when nothing changed";

    // The first call emits although its sender is null, the second finds the value already set and
    // is silent, and the tool level emits: 3 + 1 + 1 = 5. Reset and the flags follow other rules,
    // as checked above.
    state.setSpindleOn(true, nullptr);
    state.setSpindleOn(true, someone);
    state.setToolLevel(0.5f, someone);
    EXPECT_EQ(count.senders.size(), 5) << "output setters emit on change, whatever the sender";
    EXPECT_TRUE(state.spindleOn());

    state.UpdatePosition(AxisPosition(0, 0, 0, 0), OT_MACHINE, someone);
    EXPECT_EQ(count.senders.size(), 5) << "an unchanged position emits nothing";
    // The position has no z or u, so those axes keep their values in both frames.
    state.UpdateBothPositions(AxisPosition(1, 1), someone);
    EXPECT_EQ(count.senders.size(), 6) << "both frames changed, one signal";
    EXPECT_EQ(state.GetPosition(1).x.value, 1);
    EXPECT_EQ(state.GetPosition(2).x.value, 1);
}

TEST(ToolSettings, SettersJogAndDevice)
{
    ToolSettings settings;
    SignalCount count(&settings, &ToolSettings::updated);
    EXPECT_EQ(settings.positionFrame(), 1);

    settings.setXYJogSpeed(25, someone);
    settings.setXYJogSpeed(25, someone);
    EXPECT_EQ(count.senders.size(), 1) << "storing the same value emits nothing";
    // Fast jog hides the stored speed and does not overwrite it: the getter returns 0 while it is
    // on.
    settings.setFastJog(true, someone);
    EXPECT_EQ(settings.xyJogSpeed(), 0) << "fast jog runs at the machine's rate";
    settings.setFastJog(false, someone);
    EXPECT_EQ(settings.xyJogSpeed(), 25) << "the stored speed stays";
    settings.setSpindleSpeed(std::nanf(""), someone);
    settings.setSpindleSpeed(std::nanf(""), someone);
    // The count adds up as 1 for the speed, 2 for fast jog on and off, and 2 for NaN, which is
    // unequal even to itself.
    EXPECT_EQ(count.senders.size(), 5) << "NaN always counts as a change";

    QJsonObject device { { "MoveJogDistance", 1.0 }, { "Name", "kept" } };
    const QJsonObject untouched = device;
    // Saving needs an earlier load; otherwise start values would replace what the device profile
    // already holds.
    settings.SaveToDevice(device);
    EXPECT_EQ(device, untouched) << "nothing is saved before a device was loaded";

    settings.LoadFromDevice(QJsonObject { { "MoveJogDistance", 2.5 }, { "MoveJogSpeed", 40 },
        { "MoveJogZDistance", "bad" }, { "MoveJogFromOrigin", true }, { "JogContinuous", true } });
    EXPECT_EQ(count.senders.size(), 5) << "loading emits nothing";
    EXPECT_EQ(settings.xyJogDistance(), 2.5f);
    // The string "bad" leaves the start value 0 in place.
    EXPECT_EQ(settings.zJogDistance(), 0) << "a member of the wrong type is not taken";
    EXPECT_EQ(settings.positionFrame(), OT_WORKPIECE);
    EXPECT_TRUE(settings.continuousJog());

    settings.setPositionFrame(OT_MACHINE, someone);
    // Saving writes into the object passed in and leaves members it does not own, such as Name.
    // The frame is stored as a bool, so the machine frame becomes MoveJogFromOrigin = false
    // although true was loaded.
    settings.SaveToDevice(device);
    EXPECT_EQ(device.value("MoveJogDistance").toDouble(), 2.5);
    EXPECT_EQ(device.value("MoveJogSpeed").toDouble(), 40);
    EXPECT_FALSE(device.value("MoveJogFromOrigin").toBool());
    EXPECT_EQ(device.value("Name").toString(), "kept");
}

TEST(ToolSettings, AJogSpeedIsZeroOrOneThatMoves)
{
    // Slower speeds go out as F0, which controllers refuse or take as no motion.
    struct Case
    {
        const char* name;
        float given;
        float kept;
    };
    // Exactly 0 passes as it is because it asks for the machine's rate; anything else below the
    // minimum, or not finite, is raised to MinJogSpeed. So 0.099 ends at the minimum and never at
    // 0, which would turn a slow jog into the fastest one.
    const QList<Case> cases {
        { "a speed that moves", 25.0f, 25.0f },
        { "the slowest", ToolSettings::MinJogSpeed, ToolSettings::MinJogSpeed },
        { "the machine's rate", 0.0f, 0.0f },
        { "a tiny speed", 1e-30f, ToolSettings::MinJogSpeed },
        { "just below the slowest", 0.099f, ToolSettings::MinJogSpeed },
        { "a negative speed", -5.0f, ToolSettings::MinJogSpeed },
        { "no number", std::nanf(""), ToolSettings::MinJogSpeed },
        { "infinity", INFINITY, ToolSettings::MinJogSpeed },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh settings for each case, so speeds start at 0 and the signal count starts empty.
        ToolSettings settings;
        SignalCount count(&settings, &ToolSettings::updated);
        settings.setXYJogSpeed(c.given, someone);
        settings.setZJogSpeed(c.given, someone);
        EXPECT_EQ(settings.xyJogSpeed(), c.kept);
        EXPECT_EQ(settings.zJogSpeed(), c.kept);
        // A view that gave another value than the one kept is told as well.
        const bool changed = c.kept != c.given;
        // Setting 0 on fresh settings changes nothing and emits nothing, so that case is left out.
        // When the speed was adjusted the signal carries a null sender, so the view that gave it
        // cannot take the signal for its own echo.
        if (c.kept != 0.0f || c.given != 0.0f) {
            ASSERT_EQ(count.senders.size(), 2);
            EXPECT_EQ(count.senders.first(), changed ? nullptr : someone);
        }
        settings.LoadFromDevice(
            QJsonObject { { "MoveJogSpeed", double(c.given) }, { "MoveJogZSpeed", double(c.given) } });
        // JSON has no NaN or infinity, so only finite speeds can be checked by way of a profile.
        if (std::isfinite(c.given)) {
            EXPECT_EQ(settings.xyJogSpeedSetting(), c.kept) << "from a device profile";
            EXPECT_EQ(settings.zJogSpeedSetting(), c.kept) << "from a device profile";
        }
    }
}

using ToolModelEvents = EventRecorderTest;

TEST_F(ToolModelEvents, SendersBecomeEventsAndResetIsSilent)
{
    ToolModel model;
    ConnectToolModel(model);
    model.settings().setXYJogDistance(1, someone);
    model.settings().setXYJogDistance(2, nullptr);
    model.state().setCoolantOn(true, someone);
    model.state().setCoolantOn(false, nullptr);
    // Four setters ran, yet only the two with a sender became events. The assertion stops the test
    // here if the list is wrong, before received[0] is read.
    ASSERT_EQ(recorder.types(), (QList<int> { 1050, 1051 })) << "null senders change silently";
    EXPECT_EQ(recorder.received[0].arg, someone);

    // A load comes first, so that Reset has more to undo than the values set above.
    model.settings().LoadFromDevice(QJsonObject());
    model.Reset();
    EXPECT_FALSE(model.settings().loadedFromDevice());
    EXPECT_EQ(model.settings().xyJogDistance(), 0);
    EXPECT_FALSE(model.state().coolantOn());
    EXPECT_EQ(recorder.received.size(), 2) << "reset sends nothing";
}

TEST_F(ToolModelEvents, WorkerThreadUpdateArrivesQueuedOnTheGuiThread)
{
    ToolModel model;
    ConnectToolModel(model);
    std::thread worker(
        [&model] { model.state().UpdatePosition(AxisPosition(5, 6, 7), OT_MACHINE, someone); });
    // After the join the state is already updated and only the event is still waiting, so the
    // empty recorder shows real queueing and not a slow worker.
    worker.join();
    EXPECT_TRUE(recorder.received.isEmpty()) << "delivered only when the GUI thread runs its events";

    QElapsedTimer timer;
    timer.start();
    // The limit of 5 seconds turns a lost event into a failed assertion instead of an endless
    // loop.
    while (recorder.received.isEmpty() && timer.elapsed() < 5000)
        QCoreApplication::processEvents();
    ASSERT_EQ(recorder.types(), QList<int> { 1051 });
    EXPECT_EQ(recorder.received[0].thread, QCoreApplication::instance()->thread());
    EXPECT_EQ(recorder.received[0].arg, someone);
    EXPECT_EQ(text(model.state().GetPosition(OT_MACHINE)), "5,6,7,0");
}

namespace {

// Keeps the sender of each call in order, so a test sees both how often it was told and about
// whom.
class Listener : public ToolSettingsListener
{
public:
    void ToolSettingsChanged(void* sender) override { seen << sender; }
    QList<void*> seen;
};

} // namespace

TEST(ToolModel, ListenersAreToldIncludingTheSender)
{
    ToolModel model;
    Listener a, b;
    model.AddListener(&a);
    model.AddListener(&b);
    // Adding a second time has no effect: a is told once below, and a single RemoveListener is
    // enough to silence it.
    model.AddListener(&a);
    model.NotifyListeners(&a);
    EXPECT_EQ(a.seen, QList<void*> { &a });
    EXPECT_EQ(b.seen, QList<void*> { &a });
    model.RemoveListener(&a);
    model.NotifyListeners(nullptr);
    EXPECT_EQ(a.seen.size(), 1);
    EXPECT_EQ(b.seen.size(), 2);
}
