// The machine-control object against a protocol that records its calls.
#include "MachineTestSupport.h"

#include "CoreGui/laser/ProbeEntries.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "cnc/cncProbeDef.h"
#include "core/JsonMembers.h"
#include "core/LaserEventType.h"

#include <QJsonObject>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QThread>

#include <thread>

namespace {

using Calls = QStringList;

// Runs a slot by its name through the meta-object, on the calling thread, so its effects can be
// checked as soon as this returns. The result is false when no slot without arguments has that
// name. Callers assert on it, because a misspelt or renamed slot would otherwise look like a slot
// that does nothing.
bool invoke(Core_MachineControl& control, const char* slot)
{
    return QMetaObject::invokeMethod(&control, slot, Qt::DirectConnection);
}

TEST(Core_MachineControlTable, ListsTheSignalsThenTheSlotsInOrder)
{
    // Connections by name and the REST bridge's queued calls go by this table.
    // clang-format off
    const QStringList expected {
        "speedOverridePercentUpdated(int)", "powerOverridePercentUpdated(int)",
        "JogXPos_pressed()", "JogXNeg_pressed()", "JogYPos_pressed()", "JogYNeg_pressed()",
        "JogXPos_clicked()", "JogXNeg_clicked()", "JogYPos_clicked()", "JogYNeg_clicked()",
        "JogXPos_released()", "JogXNeg_released()", "JogYPos_released()", "JogYNeg_released()",
        "JogZPos_pressed()", "JogZNeg_pressed()", "JogAPos_pressed()", "JogANeg_pressed()",
        "JogZPos_clicked()", "JogZNeg_clicked()", "JogAPos_clicked()", "JogANeg_clicked()",
        "JogZPos_released()", "JogZNeg_released()", "JogAPos_released()", "JogANeg_released()",
        "JogXNegYPos_clicked()", "JogXPosYPos_clicked()", "JogXPosYNeg_clicked()", "JogXNegYNeg_clicked()",
        "ZeroX_clicked()", "ZeroY_clicked()", "ZeroZ_clicked()", "ZeroAll_clicked()",
        "HomeX_clicked()", "HomeY_clicked()", "HomeZ_clicked()", "HomeXY_clicked()",
        "GoToPos_clicked(ToolPosition&,OriginType)", "QueryPos_clicked()", "SetOrigin_clicked()",
        "ClearOrigin_clicked()", "SetFinishPos_clicked()",
        "Fire_clicked()", "ToolEnable_clicked()", "ToolDisable_clicked()", "Coolant_clicked()",
        "CoolantStop_clicked()", "Vacuum_clicked()", "VacuumStop_clicked()", "OverrideSpindle_clicked()",
        "OverrideCoolant_clicked()", "OverrideVacuum_clicked()", "Focus_clicked()",
        "GoToUserOrigin()", "ContinuousJog_clicked(bool)", "OverridePower_clicked(int)", "OverrideSpeed_clicked(int)",
    };
    // clang-format on
    const QMetaObject& meta = Core_MachineControl::staticMetaObject;
    QStringList signatures;
    // Starting at methodOffset leaves out the methods inherited from QObject, so the list holds
    // what this class declares, in declaration order. Adding, removing or moving a signal or slot
    // changes the list and has to be matched in the expected table.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        signatures << QString::fromLatin1(method.methodSignature());
        EXPECT_EQ(method.access(), QMetaMethod::Public) << method.methodSignature().constData();
        // The two signals take the first two relative indexes; what follows must be a slot.
        EXPECT_EQ(method.methodType(), i - meta.methodOffset() < 2 ? QMetaMethod::Signal : QMetaMethod::Slot)
            << method.methodSignature().constData();
    }
    EXPECT_EQ(signatures, expected);
    // Two signals and 56 slots.
    EXPECT_EQ(meta.methodCount() - meta.methodOffset(), 58);
    // Equal counts and offsets mean the class adds no property and no enumerator of its own to the
    // meta-object.
    EXPECT_EQ(meta.propertyCount(), meta.propertyOffset());
    EXPECT_EQ(meta.enumeratorCount(), meta.enumeratorOffset());

    // Reads the parameter names stored with a signature. An unknown signature gives index -1 and
    // an invalid method with no names, so the comparison fails rather than reading another method.
    auto names = [&](const char* signature) {
        QStringList out;
        for (const QByteArray& n : meta.method(meta.indexOfMethod(signature)).parameterNames())
            out << QString::fromLatin1(n);
        return out;
    };
    EXPECT_EQ(names("speedOverridePercentUpdated(int)"), QStringList { "percent" });
    EXPECT_EQ(names("GoToPos_clicked(ToolPosition&,OriginType)"), QStringList({ "position", "origin" }));
    EXPECT_EQ(names("ContinuousJog_clicked(bool)"), QStringList { "toggled" });
    EXPECT_EQ(names("OverrideSpeed_clicked(int)"), QStringList { "code" });
    EXPECT_EQ(meta.method(meta.indexOfMethod("QueryPos_clicked()")).returnType(), QMetaType::Bool);
}

TEST(Core_MachineControlTable, AnswersToItsClassNameAndStartsAtOneHundredPercent)
{
    Core_MachineControl control;
    // Going through a QObject pointer makes the casts rely on the run-time meta-object instead of
    // the static type.
    QObject* object = &control;
    EXPECT_EQ(qobject_cast<Core_MachineControl*>(object), &control);
    EXPECT_NE(object->qt_metacast("Core_MachineControl"), nullptr);
    EXPECT_TRUE(object->inherits("Core_MachineControl"));
    EXPECT_STREQ(object->metaObject()->className(), "Core_MachineControl");
    EXPECT_EQ(control.speedOverridePercent(), 100);
    EXPECT_EQ(control.powerOverridePercent(), 100);
}

