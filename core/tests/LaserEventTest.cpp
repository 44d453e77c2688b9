/*
 * Runs the laser event functions against a fake receiver installed in the global
 * MainWindowReceiver. Sending delivers at once and returns the handler's answer, while posting
 * puts the event in Qt's queue until sendPostedEvents runs. Receiver and trace hooks are global
 * state, so the fixture sets up the receiver before each of its tests and clears both afterwards.
 * The document event count is global too but keeps running, so its test compares against a
 * starting value.
 */
#include "core/LaserEvent.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/LaserEvent_Arg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QRegularExpression>
#include <QStringList>

namespace {

// Stands in for the main window: records what reaches it and answers with a
// chosen result.
class FakeMainWindow : public QObject
{
public:
    bool event(QEvent* e) override
    {
        // QEvent::User is 1000 and LE_REDRAW is 1001, so Qt's own events take the normal path and
        // do not disturb the recorded lists.
        if (e->type() <= QEvent::User) return QObject::event(e);
        types.push_back(static_cast<unsigned>(e->type()));
        auto* withArg = dynamic_cast<LaserEvent_Arg*>(e);
        // A plain event and one with a null argument both store nullptr here; hadArg tells them
        // apart.
        args.push_back(withArg ? withArg->arg : nullptr);
        hadArg.push_back(withArg != nullptr);
        return answer;
    }
    bool answer = true;
    std::vector<unsigned> types;
    std::vector<void*> args;
    std::vector<bool> hadArg;
};

// The trace hooks are free functions without a context argument, so what they read and record
// lives at file level.
bool traceOn = false;
QStringList traceLines;
bool TraceEnabled()
{
    return traceOn;
}
void TraceSink(const QString& line)
{
    traceLines << line;
}

class LaserEventTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        traceOn = false;
        traceLines.clear();
        MainWindowReceiver = &window;
    }
    void TearDown() override
    {
        // The window is a member of the fixture and dies with it, so the global pointer has to be
        // cleared before that.
        MainWindowReceiver = nullptr;
        SetLaserEventTrace(nullptr, nullptr);
        QCoreApplication::removePostedEvents(&window);
    }
    FakeMainWindow window;
};

TEST_F(LaserEventTest, SendReturnsTheHandlersResult)
{
    for (bool answer : { true, false }) {
        window.answer = answer;
        EXPECT_EQ(sendLaserEvent(LE_REDRAW), answer);
        EXPECT_EQ(sendLaserEventArg(LE_OPERATION_CHANGED, this), answer);
    }
    EXPECT_THAT(window.types, ::testing::ElementsAre(1001u, 1017u, 1001u, 1017u));
}

TEST_F(LaserEventTest, ArgReachesTheHandlerAndNullArgIsStillAnArgEvent)
{
    int layer = 0;
    sendLaserEventArg(LE_LAYER_CHANGED, &layer);
    sendLaserEventArg(LE_TOOL_SETTINGS_CHANGED, nullptr);
    sendLaserEvent(LE_SAVE_PREFS);
    ASSERT_EQ(window.types.size(), 3u);
    EXPECT_EQ(window.args[0], &layer);
    EXPECT_TRUE(window.hadArg[1]);
    EXPECT_EQ(window.args[1], nullptr);
    EXPECT_FALSE(window.hadArg[2]);
}

TEST_F(LaserEventTest, WithoutReceiverNothingIsDelivered)
{
    MainWindowReceiver = nullptr;
    // With the answer set to true, the false results below can only come from the missing
    // receiver.
    window.answer = true;
    EXPECT_FALSE(sendLaserEvent(LE_REDRAW));
    EXPECT_FALSE(sendLaserEventArg(LE_PORT_CHANGED, this));
    // The event lives on the stack, so the caller keeps ownership and delivery must not delete it.
    LaserEvent event(LE_REDRAW);
    EXPECT_FALSE(deliverLaserEvent(&event));
    EXPECT_TRUE(window.types.empty());
}

TEST_F(LaserEventTest, PostedEventArrivesLaterFromTheQueue)
{
    postLaserEvent(LE_REDRAW);
    EXPECT_TRUE(window.types.empty());
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_THAT(window.types, ::testing::ElementsAre(1001u));
}

TEST_F(LaserEventTest, PostWithoutReceiverIsDroppedNotQueued)
{
    // A leaked event shows up in the leak check of the sanitizer build.
    MainWindowReceiver = nullptr;
    postLaserEvent(LE_REDRAW);
    // The receiver returns only after the post, so an event that had been held back for it would
    // show up in the next step.
    MainWindowReceiver = &window;
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_TRUE(window.types.empty());
}

