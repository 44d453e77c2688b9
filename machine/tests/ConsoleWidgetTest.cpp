// The console dock: how messages are shown, the live status line, the entry
// line and its history, and the alarm banner.
#include "machine/widgets/ConsoleWidget.h"
#include "machine/tests/MachineTestSupport.h"
#include "machine/widgets/ConsoleLineEdit.h"
#include "machine/widgets/MachineDocksHost.h"

#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "FakeStreamLink.h"
#include "app/UserDeviceDef.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

namespace {

class RecordingDocksHost : public MachineDocksHost
{
public:
    void PostProtocolMessage(int code, const QString& text) override { posted << qMakePair(code, text); }
    void SetConsoleVerbose(bool on) override { verbose << on; }
    QList<QPair<int, QString>> posted;
    QList<bool> verbose;
};

// Keeps the raw bytes: the recording protocol's log trims them.
class RawProtocol : public RecordingProtocol
{
public:
    bool SendRawCommand(const QByteArray& line, bool wait) override
    {
        raw << line;
        waits << wait;
        return takes;
    }
    QList<QByteArray> raw;
    QList<bool> waits;
    bool takes = true;
};

class Console : public ::testing::Test
{
protected:
    void SetUp() override
    {
        theApp.protocol = nullptr;
        LastDeviceAlarm.clear();
        console = std::make_unique<ConsoleWidget>(&host);
        console->resize(400, 317);
    }
    void TearDown() override
    {
        console.reset();
        theApp.protocol = nullptr;
        LastDeviceAlarm.clear();
    }

    QPlainTextEdit* view() const { return console->findChild<QPlainTextEdit*>("teConsole"); }
    ConsoleLineEdit* entry() const { return console->findChild<ConsoleLineEdit*>("leConsoleEntry"); }
    QFrame* banner() const { return console->findChild<QFrame*>("alarmFrame"); }
    QPropertyAnimation* animation() const { return console->findChild<QPropertyAnimation*>(); }
    QStringList lines() const { return view()->toPlainText().split(QLatin1Char('\n')); }
    // The colour of the first character of the last line.
    QColor lastColour() const
    {
        QTextCursor cursor(view()->document()->lastBlock());
        cursor.movePosition(QTextCursor::NextCharacter);
        return cursor.charFormat().foreground().color();
    }
    void setVerbose(bool on) { console->findChild<QCheckBox*>("cbVerbose")->setChecked(on); }