TEST(Core_MachineControlTable, ClearsTheGlobalPointerWhenDestroyed)
{
    // Created on the heap so that the destructor runs before the check. The destructor has to
    // clear the global pointer itself, since nothing else here does, and users of
    // TheMachineControl would otherwise keep a dangling pointer.
    auto* control = new Core_MachineControl;
    TheMachineControl = control;
    delete control;
    EXPECT_EQ(TheMachineControl, nullptr);
}

using MachineControl = MachineFixture;

TEST_F(MachineControl, SlotsReachedByNameCallTheProtocol)
{
    ASSERT_TRUE(QMetaObject::invokeMethod(&control, "OverrideSpeed_clicked", Q_ARG(int, 1)));
    bool answered = false;
    // The return value can be collected because the control lives on the calling thread, which
    // makes the default connection a direct call. A queued call could not hand back a result.
    ASSERT_TRUE(QMetaObject::invokeMethod(&control, "QueryPos_clicked", Q_RETURN_ARG(bool, answered)));
    EXPECT_TRUE(answered);
    EXPECT_EQ(protocol.calls, Calls({ "OverrideFeed 1", "QueryPosition" }));
}

// The press, click and release slots of each axis group by the Continuous
// choice and the protocol's support.
TEST_F(MachineControl, JogSlotsFollowTheContinuousChoiceAndSupport)
{
    // In each row, chosen is the user's Continuous setting and xy, z and a tell which axis groups
    // the protocol can hold-jog. An axis group is held only when both agree; then press starts,
    // release stops and click is ignored. Otherwise click makes one step and the other two do
    // nothing. With Continuous chosen but support for Z alone, the X click still sends a step of
    // -10 while the Z press starts a hold at speed 5.
    const struct
    {
        const char* name;
        bool chosen, xy, z, a;
        const char* slot;
        Calls expected;
    } cases[] = {
        { "held: click does nothing", true, true, false, false, "JogXPos_clicked", {} },
        { "held: press starts", true, true, false, false, "JogXPos_pressed",
            { "ContinuousJogStart X 1 25" } },
        { "held: press Y-", true, true, false, false, "JogYNeg_pressed", { "ContinuousJogStart Y -1 25" } },
        { "held: release stops and asks", true, true, false, false, "JogXPos_released",
            { "ContinuousJogStop", "QueryPosition" } },
        { "held: diagonal does nothing", true, true, false, false, "JogXPosYPos_clicked", {} },
        { "XY only: Z steps on click", true, true, false, false, "JogZPos_clicked",
            { "JogZ 2 5 0 0", "InvalidatePosition" } },
        { "XY only: Z press does nothing", true, true, false, false, "JogZNeg_pressed", {} },
        { "held Z: Z press starts at Z speed", true, false, true, false, "JogZNeg_pressed",
            { "ContinuousJogStart Z -1 5" } },
        { "held Z: X steps", true, false, true, false, "JogXNeg_clicked",
            { "JogXY -10 0 25 0 0", "InvalidatePosition" } },
        { "not chosen: press does nothing", false, true, true, true, "JogXPos_pressed", {} },
        { "not chosen: release does nothing", false, true, true, true, "JogXPos_released", {} },
        { "not chosen: click steps", false, true, true, true, "JogYPos_clicked",
            { "JogXY 0 10 25 0 0", "InvalidatePosition" } },
        { "not chosen: diagonal steps", false, true, true, true, "JogXNegYPos_clicked",
            { "JogXY -10 10 25 0 0", "InvalidatePosition" } },
        { "not chosen: A steps by the XY distance", false, true, true, true, "JogANeg_clicked",
            { "JogA -10 25 0 0", "InvalidatePosition" } },
        { "held A: press starts at XY speed", true, false, false, true, "JogAPos_pressed",
            { "ContinuousJogStart A 1 25" } },
    };
    for (const auto& c : cases) {
        // The recorder, the support flags and the setting are all set afresh for each row, so no
        // row depends on the one before it.
        protocol.calls.clear();
        protocol.continuousXY = c.xy;
        protocol.continuousZ = c.z;
        protocol.continuousA = c.a;
        settings().setContinuousJog(c.chosen, nullptr);
        ASSERT_TRUE(invoke(control, c.slot)) << c.slot;
        EXPECT_EQ(protocol.calls, c.expected) << c.name;
    }
}

TEST_F(MachineControl, JogSlotsDoNothingWithoutAConnectedProtocol)
{
    protocol.connected = false;
    for (const char* slot : { "JogXPos_clicked", "JogXPos_pressed", "JogXPos_released", "JogZPos_clicked",
             "JogAPos_clicked", "JogXPosYNeg_clicked" })
        ASSERT_TRUE(invoke(control, slot));
    // The first loop covers a protocol that is present but not connected, this part covers none at
    // all. Just the application's pointer is cleared; the recorder object still exists, so its
    // empty call list can be checked. No message may appear either, as a jog without a connection
    // is ignored silently.
    theApp.protocol = nullptr;
    control.JogXY(1, 0, true);
    control.JogZ(1, true);
    control.JogA(1);
    EXPECT_TRUE(protocol.calls.isEmpty()) << protocol.calls.join(", ").toStdString();
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MachineControl, MissingAxesAndAHoldThatFailsFallBack)
{
    protocol.zAxis = false;
    protocol.aAxis = false;
    control.JogZPos_clicked();
    control.JogAPos_clicked();
    EXPECT_TRUE(protocol.calls.isEmpty());

    // A controller that cannot hold-jog the rotary axis still gets one step.
    settings().setContinuousJog(true, nullptr);
    protocol.continuousA = true;
    // The recorder still notes the attempt to start but reports failure. The press then falls back
    // to a step of the XY distance, 10, in the same direction. The comparison uses moves(), which
    // leaves out the InvalidatePosition that follows a step.
    protocol.continuousStarts = false;
    control.JogANeg_pressed();
    EXPECT_EQ(protocol.moves(), Calls({ "ContinuousJogStart A -1 25", "JogA -10 25 0 0" }));
}