TEST_F(LaserEventTest, TraceWritesOneLinePerSynchronousDelivery)
{
    SetLaserEventTrace(&TraceEnabled, &TraceSink);
    sendLaserEvent(LE_REDRAW);
    EXPECT_TRUE(traceLines.isEmpty()) << "log switch off";

    traceOn = true;
    window.answer = false;
    EXPECT_FALSE(sendLaserEvent(LE_REDRAW));
    sendLaserEventArg(LE_TOOL_STATE_CHANGED, this);
    // This one arrives through the queue and adds no line, which is why two lines are expected
    // after three deliveries.
    postLaserEvent(LE_REDRAW2);
    QCoreApplication::sendPostedEvents(&window);
    ASSERT_EQ(traceLines.size(), 2) << traceLines.join('\n').toStdString();
    const QRegularExpression re(QStringLiteral("^EV: (\\d+) took \\d+ uS$"));
    EXPECT_EQ(re.match(traceLines[0]).captured(1), QStringLiteral("1001"));
    EXPECT_EQ(re.match(traceLines[1]).captured(1), QStringLiteral("1051"));

    MainWindowReceiver = nullptr;
    sendLaserEvent(LE_REDRAW);
    EXPECT_EQ(traceLines.size(), 2) << "no delivery, no line";
}

TEST_F(LaserEventTest, NoTraceWithoutAHook)
{
    traceOn = true;
    // Tracing needs both hooks. With either one missing no line is written, and the event is still
    // delivered with its normal result.
    SetLaserEventTrace(&TraceEnabled, nullptr);
    EXPECT_TRUE(sendLaserEvent(LE_REDRAW));
    SetLaserEventTrace(nullptr, &TraceSink);
    EXPECT_TRUE(sendLaserEvent(LE_REDRAW));
    EXPECT_TRUE(traceLines.isEmpty());
    EXPECT_EQ(window.types.size(), 2u);
}

TEST(LaserEventTraceLine, RoundsNanosecondsHalfUp)
{
    struct Case
    {
        qint64 ns;
        const char* line;
    };
    // The results match (ns + 500) / 1000 in whole numbers: 499 gives 0, 500 gives 1 and 1499
    // still gives 1. The last case exceeds a signed 32-bit int, so the time has to stay 64-bit.
    const Case cases[] = {
        { 0, "EV: 1001 took 0 uS" },
        { 499, "EV: 1001 took 0 uS" },
        { 500, "EV: 1001 took 1 uS" },
        { 1499, "EV: 1001 took 1 uS" },
        { 1500, "EV: 1001 took 2 uS" },
        { 999499, "EV: 1001 took 999 uS" },
        { 2500000000, "EV: 1001 took 2500000 uS" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LaserEventTraceLine(LE_REDRAW, c.ns), QString::fromLatin1(c.line)) << c.ns;
}

TEST(LaserEventTypes, NumbersThatCrossTheInterface)
{
    LaserEvent e(LE_CONTROL_UNITS_CHANGED);
    EXPECT_EQ(e.type(), static_cast<QEvent::Type>(1052));
    EXPECT_GT(static_cast<int>(LE_REDRAW), static_cast<int>(QEvent::User));
    EXPECT_EQ(LE_PROJECT_MODIFIED_NOREDRAW, 1012u);
    EXPECT_EQ(LE_TOOL_SETTINGS_CHANGED, 1050u);
}

} // namespace

namespace {

TEST(DocumentEventCount, CountsEditReportsWithOrWithoutReceiver)
{
    // Earlier tests in the same process may have raised the count, so only the difference from
    // here is meaningful.
    const quint64 start = DocumentEventCount();
    sendLaserEvent(LE_SHAPES_EDITED);
    postLaserEvent(LE_PROJECT_MODIFIED);
    int arg = 0;
    sendLaserEventArg(LE_LAYER_CHANGED, &arg);
    // The three reports took different routes: a plain send, a post and a send with an argument.
    EXPECT_EQ(DocumentEventCount(), start + 3) << "no main window: still counted";

    // Repaints and notifications do not say that anything changed.
    for (unsigned type : { LE_REDRAW, LE_TOOL_NOTIFY, LE_UNDO_CHANGED, LE_REDRAW2, LE_MACHINE_MOVED })
        sendLaserEvent(type);
    postLaserEvent(LE_REDRAW);
    EXPECT_EQ(DocumentEventCount(), start + 3);
}

} // namespace