    RecordingDocksHost host;
    std::unique_ptr<ConsoleWidget> console;
};

TEST_F(Console, FormCarriesTheNamedControls)
{
    EXPECT_EQ(console->windowTitle(), "Console");
    EXPECT_TRUE(console->property("DockScrollsOwnContents").toBool());
    for (const char* name : { "teConsole", "alarmFrame", "alarmIcon", "alarmCode", "alarmDesc",
             "alarmStopHint", "cbVerbose", "leConsoleEntry", "container" })
        EXPECT_NE(console->findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(view()->maximumBlockCount(), 2000);
    EXPECT_TRUE(view()->isReadOnly());
    EXPECT_TRUE(banner()->isHidden());
    EXPECT_EQ(banner()->maximumHeight(), 0);
    EXPECT_EQ(entry()->placeholderText(), "(type commands here)");
}

TEST_F(Console, ErrorsAreRewordedOnlyWhereTheyAreShownAsMessages)
{
    struct Case
    {
        QString text;
        int code;
        QString shown;
        bool errorColour;
    };
    const Case cases[] = {
        { "error:22", 1, "Error:22", true },
        { "error:22", -12, "error:22", false },
        { "ERROR: bad", 1, "ERROR: bad", true },
        { "error:9", 0, "Error:9", false },
        { "ok", -10, "ok", false },
    };
    console->appendMessage("x", 1);
    const QColor errorColour = lastColour();
    console->appendMessage("x", 0);
    ASSERT_NE(lastColour(), errorColour);
    for (const Case& c : cases) {
        view()->clear();
        console->appendMessage(c.text, c.code);
        EXPECT_EQ(view()->toPlainText().trimmed(), c.shown) << c.text.toStdString() << " " << c.code;
        EXPECT_EQ(lastColour() == errorColour, c.errorColour) << c.text.toStdString() << " " << c.code;
    }
}

TEST_F(Console, QuietStatusTrafficKeepsOneLiveLine)
{
    console->appendMessage("hello", 0);
    console->appendMessage("?", -12);
    console->appendMessage("<Idle|MPos:10.000,2.000>", -13);
    console->appendMessage("?", -12);
    console->appendMessage("<Run|MPos:1.0,2.0>", -13);
    ASSERT_EQ(lines().size(), 2) << view()->toPlainText().toStdString();
    // The shorter reply is padded to the longest, so no tail is left over.
    EXPECT_EQ(lines().at(1), QString("?<Run|MPos:1.0,2.0>").leftJustified(25, QLatin1Char(' ')));

    // Codes the console does not show leave the live line alone.
    console->appendMessage("ignored", -7);
    console->appendMessage("ignored", 4);
    EXPECT_EQ(lines().size(), 2);

    // Any shown message ends it; the next query starts a new one.
    console->appendMessage("ok", 0);
    console->appendMessage("?", -12);
    console->appendMessage("<Idle>", -13);
    EXPECT_EQ(lines(), QStringList({ "hello", "?<Run|MPos:1.0,2.0>      ", "ok", "?<Idle>" }));

    // A different query is a plain line of its own that the reply then joins.
    console->appendMessage("$G", -12);
    console->appendMessage("[GC:G0]", -13);
    EXPECT_EQ(lines().size(), 5);
    EXPECT_EQ(lines().last(), "$G[GC:G0]");
}

TEST_F(Console, ANewReportReplacesTheLiveLineInItsOwnColours)
{
    console->appendMessage("hello", 0);
    const QColor plain = lastColour();
    console->appendMessage("?", -12);
    console->appendMessage("<Idle|MPos:10.000,2.000>", -13);
    // Each character's colour on the last line.
    const auto colours = [this] {
        QList<QColor> out;
        const QTextBlock block = view()->document()->lastBlock();
        for (int i = 1; i < block.length(); ++i) {
            QTextCursor cursor(block);
            cursor.setPosition(block.position() + i);
            out << cursor.charFormat().foreground().color();
        }
        return out;
    };
    const QList<QColor> first = colours();
    ASSERT_EQ(first.size(), 25);
    const QColor status = first.last();
    EXPECT_EQ(first.first(), plain);
    EXPECT_NE(status, plain);

    console->appendMessage("<Run|MPos:1.0,2.0>", -13);
    EXPECT_EQ(lines(),
        QStringList({ "hello", QString("?<Run|MPos:1.0,2.0>").leftJustified(25, QLatin1Char(' ')) }));
    EXPECT_EQ(colours(), first) << "the query keeps its colour, the whole reply the report's";
    console->appendMessage("<Run|MPos:123.0,45.0,6.0>", -13);
    EXPECT_EQ(lines().last(), "?<Run|MPos:123.0,45.0,6.0>");
    EXPECT_EQ(colours().last(), status);

    // The same report again leaves the document as it is.
    const int revision = view()->document()->revision();
    console->appendMessage("<Run|MPos:123.0,45.0,6.0>", -13);
    EXPECT_EQ(view()->document()->revision(), revision);

    // A message after it still starts a line of its own.
    console->appendMessage("ok", 0);
    console->appendMessage("<Idle>", -13);
    EXPECT_EQ(lines(), QStringList({ "hello", "?<Run|MPos:123.0,45.0,6.0>", "ok", "<Idle>" }));
    EXPECT_EQ(colours(), QList<QColor>(6, status));
}

TEST_F(Console, ShowAllListsEveryStatusMessage)
{
    setVerbose(true);
    EXPECT_EQ(host.verbose, QList<bool> { true });
    for (int i = 0; i < 3; ++i) {
        console->appendMessage("?", -12);
        console->appendMessage("<Idle>", -13);
    }
    EXPECT_EQ(lines().size(), 6);
}

TEST_F(Console, ClearConsoleStartsTheNextStatusOnAFreshLine)
{
    console->appendMessage("kept", 0);
    console->appendMessage("?", -12);
    console->appendMessage("<Idle>", -13);
    ASSERT_TRUE(QMetaObject::invokeMethod(
        console.get(), "on_teConsole_customContextMenuRequested", Q_ARG(QPoint, QPoint(5, 5))));
    QMenu* menu = console->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    EXPECT_EQ(texts, QStringList({ "Copy", "Select All", "Clear Console" }));
    EXPECT_FALSE(menu->actions().first()->isEnabled()) << "Copy without a selection";
    menu->actions().last()->trigger();
    menu->close();
    EXPECT_TRUE(view()->toPlainText().isEmpty());

    // Nothing of the old live line is left to replace: the report is its own line.
    console->appendMessage("<Run>", -13);
    EXPECT_EQ(view()->toPlainText(), "<Run>");
}

TEST_F(Console, KeepsAtMostTwoThousandLines)
{
    for (int i = 0; i < 2100; ++i)
        console->appendMessage(QString::number(i), 0);
    EXPECT_EQ(view()->document()->blockCount(), 2000);
    EXPECT_EQ(view()->document()->firstBlock().text(), "100");
}

TEST_F(Console, TypedLinesGoOutAsLatinOneWithALineFeed)
{
    RawProtocol protocol;
    entry()->setText(QString::fromUtf8("G0 X\u00e9\u20ac"));
    QTest::keyClick(entry(), Qt::Key_Return);
    // Without a device the line is echoed but stays for another try.
    EXPECT_EQ(host.posted.size(), 1);
    EXPECT_EQ(entry()->text(), QString::fromUtf8("G0 X\u00e9\u20ac"));

    theApp.protocol = &protocol;
    QTest::keyClick(entry(), Qt::Key_Return);
    ASSERT_EQ(protocol.raw.size(), 1);
    EXPECT_EQ(protocol.raw.first(), QByteArray("G0 X\xe9?\n"));
    EXPECT_EQ(protocol.waits, QList<bool> { false });
    EXPECT_EQ(host.posted.last(), qMakePair(0, QString::fromUtf8("G0 X\u00e9\u20ac")));
    EXPECT_TRUE(entry()->text().isEmpty());
}

// A line the protocol refuses is echoed like any other, so the console says
// that it was not sent, and why where it can tell.
TEST_F(Console, ALineNotSentSaysSo)
{
    const QString busy = "Not sent: the controller is busy with a command, or has yet to answer one sent "
                         "before. Send it again once it is idle.";
    UserDeviceDef device;
    device.Settings.insert("GCodeFlavor", "grbl");
    Protocol_GCode_Custom gcode(1);
    gcode.SetDevice(&device);
    gcode.LoadDeviceSettings();
    auto* link = new FakeStreamLink;
    gcode.AttachStreamThread(link);
    RawProtocol raw;
    const struct
    {
        const char* name;
        bool connected, busy, job;
        const char* text;
        QString said; // empty: nothing more than the echo
    } cases[] = {
        { "not connected", false, false, false, "G0 X1", "Not sent: the controller is not connected." },
        { "a job running", true, true, true, "G0 X1",
            "Not sent: a job is running. Send it again once the job has ended." },
        { "a command or its reply awaited", true, true, false, "G0 X1", busy },
        { "refused by an idle controller", true, false, false, "G0 X1",
            "Not sent: the controller did not take the line. Send it again." },
        // Marlin and RepRap write no empty line.
        { "an empty line refused", true, false, false, "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.posted.clear();
        link->connected = c.connected;
        link->busy = c.busy;
        link->progress = c.job ? 0.25f : -1.0f;
        gcode.frameRun = !c.job;
        // An idle controller refuses only through a protocol of the test's own.
        raw.takes = false;
        theApp.protocol = c.busy || !c.connected ? static_cast<Protocol*>(&gcode) : &raw;
        entry()->setText(QLatin1String(c.text));
        QTest::keyClick(entry(), Qt::Key_Return);
        QList<QPair<int, QString>> expected { qMakePair(0, QString(QLatin1String(c.text))) };
        if (!c.said.isEmpty()) expected << qMakePair(int(MsgCode_NotSent), c.said);
        EXPECT_EQ(host.posted, expected);
        // The entry clears as for a line sent; Up brings it back.
        EXPECT_TRUE(entry()->text().isEmpty());
    }
    // Taken, a line gets no word beyond its echo.
    host.posted.clear();
    raw.takes = true;
    theApp.protocol = &raw;
    entry()->setText("G0 X1");
    QTest::keyClick(entry(), Qt::Key_Return);
    EXPECT_EQ(host.posted, (QList<QPair<int, QString>> { qMakePair(0, QString("G0 X1")) }));
}

TEST_F(Console, HistoryWalksBackThirtyThreeCommands)
{
    for (int i = 0; i < 40; ++i) {
        entry()->setText(QStringLiteral("cmd%1").arg(i));
        QTest::keyClick(entry(), Qt::Key_Return);
        entry()->clear();
    }
    QStringList walked;
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(entry(), Qt::Key_Up);
        if (walked.isEmpty() || walked.last() != entry()->text()) walked << entry()->text();
    }
    ASSERT_EQ(walked.size(), 33);
    EXPECT_EQ(walked.first(), "cmd39");
    EXPECT_EQ(walked.last(), "cmd7");

    // Down back to the newest, then an empty line; Down again changes nothing.
    for (int i = 0; i < 32; ++i)
        QTest::keyClick(entry(), Qt::Key_Down);
    EXPECT_EQ(entry()->text(), "cmd39");
    EXPECT_EQ(entry()->cursorPosition(), 5);
    QTest::keyClick(entry(), Qt::Key_Down);
    EXPECT_TRUE(entry()->text().isEmpty());
    QTest::keyClick(entry(), Qt::Key_Down);
    EXPECT_TRUE(entry()->text().isEmpty());
}

TEST_F(Console, EmptyReturnIsKeptAndUpOnEmptyHistoryDoesNothing)
{
    QTest::keyClick(entry(), Qt::Key_Up);
    EXPECT_TRUE(entry()->text().isEmpty());
    entry()->setText("a");
    QTest::keyClick(entry(), Qt::Key_Return);
    entry()->clear();
    QTest::keyClick(entry(), Qt::Key_Return);
    EXPECT_EQ(entry()->History(), QStringList({ "", "a" }));
}

TEST_F(Console, SecondAlarmUpdatesTheOpenBannerWithoutAnimating)
{
    console->show();
    console->showAlarm("ALARM:1", "Hard limit", true);
    EXPECT_TRUE(banner()->isVisible());
    EXPECT_EQ(animation()->state(), QAbstractAnimation::Running);

    QSignalSpy started(animation(), &QPropertyAnimation::stateChanged);
    console->showAlarm("ALARM:2", "Soft limit", true);
    EXPECT_EQ(animation()->state(), QAbstractAnimation::Stopped);
    EXPECT_GT(banner()->maximumHeight(), 0);
    EXPECT_EQ(console->findChild<QLabel*>("alarmCode")->text(), "ALARM:2");
    EXPECT_EQ(console->findChild<QLabel*>("alarmDesc")->text(), "Soft limit");
    for (const QList<QVariant>& change : started)
        EXPECT_NE(change.at(0).value<QAbstractAnimation::State>(), QAbstractAnimation::Running);
}

TEST_F(Console, OnlyHideAlarmClosesTheBanner)
{
    console->show();
    LastDeviceAlarm = "ALARM:1";
    console->showAlarm("ALARM:1", "Hard limit", true);
    // Traffic, further errors and time do not take the banner away.
    console->appendMessage("ok", 0);
    console->appendMessage("error:2", 1);
    QTest::qWait(500);
    EXPECT_TRUE(banner()->isVisible());
    EXPECT_EQ(LastDeviceAlarm, "ALARM:1");

    EXPECT_TRUE(console->hideAlarm());
    EXPECT_TRUE(LastDeviceAlarm.isEmpty());
    EXPECT_TRUE(console->IsAlarmClosing());
    const int elapsed = (QTest::qWait(100), animation()->currentTime());
    LastDeviceAlarm = "ALARM:3";
    // A second Stop while it folds: no restart, the pending text still goes.
    EXPECT_TRUE(console->hideAlarm());
    EXPECT_TRUE(LastDeviceAlarm.isEmpty());
    EXPECT_GE(animation()->currentTime(), elapsed);

    QTRY_VERIFY_WITH_TIMEOUT(banner()->isHidden(), 2000);
    EXPECT_EQ(banner()->maximumHeight(), 0);
    EXPECT_FALSE(console->IsAlarmClosing());
    // Closed: it still clears a pending text and answers false.
    LastDeviceAlarm = "error:9";
    EXPECT_FALSE(console->hideAlarm());
    EXPECT_TRUE(LastDeviceAlarm.isEmpty());
}

} // namespace