TEST_F(MachineControl, ModifierKeysScaleTheArrowStepsButNotTheDiagonals)
{
    // The base XY distance is 10, so the expected text shows the factor: Shift gives 5 times, Ctrl
    // 0.2, Ctrl with Shift 0.1 and Alt 0.02. Alt counts only when held alone: with Shift the
    // result stays 50 and with Ctrl it stays 2.
    const struct
    {
        Qt::KeyboardModifiers held;
        const char* x;
    } cases[] = {
        { Qt::NoModifier, "10" },
        { Qt::ControlModifier | Qt::ShiftModifier, "1" },
        { Qt::ControlModifier, "2" },
        { Qt::ShiftModifier, "50" },
        { Qt::ShiftModifier | Qt::AltModifier, "50" },
        { Qt::AltModifier, "0.2" },
        { Qt::ControlModifier | Qt::AltModifier, "2" },
    };
    for (const auto& c : cases) {
        protocol.calls.clear();
        modifiers = c.held;
        control.JogXPos_clicked();
        EXPECT_EQ(protocol.moves(), Calls { QStringLiteral("JogXY %1 0 25 0 0").arg(QLatin1String(c.x)) })
            << int(c.held);
        protocol.calls.clear();
        // The same keys are still held here, yet a diagonal keeps the plain distance on both axes.
        control.JogXPosYNeg_clicked();
        EXPECT_EQ(protocol.moves(), Calls { "JogXY 10 -10 25 0 0" }) << int(c.held);
    }
    // The rotary axis always takes the modifiers, Z only from its buttons.
    modifiers = Qt::ShiftModifier;
    protocol.calls.clear();
    control.JogAPos_clicked();
    control.JogZNeg_clicked();
    // The flag decides whether the modifiers apply. With Shift held, the Z button turns the base
    // distance 2 into 10, while this direct call with false stays at 2.
    control.JogZ(1, false);
    EXPECT_EQ(protocol.moves(), Calls({ "JogA 50 25 0 0", "JogZ -10 5 0 0", "JogZ 2 5 0 0" }));
}

TEST_F(MachineControl, ModifierFactorsByIndex)
{
    // Indexes 5 and 6 as well as -1 lie outside the table of real factors and give 1, so an
    // unexpected index leaves the distance unchanged.
    const float factors[] = { 1.0f, 5.0f, 0.2f, 0.1f, 0.02f, 1.0f, 1.0f };
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(JogModifierFactor(i), factors[i]) << i;
    EXPECT_FLOAT_EQ(JogModifierFactor(-1), 1.0f);
}

TEST_F(MachineControl, MirroredAxesJogTheOtherWay)
{
    preferences.mirrorX = true;
    control.JogXPos_clicked();
    // X mirroring is taken back before the diagonal, so the second jog shows that Y mirroring
    // turns the sign of Y alone: 10 and 10 become 10 and -10.
    preferences.mirrorX = false;
    preferences.mirrorY = true;
    control.JogXPosYPos_clicked();
    EXPECT_EQ(protocol.moves(), Calls({ "JogXY -10 0 25 0 0", "JogXY 10 -10 25 0 0" }));
}

TEST_F(MachineControl, AZeroDistanceIsReportedAndNothingIsSent)
{
    // A distance counts as zero below a small limit, not just at exactly zero. 0.00005 is refused
    // here and 0.0002 is accepted further down, so the limit lies between them.
    for (float distance : { 0.00005f, 0.0f }) {
        // Emptied in each pass so that the count of two covers one arrow step and one diagonal at
        // this distance.
        messages.clear();
        settings().setXYJogDistance(distance, nullptr);
        control.JogXPos_clicked();
        control.JogXPosYPos_clicked();
        ASSERT_EQ(messages.size(), 2) << distance;
        EXPECT_EQ(messages[0].kind, "critical");
        EXPECT_EQ(messages[0].title, "Move distance is zero");
        EXPECT_EQ(messages[0].text, "You have entered a zero move distance");
    }
    settings().setZJogDistance(0, nullptr);
    control.JogZPos_clicked();
    control.JogAPos_clicked();
    // Two messages remain from the last pass of the loop, and Z and A add one each. The rotary
    // axis reports too because it steps by the XY distance, which is still zero.
    EXPECT_EQ(messages.size(), 4);
    EXPECT_TRUE(protocol.calls.isEmpty()) << protocol.calls.join(", ").toStdString();

    // Just above the limit moves.
    settings().setXYJogDistance(0.0002f, nullptr);
    control.JogXPos_clicked();
    EXPECT_EQ(protocol.moves(), Calls { "JogXY 0.0002 0 25 0 0" });
}

// In the recorded jog the speed comes after the distances, followed by the spindle speed and the
// frame. Fast jog turns the speed into 0, so the Z step reads 0 where it otherwise reads 5. An
// inverted Z turns the distance from 2 into -2 and leaves the rest alone.
TEST_F(MachineControl, JogsCarryTheSpindleAndFastJogSpeeds)
{
    settings().setSpindleSpeed(12000, nullptr);
    settings().setSpindleEnabled(true, nullptr);
    control.JogYNeg_clicked();
    settings().setFastJog(true, nullptr);
    control.JogZPos_clicked();
    protocol.zInverted = true;
    control.JogZPos_clicked();
    EXPECT_EQ(protocol.moves(), Calls({ "JogXY 0 -10 25 12000 0", "JogZ 2 0 12000 0", "JogZ -2 0 12000 0" }));
}

