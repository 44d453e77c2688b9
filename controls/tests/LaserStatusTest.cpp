/*
 * Feeds states, times, tags and progress into LaserStatus and reads back the label text and the
 * bar, both found by object name. The fixture's FakePanelHost records what the widget asks of the
 * job controls, so the order of those calls can be checked as well. Two tests stand outside the
 * fixture: one counts paint events on a visible panel, the other runs with no host at all.
 */
#include "controls/LaserStatus.h"

#include "PanelTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <limits>

namespace {

class StatusLine : public ::testing::Test
{
protected:
    QString line() const { return label()->text(); }
    // The lookup gives null if the name in the form changes. FormStartsAsDesigned asserts on that,
    // while the other tests dereference the result directly.
    QLabel* label() const { return status.findChild<QLabel*>(QStringLiteral("lblStatus")); }
    QProgressBar* bar() const { return status.findChild<QProgressBar*>(QStringLiteral("progressBar")); }
    // Idle without a job time, as the job panel reports it between jobs.
    void idle()
    {
        // A negative elapsed time removes the time part. The times start at 0, so without this
        // call the line would read "Ready : 0:00 (0:00)".
        status.setTimes(-1, -1);
        status.setState(1);
    }

    // Declared before the widget, so the host exists before it is built and outlives it.
    FakePanelHost host;
    LaserStatus status;
};

TEST_F(StatusLine, FormStartsAsDesigned)
{
    EXPECT_EQ(status.objectName(), QStringLiteral("LaserStatus"));
    ASSERT_NE(label(), nullptr);
    ASSERT_NE(bar(), nullptr);
    // This is the text of the form itself; a line built from the initial times would carry "0:00"
    // as well.
    EXPECT_EQ(line(), QStringLiteral("Ready"));
    EXPECT_FALSE(bar()->isHidden());
    EXPECT_EQ(bar()->maximum(), 1000);
    EXPECT_EQ(bar()->maximumHeight(), 20);
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(StatusLine, StateTexts)
{
    status.setTimes(-1, -1);
    // Numbers on either side of 0 to 5 fall back to "Unknown".
    const struct
    {
        int state;
        const char* text;
    } cases[] = { { 0, "Disconnected" }, { 1, "Ready" }, { 2, "Busy" }, { 3, "Framing" },
        { 4, "Not Responding" }, { 5, "Moving" }, { 6, "Unknown" }, { -7, "Unknown" } };
    for (const auto& c : cases) {
        status.setState(c.state);
        EXPECT_EQ(line(), QString::fromLatin1(c.text)) << c.state;
    }
}

TEST_F(StatusLine, JobTimes)
{
    // 3725 seconds are 1 h, 2 min and 5 s, hence 1:02:05. A second value of -1 leaves the bracket
    // out, while 0 shows as (0:00) and -65 as (-1:05), so -1 is a marker and not a time.
    const struct
    {
        float elapsed, second;
        const char* line;
    } cases[] = {
        { 59, -1, "Busy : 0:59" },
        { 3600, -1, "Busy : 1:00:00" },
        { 3725, -65, "Busy : 1:02:05 (-1:05)" },
        { 61.5f, 3600, "Busy : 1:02 (1:00:00)" }, // halves round away from zero
        { 0.4f, 0, "Busy : 0:00 (0:00)" },
        { 36000, -36005, "Busy : 10:00:00 (-10:00:05)" },
    };
    status.setState(2);
    for (const auto& c : cases) {
        status.setTimes(c.elapsed, c.second);
        EXPECT_EQ(line(), QString::fromLatin1(c.line)) << c.elapsed;
    }
}

TEST_F(StatusLine, RepeatedValuesRebuildNothing)
{
    status.setState(2);
    status.setTimes(59, -1);
    // Text written straight to the label survives only as long as the widget does not rebuild the
    // line.
    label()->setText(QStringLiteral("marker"));
    status.setState(2);
    // 59.4 and 58.6 both round to 59, the second already on display, so neither call may touch the
    // label.
    status.setTimes(59.4f, -1);
    status.setTimes(58.6f, 30); // the second value alone does not count
    EXPECT_EQ(line(), QStringLiteral("marker"));
    status.setTimes(60, 30);
    EXPECT_EQ(line(), QStringLiteral("Busy : 1:00 (0:30)"));
    label()->setText(QStringLiteral("marker"));
    // These four calls repeat the values the widget starts with, so none of them counts as a
    // change.
    status.setAutoFeed(false);
    status.setPrintAndCut(false, false);
    status.setMirrorOutput(false);
    status.setOverrideText(QString());
    EXPECT_EQ(line(), QStringLiteral("marker"));
    // An explicit refresh rebuilds the line even though nothing has changed.
    status.refresh();
    EXPECT_EQ(line(), QStringLiteral("Busy : 1:00 (0:30)"));
}

TEST_F(StatusLine, TagsAndTheJobTime)
{
    idle();
    // The second flag says whether scaling applies; "(Unscaled)" appears only when it is false.
    status.setPrintAndCut(true, false);
    EXPECT_EQ(line(), QStringLiteral("Ready    (Print & Cut) (Unscaled)"));
    status.setPrintAndCut(true, true);
    EXPECT_EQ(line(), QStringLiteral("Ready    (Print & Cut)"));
    status.setAutoFeed(true);
    EXPECT_EQ(line(), QStringLiteral("Ready    (Print & Cut)    (Auto Feed)"));
    status.setState(2);
    status.setTimes(5, -1);
    EXPECT_EQ(line(), QStringLiteral("Busy : 0:05    (Auto Feed)")) << "only the auto-feed tag stays";

    idle();
    // Print and cut is still on from above, merely hidden while busy, and has to be cleared before
    // mirroring is tested.
    status.setPrintAndCut(false, false);
    status.setMirrorOutput(true);
    EXPECT_EQ(line(), QStringLiteral("Ready    (Mirror output)    (Auto Feed)"));
    status.setPrintAndCut(true, true);
    EXPECT_EQ(line(), QStringLiteral("Ready    (Print & Cut)    (Auto Feed)"))
        << "print and cut ends mirroring";
    // The mirror tag does not come back, so print and cut has cleared that setting rather than
    // covered it.
    status.setPrintAndCut(false, true);
    EXPECT_EQ(line(), QStringLiteral("Ready    (Auto Feed)"));
}

TEST_F(StatusLine, OverrideTextReplacesTheState)
{
    idle();
    status.setOverrideText(QStringLiteral("Homing"));
    EXPECT_EQ(line(), QStringLiteral("Homing"));
    // The state changes underneath the override and shows again once the override is emptied.
    status.setState(2);
    status.setTimes(7, -1);
    EXPECT_EQ(line(), QStringLiteral("Homing : 0:07"));
    status.setOverrideText(QString());
    EXPECT_EQ(line(), QStringLiteral("Busy : 0:07"));
}

TEST_F(StatusLine, BusyStateDrivesTheBarAndTheJobControls)
{
    // The first state set reaches the host even though the form already reads "Ready".
    status.setState(1);
    EXPECT_TRUE(bar()->isHidden());
    EXPECT_EQ(host.calls, QStringList({ "homing off", "enable" }))
        << "homing ends before the controls return";
    host.calls.clear();
    // Going from ready to disconnected stays on the idle side, so the host hears nothing.
    status.setState(0);
    EXPECT_TRUE(host.calls.isEmpty());

    status.setState(2);
    EXPECT_FALSE(bar()->isHidden());
    EXPECT_EQ(host.calls, QStringList({ "disable" }));
    // Framing counts as not busy here: the bar hides and the controls return. The list was not
    // cleared, so it still begins with "disable".
    status.setState(3);
    EXPECT_TRUE(bar()->isHidden());
    EXPECT_EQ(host.calls, QStringList({ "disable", "homing off", "enable" }));
}

TEST_F(StatusLine, ProgressMovesInThousandths)
{
    QSignalSpy changed(bar(), &QProgressBar::valueChanged);
    status.setProgress(0.5f);
    EXPECT_EQ(bar()->value(), 500);
    // 0.5009 is 500.9 thousandths and must be cut to 500; rounding to 501 would add a change to
    // the count.
    status.setProgress(0.5009f);
    status.setProgress(0.5f);
    EXPECT_EQ(changed.count(), 1);
    status.setProgress(0.625f);
    EXPECT_EQ(bar()->value(), 625);
    status.setProgress(1.0f);
    EXPECT_EQ(bar()->value(), 1000);
    status.setProgress(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(bar()->value(), 0);
    // The limit has to apply before the conversion to int, because converting a float that large
    // is undefined.
    status.setProgress(1e20f);
    EXPECT_EQ(bar()->value(), 1000);
    // The five changes are 500, 625, 1000, 0 for the NaN and 1000 again.
    EXPECT_EQ(changed.count(), 5);
}

// Counts the paints a widget gets.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        // The base class returns false, so the paint still reaches the watched widget.
        return QObject::eventFilter(watched, event);
    }
};

// While a job runs the bar and the elapsed time change at every tick of
// the window: each change repaints the status line alone, not the panel
// behind it, and the line looks as it would on the panel itself.
TEST(LaserStatus, ChangesRepaintTheLineAloneAndLookTheSame)
{
    FakePanelHost host;
    QWidget panel;
    auto* layout = new QVBoxLayout(&panel);
    auto* status = new LaserStatus;
    layout->addWidget(status);
    auto* bar = status->findChild<QProgressBar*>(QStringLiteral("progressBar"));
    ASSERT_NE(bar, nullptr);
    panel.resize(400, 60);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    status->setState(2);
    status->setTimes(0, -1);
    // Delivers the paints still pending from showing the panel and entering the busy state, before
    // the counters are attached.
    QApplication::processEvents();

    PaintCounter panelPaints, barPaints;
    panel.installEventFilter(&panelPaints);
    bar->installEventFilter(&barPaints);
    for (int step = 1; step <= 5; ++step) {
        status->setProgress(0.1f * float(step));
        status->setTimes(float(step), -1);
        // Handling events inside the loop gives each step its own paint. Otherwise Qt would merge
        // the updates and the bar would not reach five.
        QApplication::processEvents();
    }
    EXPECT_GE(barPaints.paints, 5);
    EXPECT_EQ(panelPaints.paints, 0);
    panel.removeEventFilter(&panelPaints);

    // The same line drawn straight on the panel, without its own background.
    const QImage filled = panel.grab().toImage();
    // Equal images with and without the fill show that the line's own background matches what the
    // panel paints behind it.
    status->setAutoFillBackground(false);
    const QImage plain = panel.grab().toImage();
    EXPECT_EQ(filled, plain);
}

TEST(LaserStatus, WorksWithoutAHost)
{
    // A host left registered by another test would hide the case meant here.
    ASSERT_EQ(MainWindowPanelHost::instance(), nullptr);
    LaserStatus status;
    // Entering and leaving the busy state runs both transitions that would otherwise call the
    // host.
    status.setState(2);
    status.setState(1);
    EXPECT_EQ(status.findChild<QLabel*>(QStringLiteral("lblStatus"))->text(),
        QStringLiteral("Ready : 0:00 (0:00)"));
}

} // namespace