TEST_F(MachineControl, AProtocolThatJogsInAFrameGetsTheTargetThere)
{
    // With a jog frame set, the protocol gets an absolute target in that frame rather than a
    // distance. From 100,50,-3 an X step of 10 becomes 110 with Y held at 50, and a Z step of -2
    // becomes -5. The last number of the jog changes from 0 to 1 to name the frame.
    protocol.jogFrame = OT_MACHINE;
    state().UpdatePosition(AxisPosition(100, 50, -3), OT_MACHINE, nullptr);
    control.JogXPos_clicked();
    control.JogZNeg_clicked();
    // The position is asked for before each jog, because the previous one marked it stale and the
    // target is built from it.
    EXPECT_EQ(protocol.calls,
        Calls({ "QueryPosition", "JogXY 110 50 25 0 1", "InvalidatePosition", "QueryPosition",
            "JogZ -5 5 0 1", "InvalidatePosition" }));
    // Without the position there is no target.
    protocol.calls.clear();
    // When the query fails the jog is dropped, and since nothing was sent the position is not
    // marked stale either.
    protocol.query = false;
    control.JogXPos_clicked();
    EXPECT_EQ(protocol.calls, Calls { "QueryPosition" });
}

TEST_F(MachineControl, ARefusedJogStillMarksThePositionStale)
{
    // The protocol records the jog but answers that it was refused. The position is invalidated
    // regardless of that answer, so the next use has to ask the controller again.
    protocol.accept = false;
    control.JogXPos_clicked();
    EXPECT_EQ(protocol.calls, Calls({ "JogXY 10 0 25 0 0", "InvalidatePosition" }));
}

TEST_F(MachineControl, ContinuousChoiceGoesToTheToolSettings)
{
    QSignalSpy updated(&settings(), &ToolSettings::updated);
    control.ContinuousJog_clicked(true);
    EXPECT_TRUE(settings().continuousJog());
    ASSERT_EQ(updated.size(), 1);
    // The signal carries the object that made the change, which lets a listener recognise its own
    // update.
    EXPECT_EQ(updated[0][0].value<void*>(), static_cast<void*>(&control));
}

TEST_F(MachineControl, OverrideStepsStayWithinTenToTwoHundredPercent)
{
    QSignalSpy speed(&control, &Core_MachineControl::speedOverridePercentUpdated);
    // Code 2 adds 10 percent and code 1 adds 1, so nine coarse and five fine steps give 100 + 90 +
    // 5 = 195, with one signal for each of the 14 steps.
    for (int i = 0; i < 9; ++i)
        control.OverrideSpeed_clicked(2);
    for (int i = 0; i < 5; ++i)
        control.OverrideSpeed_clicked(1);
    EXPECT_EQ(control.speedOverridePercent(), 195);
    EXPECT_EQ(speed.size(), 14);
    EXPECT_EQ(speed.last()[0].toInt(), 195);

    protocol.calls.clear();
    // Another 10 would give 205. A step that leaves the range is dropped whole: nothing is sent,
    // no signal is emitted and the value stays at 195 instead of being cut to 200.
    control.OverrideSpeed_clicked(2);
    EXPECT_TRUE(protocol.calls.isEmpty());
    EXPECT_EQ(control.speedOverridePercent(), 195);
    EXPECT_EQ(speed.size(), 14);

    // Code 0 returns to 100 percent from wherever the value stands.
    control.OverrideSpeed_clicked(0);
    EXPECT_EQ(protocol.calls, Calls { "OverrideFeed 0" });
    EXPECT_EQ(control.speedOverridePercent(), 100);
    EXPECT_EQ(speed.last()[0].toInt(), 100);

    // Another code goes to the controller and leaves the percentage.
    control.OverrideSpeed_clicked(7);
    EXPECT_EQ(control.speedOverridePercent(), 100);
    EXPECT_EQ(speed.last()[0].toInt(), 100);
    EXPECT_EQ(control.powerOverridePercent(), 100);
}

TEST_F(MachineControl, PowerOverrideBoundsAreInclusive)
{
    QSignalSpy power(&control, &Core_MachineControl::powerOverridePercentUpdated);
    // Code -2 takes off 10 percent, so nine steps reach 10, which is still allowed.
    for (int i = 0; i < 9; ++i)
        control.OverridePower_clicked(-2);
    EXPECT_EQ(control.powerOverridePercent(), 10);
    protocol.calls.clear();
    // One percent less would be 9, below the lower bound, so neither the value nor the protocol is
    // touched.
    control.OverridePower_clicked(-1);
    EXPECT_EQ(control.powerOverridePercent(), 10);
    EXPECT_TRUE(protocol.calls.isEmpty());
    control.OverridePower_clicked(0);
    EXPECT_EQ(control.powerOverridePercent(), 100);
    for (int i = 0; i < 10; ++i)
        control.OverridePower_clicked(2);
    EXPECT_EQ(control.powerOverridePercent(), 200);
    // Nine steps down, one reset and ten steps up each emit once; the refused step adds nothing.
    // The speed percentage is a separate value and stays at 100.
    EXPECT_EQ(power.size(), 9 + 1 + 10);
    EXPECT_EQ(control.speedOverridePercent(), 100);
}

TEST_F(MachineControl, RefusedOrUnsupportedOverridesKeepThePercentage)
{
    QSignalSpy speed(&control, &Core_MachineControl::speedOverridePercentUpdated);
    // The percentage follows what the controller accepted. Here the command goes out and is
    // refused, so the call is recorded but the value and the signal stay as they were.
    protocol.accept = false;
    control.OverrideSpeed_clicked(2);
    EXPECT_EQ(protocol.calls, Calls { "OverrideFeed 2" });
    protocol.accept = true;
    // A protocol without grbl support, and after it no protocol at all, is turned away before
    // sending, which is why the call count stays at one.
    protocol.grbl = false;
    control.OverrideSpeed_clicked(2);
    theApp.protocol = nullptr;
    control.OverridePower_clicked(2);
    EXPECT_EQ(protocol.calls.size(), 1);
    EXPECT_EQ(control.speedOverridePercent(), 100);
    EXPECT_EQ(speed.size(), 0);
}

TEST_F(MachineControl, TheStreamThreadResetsThePercentagesAndTheSignalsArriveOnTheGuiThread)
{
    // Moves the percentages to 110 and 90 first, so the reset has something to change. The lambdas
    // are connected afterwards and therefore see just the signals of the reset.
    control.OverrideSpeed_clicked(2);
    control.OverridePower_clicked(-2);
    QList<QThread*> threads;
    QList<int> values;
    QObject::connect(
        &control, &Core_MachineControl::speedOverridePercentUpdated, &control,
        [&](int percent) {
            threads << QThread::currentThread();
            values << percent;
        },
        Qt::DirectConnection);
    QObject::connect(
        &control, &Core_MachineControl::powerOverridePercentUpdated, &control,
        [&](int percent) {
            threads << QThread::currentThread();
            values << percent;
        },
        Qt::DirectConnection);
    // The reset is called from a second thread, as a running stream would do. Once it is joined
    // the new values can be read, but the signals have only been posted to the control's thread.
    std::thread stream([&] { control.ResetOverridePercents(); });
    stream.join();
    EXPECT_EQ(control.speedOverridePercent(), 100);
    EXPECT_EQ(control.powerOverridePercent(), 100);
    EXPECT_TRUE(values.isEmpty());
    // The lists fill only when the event loop runs, which shows that the signals are emitted here
    // and not by the stream thread. Speed comes first, then power, both recorded on this thread.
    QCoreApplication::processEvents();
    EXPECT_EQ(values, QList<int>({ 100, 100 }));
    EXPECT_EQ(threads, QList<QThread*>({ QThread::currentThread(), QThread::currentThread() }));
}

TEST_F(MachineControl, CoolantWithoutACommandWarnsAndKeepsTheRequest)
{
    // An empty command means the device defines none. The user's request in the settings is kept,
    // while the reported state stays off because no command went out. Code that needs the actual
    // output has to read the state, not the setting.
    protocol.coolantOn.clear();
    control.Coolant_clicked();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].kind, "warning");
    EXPECT_EQ(messages[0].title, "Missing G-code command");
    EXPECT_EQ(
        messages[0].text, "The command to modify the coolant state is not defined in the device settings.");
    EXPECT_TRUE(settings().coolantEnabled());
    EXPECT_FALSE(state().coolantOn());
    EXPECT_TRUE(protocol.calls.isEmpty());

    protocol.vacuumOn.clear();
    // Vacuum follows the same rule with its own text, and its warning is added to the list after
    // the first.
    control.Vacuum_clicked();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(
        messages[1].text, "The command to modify the vacuum state is not defined in the device settings.");
    EXPECT_TRUE(settings().vacuumEnabled());
    EXPECT_FALSE(state().vacuumOn());
}

TEST_F(MachineControl, OutputTogglesFollowTheReportedState)
{
    // The speed becomes part of the spindle command, giving M3 S9000.
    settings().setSpindleSpeed(9000, nullptr);
    control.ToolEnable_clicked();
    control.Coolant_clicked();
    control.Vacuum_clicked();
    EXPECT_TRUE(state().spindleOn());
    EXPECT_TRUE(state().coolantOn());
    EXPECT_TRUE(state().vacuumOn());
    // Whether a second click turns an output on or off depends on the reported state, which the
    // accepted first send has set. The same three buttons therefore now send M5, M9 and M11.
    control.ToolEnable_clicked();
    control.Coolant_clicked();
    control.Vacuum_clicked();
    EXPECT_FALSE(state().spindleOn());
    EXPECT_FALSE(settings().coolantEnabled());
    EXPECT_FALSE(state().vacuumOn());
    EXPECT_EQ(
        protocol.moves(), Calls({ "Raw M3 S9000", "Raw M8", "Raw M10", "Raw M5", "Raw M9", "Raw M11" }));

    // A refused send changes the request only.
    protocol.calls.clear();
    // The request is now on while the state is still off, so another click would try to turn the
    // coolant on again.
    protocol.accept = false;
    control.Coolant_clicked();
    EXPECT_TRUE(settings().coolantEnabled());
    EXPECT_FALSE(state().coolantOn());
}

TEST_F(MachineControl, OutputsNeedAnIdleConnectedProtocol)
{
    // Busy and an unanswered position query are tried in turn, as either one makes the machine not
    // ready. Unlike a missing command, this leaves the requests in the settings as they were, so
    // nothing switches on later because of a click that was ignored.
    protocol.busy = true;
    control.ToolEnable_clicked();
    control.Coolant_clicked();
    control.CoolantStop_clicked();
    control.ToolDisable_clicked();
    control.Fire_clicked();
    protocol.busy = false;
    protocol.query = false;
    control.Vacuum_clicked();
    control.VacuumStop_clicked();
    EXPECT_EQ(protocol.moves(), Calls {});
    EXPECT_FALSE(settings().spindleEnabled() || settings().coolantEnabled() || settings().vacuumEnabled());
}

TEST_F(MachineControl, StopButtonsSendOnlyWhatTheDeviceDefines)
{
    settings().setCoolantEnabled(true, nullptr);
    settings().setVacuumEnabled(true, nullptr);
    state().setCoolantOn(true, nullptr);
    // Without a stop command for the coolant nothing is sent for it, so M9 is absent from the
    // list. The request is cleared all the same, but the reported state stays on since the
    // controller was not told anything.
    protocol.coolantOff.clear();
    control.CoolantStop_clicked();
    control.VacuumStop_clicked();
    control.ToolDisable_clicked();
    EXPECT_EQ(protocol.moves(), Calls({ "Raw M11", "Raw M5" }));
    EXPECT_FALSE(settings().coolantEnabled());
    EXPECT_TRUE(state().coolantOn());
    EXPECT_FALSE(state().vacuumOn());
}

TEST_F(MachineControl, OutputButtonsSendRealtimeTogglesDuringAGrblJob)
{
    // During a job the three buttons send the realtime toggles of grbl, which act while a program
    // is running. A protocol without grbl gets nothing while busy, so the second coolant click
    // leaves no trace in the list.
    protocol.busy = true;
    control.OverrideSpindle_clicked();
    control.OverrideCoolant_clicked();
    control.OverrideVacuum_clicked();
    protocol.grbl = false;
    control.OverrideCoolant_clicked();
    EXPECT_EQ(protocol.moves(),
        Calls({ "ToggleSpindleOverride", "ToggleCoolantOverride", "ToggleVacuumOverride" }));
    // With the machine idle again the same buttons act as the ordinary output toggles, even though
    // grbl is still off. The speed was not set in this test, so the spindle command carries S0.
    protocol.busy = false;
    protocol.calls.clear();
    control.OverrideSpindle_clicked();
    control.OverrideCoolant_clicked();
    control.OverrideVacuum_clicked();
    EXPECT_EQ(protocol.moves(), Calls({ "Raw M3 S0", "Raw M8", "Raw M10" }));
}

TEST_F(MachineControl, TestFireTogglesTheReportedState)
{
    protocol.fireOn = "FIRE";
    protocol.fireOff = "FIREOFF";
    // The power comes from the device settings, is added to the fire command as 1.5 and becomes
    // the reported tool level. The second click sees the spindle reported on, sends the off
    // command and sets the level back to 0.
    WriteJsonFloat(device.Settings, QLatin1StringView("LaserFire_Power"), 1.5f);
    control.Fire_clicked();
    EXPECT_TRUE(state().spindleOn());
    EXPECT_FLOAT_EQ(state().toolLevel(), 1.5f);
    control.Fire_clicked();
    EXPECT_FALSE(state().spindleOn());
    EXPECT_FLOAT_EQ(state().toolLevel(), 0.0f);
    EXPECT_EQ(protocol.moves(), Calls({ "Raw FIRE 1.5", "Raw FIREOFF" }));
}

TEST_F(MachineControl, ATestFireGoesOffBeforeHomingOrZeroing)
{
    // The test fire sets only the reported state; it must still go off
    // before the machine moves.
    protocol.fireOn = "FIRE";
    protocol.fireOff = "FIREOFF";
    control.Fire_clicked();
    protocol.calls.clear();
    control.HomeXY_clicked();
    // The order matters: the beam goes off, with the waiting form of the send, before the homing
    // command moves the head.
    EXPECT_EQ(protocol.moves(), Calls({ "Raw FIREOFF wait", "Home 25" }));
    EXPECT_FALSE(state().spindleOn());

    // A requested tool on a laser goes off the same way; once off, nothing more is sent.
    settings().setSpindleEnabled(true, nullptr);
    protocol.calls.clear();
    control.ZeroX_clicked();
    // The first zero already cleared the request, so the second finds nothing to turn off and a
    // single off command precedes both.
    control.ZeroY_clicked();
    EXPECT_EQ(protocol.moves(), Calls({ "Raw FIREOFF wait", "ZeroAxis 0", "ZeroAxis 1" }));
    EXPECT_FALSE(settings().spindleEnabled());

    // Without fire commands there is no beam to turn off.
    protocol.fireOn.clear();
    settings().setSpindleEnabled(true, nullptr);
    protocol.calls.clear();
    control.HomeZ_clicked();
    EXPECT_EQ(protocol.moves(), Calls { "HomeAxis 2 5" });
    EXPECT_TRUE(settings().spindleEnabled());
}

// Zeroing changes the work coordinates, so those rows also mark the position stale; the homing
// rows do not. The last column is expected true for ZeroZ and ZeroAll, the two that zero Z, but
// not for homing Z. ZeroAll goes out as one command and not as three separate axes.
TEST_F(MachineControl, ZeroAndHomeButtons)
{
    const struct
    {
        const char* slot;
        Calls expected;
        bool zOffsetSet;
    } cases[] = {
        { "ZeroX_clicked", { "ZeroAxis 0", "InvalidatePosition" }, false },
        { "ZeroY_clicked", { "ZeroAxis 1", "InvalidatePosition" }, false },
        { "ZeroZ_clicked", { "ZeroAxis 2", "InvalidatePosition" }, true },
        { "ZeroAll_clicked", { "ZeroAll", "InvalidatePosition" }, true },
        { "HomeX_clicked", { "HomeAxis 0 25" }, false },
        { "HomeY_clicked", { "HomeAxis 1 25" }, false },
        { "HomeZ_clicked", { "HomeAxis 2 5" }, false },
        { "HomeXY_clicked", { "Home 25" }, false },
    };
    for (const auto& c : cases) {
        protocol.calls.clear();
        // Reset in each pass, or the flag set by one Z zero would still be there for the rows
        // after it.
        state().SetFlagA(false);
        ASSERT_TRUE(invoke(control, c.slot));
        EXPECT_EQ(protocol.calls, c.expected) << c.slot;
        EXPECT_EQ(state().flagA(), c.zOffsetSet) << c.slot;
    }
    protocol.calls.clear();
    protocol.connected = false;
    for (const auto& c : cases)
        ASSERT_TRUE(invoke(control, c.slot));
    EXPECT_TRUE(protocol.calls.isEmpty());
}

// A device that zeroes no Z (the panel's Z0 is off for it, but the pendant
// asks all the same) gets nothing, and the Z zero does not count as set.
TEST_F(MachineControl, ZeroZOnADeviceThatCannotZeroZDoesNothing)
{
    for (const bool probing : { false, true }) {
        SCOPED_TRACE(probing);
        protocol.probing = probing;
        // Only axes 0 and 1 can be zeroed. Both kinds of protocol are tried because a probing one
        // has extra work to do on a Z zero, and the refusal has to come before that work as well.
        protocol.zeroable = { 0, 1 };
        protocol.calls.clear();
        state().SetFlagA(false);
        control.ZeroZ_clicked();
        EXPECT_TRUE(protocol.calls.isEmpty());
        EXPECT_FALSE(state().flagA());
        EXPECT_FALSE(control.ZeroZPending());
    }
}

TEST_F(MachineControl, ZeroZOnAProbingProtocolForgetsTheProbeContacts)
{
    // Probe contacts measured against the old Z zero no longer fit once Z is zeroed again. A probe
    // position and its flag are planted first, and the zero has to remove both while setting
    // flagA.
    protocol.probing = true;
    state().SetProbePosition(AxisPosition(0, 0, -4), nullptr);
    state().SetFlagB(true);
    control.ZeroZ_clicked();
    EXPECT_FALSE(state().LastProbe().z.hasValue);
    EXPECT_FALSE(state().flagB());
    EXPECT_TRUE(state().flagA());
}

TEST_F(MachineControl, WorkpieceZeroWritesOneAxisOfTheOffset)
{
    control.SetWorkpieceZero(1, 12.5f);
    EXPECT_FALSE(state().flagA());
    // Axis 2 is Z, so this write sets flagA, which the write to axis 1 left alone. Both writes are
    // followed by an invalidation because they shift the work coordinates.
    control.SetWorkpieceZero(2, -1.5f);
    EXPECT_TRUE(state().flagA());
    EXPECT_EQ(protocol.calls,
        Calls({ "OverrideWorkpieceZero 1 12.5", "InvalidatePosition", "OverrideWorkpieceZero 2 -1.5",
            "InvalidatePosition" }));
    protocol.connected = false;
    protocol.calls.clear();
    control.SetWorkpieceZero(0, 1);
    EXPECT_TRUE(protocol.calls.isEmpty());
}

TEST_F(MachineControl, GoToMovesInTheFrameTheControllerTakes)
{
    // Machine 100,50,-5 is work 90,40,-10: the offset is 10,10,5.
    state().UpdatePosition(AxisPosition(100, 50, -5), OT_MACHINE, nullptr);
    state().UpdatePosition(AxisPosition(90, 40, -10), OT_WORKPIECE, nullptr);
    state().UpdateWorkOffset(AxisPosition(10, 10, 5), nullptr);
    // The target has no Z value, and the jog shows a dash for an axis without one. While the
    // controller takes machine coordinates directly, 20,30 goes out unchanged in frame 1.
    ToolPosition target(20, 30);
    control.GoToPos_clicked(target, OT_MACHINE);
    // Without that support the target is converted with the work offset: 20 - 10 and 30 - 10 give
    // 10,20, sent in frame 2.
    protocol.g53 = false;
    // The slot takes the target by a reference it may write to, so the value is set again before
    // the second call.
    target = ToolPosition(20, 30);
    control.GoToPos_clicked(target, OT_MACHINE);
    AxisPosition z;
    // A Z alone leaves X and Y as dashes, so the head is not told to go to 0,0.
    z.z = { -2, true };
    control.GoToPos_clicked(z, OT_WORKPIECE);
    EXPECT_EQ(protocol.calls,
        Calls({ "JogXYZ 20 30 - 25 5 0 1", "JogXYZ 10 20 - 25 5 0 2", "JogXYZ - - -2 25 5 0 2" }));

    protocol.calls.clear();
    // A relative frame, a target with no axis set and a missing protocol each end without any
    // call.
    ToolPosition relative(1, 1);
    control.GoToPos_clicked(relative, OT_RELATIVE);
    ToolPosition nothing;
    control.GoToPos_clicked(nothing, OT_WORKPIECE);
    theApp.protocol = nullptr;
    control.GoToPos_clicked(target, OT_WORKPIECE);
    EXPECT_TRUE(protocol.calls.isEmpty());
}

TEST_F(MachineControl, PositionQueriesAndTheReadyCheck)
{
    state().UpdatePosition(AxisPosition(1, 2, 3), OT_WORKPIECE, nullptr);
    AxisPosition position;
    EXPECT_TRUE(control.QueryMachinePosition(OT_WORKPIECE, position));
    EXPECT_FLOAT_EQ(position.z.value, 3);
    protocol.query = false;
    // Blanked so that the 2 read below can only have come from the failed query. A caller
    // therefore has to look at the result, since the position is filled in from the last known
    // state even on failure.
    position = AxisPosition();
    EXPECT_FALSE(control.QueryMachinePosition(OT_WORKPIECE, position));
    EXPECT_FLOAT_EQ(position.y.value, 2) << "copied whatever the query answered";
    EXPECT_FALSE(control.CheckMachineReady());

    // Busy and disconnected fail before the position is asked for.
    protocol.query = true;
    protocol.calls.clear();
    protocol.busy = true;
    EXPECT_FALSE(control.CheckMachineReady());
    protocol.busy = false;
    protocol.connected = false;
    EXPECT_FALSE(control.CheckMachineReady());
    EXPECT_TRUE(protocol.calls.isEmpty());
    protocol.connected = true;
    // Connected, idle and answering: with the three conditions met at once the check passes.
    EXPECT_TRUE(control.CheckMachineReady());
    theApp.protocol = nullptr;
    EXPECT_FALSE(control.QueryPos_clicked());
    EXPECT_FALSE(control.CheckMachineReady());
}

TEST_F(MachineControl, UserOriginAndFinishPosition)
{
    control.SetOrigin_clicked();
    control.ClearOrigin_clicked();
    control.SetFinishPos_clicked();
    control.GoToUserOrigin();
    EXPECT_TRUE(protocol.calls.isEmpty()) << "the protocol offers no user origin";

    protocol.userOrigin = true;
    control.SetOrigin_clicked();
    control.ClearOrigin_clicked();
    control.SetFinishPos_clicked();
    // While the protocol is busy, setting the origin and going to it are both ignored, so the list
    // ends with the finish position. Storing the finish position does not mark the position stale,
    // whereas setting and clearing the origin do.
    protocol.busy = true;
    control.SetOrigin_clicked();
    control.GoToUserOrigin();
    EXPECT_EQ(protocol.calls,
        Calls({ "SetUserOrigin 1", "InvalidatePosition", "ClearUserOrigin", "InvalidatePosition",
            "SetFinishPosition" }));
}

TEST_F(MachineControl, GoingToTheUserOriginStaysOnTheStock)
{
    EventRecorder events;
    protocol.userOrigin = true;
    protocol.origin[0] = 30;
    protocol.origin[1] = 40;
    const WorkArea saved = theApp.workArea;
    // The stock spans 5..105 by 0..35. The origin 30,40 is therefore limited to 30,35, and with X
    // at -10 the target becomes 5,35. Listeners get one event for each move.
    theApp.workArea.deviceOrigin = QPointF(5, 0);
    theApp.workArea.stockSize = { 100, 35 };
    control.GoToUserOrigin();
    protocol.origin[0] = -10;
    control.GoToUserOrigin();
    EXPECT_EQ(protocol.calls, Calls({ "JogXY 30 35 25 0 2", "JogXY 5 35 25 0 2" }));
    EXPECT_EQ(events.types, QList<int>({ LE_MACHINE_MOVED, LE_MACHINE_MOVED }));

    // Without a device the move is told but not made.
    theApp.currentDevice = nullptr;
    protocol.calls.clear();
    // The third event is sent although no jog follows, and the result tells the caller that
    // nothing moved.
    EXPECT_FALSE(control.SetLaserPosition(QPointF(1, 1)));
    EXPECT_TRUE(protocol.calls.isEmpty());
    EXPECT_EQ(events.types.size(), 3);
    theApp.workArea = saved;
}

TEST_F(MachineControl, FocusNeedsZAndAutoFocus)
{
    control.Focus_clicked();
    // One click with both abilities and one with either missing: a single AutoFocus at the Z speed
    // of 5 shows that the other two were refused.
    protocol.autoFocus = false;
    control.Focus_clicked();
    protocol.autoFocus = true;
    protocol.zAxis = false;
    control.Focus_clicked();
    EXPECT_EQ(protocol.calls, Calls { "AutoFocus 5" });
}

} // namespace

namespace {

// A custom G-code protocol that is connected and idle without a controller;
// whether its position query answers is up to the test.
class ReadyProbeProtocol : public Protocol_GCode_Custom
{
public:
    ReadyProbeProtocol()
        : Protocol_GCode_Custom(1)
    {
    }
    bool IsConnected() override { return true; }
    bool IsBusy() override { return false; }
    // Gives the zero position and marks Z and A as not valid. The coordinates are written even
    // when the result is false, so the result alone tells the probe entries whether the query was
    // answered.
    bool GetPosition(float& x, float& y, float& z, bool& zValid, float& a, bool& aValid) override
    {
        x = y = z = a = 0;
        zValid = aValid = false;
        return answersPosition;
    }
    // Keeps the program instead of sending it and reports success, so a test can read what would
    // have gone to the controller.
    bool SendCommandSequence(const QByteArray& program) override
    {
        sent << program;
        return true;
    }
    bool answersPosition = true;
    QList<QByteArray> sent;
};

} // namespace

// The probe entries of the wizard refuse, and send nothing, while the machine
// control finds the machine not ready: here its position query goes
// unanswered although the link is up.
TEST(ProbeEntriesReadiness, TheMachineControlDecidesWhetherTheMachineIsReady)
{
    UserDeviceDef device;
    device.Settings = QJsonObject { { "GCodeFlavor", "grbl" }, { "SuppressComments", true } };
    ReadyProbeProtocol protocol;
    // The device has to be set first, because loading its settings takes no argument that names
    // it.
    protocol.SetDevice(&device);
    protocol.LoadDeviceSettings();
    cncProbeDef probe(PT_BLOCK, AxisPosition(), AxisPosition(0, 0, 5), 30.0f, 20.0f, 25.0f, OptionalFloat(),
        OptionalFloat(), 10.0f, 40.0f, 2.5f, 0.5f, OptionalFloat(), OptionalFloat(), 0.0f, AxisPosition(),
        "Block");
    theApp.protocol = &protocol;
    {
        // The control lives in this inner scope so that its destructor runs before the last checks
        // and clears TheMachineControl.
        Core_MachineControl control;
        TheMachineControl = &control;
        protocol.answersPosition = false;
        // The entries answer 3 when they refuse and 0 when the program was handed over. The
        // protocol says connected and idle throughout, so the unanswered position query is the one
        // thing that can cause the refusal here.
        EXPECT_EQ(ProbeEntryXPos(probe, AxisPosition(1, 2, 3)), 3);
        EXPECT_EQ(ProbeEntryZ(probe, AxisPosition(1, 2, 3)), 3);
        EXPECT_TRUE(protocol.sent.isEmpty());

        protocol.answersPosition = true;
        EXPECT_EQ(ProbeEntryXPos(probe, AxisPosition(1, 2, 3)), 0);
        ASSERT_EQ(protocol.sent.size(), 1);
        // G38.2 is the G-code probing move that stops on contact, and the X shows that the entry
        // probes along its own axis.
        EXPECT_TRUE(protocol.sent.first().contains("G38.2 X")) << protocol.sent.first().constData();
    }
    // Once the machine control is gone nothing reaches the machine.
    EXPECT_EQ(TheMachineControl, nullptr);
    // The protocol would still answer its position query, so this refusal comes from the missing
    // control alone. The count of sent programs stays at one.
    EXPECT_EQ(ProbeEntryYPos(probe, AxisPosition(1, 2, 3)), 3);
    EXPECT_EQ(protocol.sent.size(), 1);
    // This test has no fixture to clean up after it. The protocol is a local object, so the
    // application's pointer to it must be cleared before the function returns, and the shared tool
    // state is emptied for the tests that follow.
    theApp.protocol = nullptr;
    theApp.toolModel.state().Clear();
}
