/*
 * Tests small widgets one at a time, mostly by sending them events and reading back signals,
 * geometry or painted pixels. Hover, tooltip and mouse events are sent straight to the widget, so
 * no real pointer is needed. Tests that depend on focus or exposure first wait for the window to
 * reach that state. The last test works on the listener list in the global theApp, which a panel
 * joins when built and leaves when destroyed.
 */
#include "controls/BlockEdit.h"
#include "controls/ClickableLabel.h"
#include "controls/ControlWidgetBase.h"
#include "controls/ElidedLabel.h"
#include "controls/FlowLayout.h"
#include "controls/HintListWidget.h"
#include "controls/HoverPushButton.h"

#include "core/AppContext.h"
#include "core/AxisPosition.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <memory>

namespace {

// sendEvent() delivers before it returns and does not take ownership, so the event can live on the
// stack.
void sendEnter(QWidget* widget)
{
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)));
    QCoreApplication::sendEvent(widget, &event);
}

void sendLeave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

TEST(HoverPushButton, ShortStayTriggersNothing)
{
    HoverPushButton button;
    QSignalSpy entered(&button, &HoverPushButton::HoverEnter);
    QSignalSpy left(&button, &HoverPushButton::HoverLeave);
    QSignalSpy triggered(&button, &HoverPushButton::HoverTrigger);
    // Left before the 200 ms delay could end, however slow the machine.
    sendEnter(&button);
    // No event loop runs between enter and leave, so a timer has no chance to fire in between.
    sendLeave(&button);
    // Checks that nothing fires in twice the delay.
    QTest::qWait(400);
    EXPECT_EQ(entered.count(), 1);
    EXPECT_EQ(left.count(), 1);
    EXPECT_EQ(triggered.count(), 0);
}

TEST(HoverPushButton, LongStayTriggersOnce)
{
    HoverPushButton button;
    QSignalSpy triggered(&button, &HoverPushButton::HoverTrigger);
    sendEnter(&button);
    // Returns as soon as the signal comes; the 10 seconds are just an upper limit for a slow
    // machine.
    ASSERT_TRUE(triggered.wait(10000));
    // Checks that no second trigger follows in twice the delay.
    QTest::qWait(400);
    EXPECT_EQ(triggered.count(), 1);
    sendLeave(&button);
}

TEST(FlowLayout, HeightForWidthEqualsTheHeightItUses)
{
    QWidget host;
    // Margin 3, horizontal spacing 4, vertical spacing 5, as the sums below use them.
    auto* layout = new FlowLayout(3, 4, 5);
    host.setLayout(layout);
    for (int i = 0; i < 6; ++i) {
        auto* button = new QPushButton(QStringLiteral("Profile %1").arg(i));
        button->setFixedSize(80, 24);
        layout->addWidget(button);
    }
    // An item may not end on the last pixel of the row: 171 holds two a row, 170 only one.
    const struct
    {
        // Width 260 holds three a row (254 needed), so six buttons make 2 rows; 60 is narrower
        // than a button, yet each still gets a row of its own.
        int width;
        int rows;
    } cases[] = { { 171, 3 }, { 170, 6 }, { 260, 2 }, { 60, 6 }, { 1000, 1 } };
    for (const auto& c : cases) {
        const int height = layout->heightForWidth(c.width);
        // Top margin, rows, the gaps between them, bottom margin: for 3 rows 3 + 72 + 10 + 3 = 88.
        EXPECT_EQ(height, 3 + c.rows * 24 + (c.rows - 1) * 5 + 3) << c.width;
        layout->setGeometry(QRect(0, 0, c.width, height));
        // QRect::bottom() is the last pixel inside the rectangle, so 1 is added to get the edge.
        int bottom = 0;
        for (int i = 0; i < layout->count(); ++i)
            bottom = std::max(bottom, layout->itemAt(i)->geometry().bottom() + 1);
        EXPECT_EQ(bottom + 3, height) << "placed items end where the measured height says";
    }
    // The minimum is one button plus the margins on both sides, since the rest can wrap.
    EXPECT_EQ(layout->minimumSize(), QSize(80 + 6, 24 + 6));
    // An index past the end or below zero gives a null pointer, which is how code looping over a
    // QLayout finds its end.
    EXPECT_EQ(layout->itemAt(6), nullptr);
    EXPECT_EQ(layout->takeAt(-1), nullptr);
}

TEST(FlowLayout, NegativeSpacingTakesTheStyle)
{
    QWidget host;
    auto* layout = new FlowLayout(-1, -1, -1);
    host.setLayout(layout);
    EXPECT_EQ(layout->horizontalSpacing(),
        host.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, &host));
}

TEST(ElidedLabel, TipsTheFullTextOnlyWhileCut)
{
    ElidedLabel label(QStringLiteral("A rather long file name that will not fit.nc"));
    label.resize(60, 20);
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    ASSERT_TRUE(label.isEliding());
    ASSERT_TRUE(label.isTextCut());
    QHelpEvent cut(QEvent::ToolTip, QPoint(5, 5), label.mapToGlobal(QPoint(5, 5)));
    EXPECT_TRUE(QCoreApplication::sendEvent(&label, &cut));
    EXPECT_TRUE(cut.isAccepted());
    // The tip may appear with a delay, so the text is polled instead of read once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QToolTip::text() == label.text(); }, 10000));
    QToolTip::hideText();

    // The extra 20 pixels leave room around the text, so it fits whole.
    label.resize(label.fontMetrics().horizontalAdvance(label.text()) + 20, 20);
    EXPECT_FALSE(label.isTextCut());
    QHelpEvent whole(QEvent::ToolTip, QPoint(5, 5), label.mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(&label, &whole);
    // A new QEvent starts out accepted, so false here means the label turned it down.
    EXPECT_FALSE(whole.isAccepted()) << "a text that fits has no tip";
    EXPECT_LT(label.minimumSizeHint().width(), 60);

    // isEliding() tells whether the label's settings allow cutting, not whether the text is cut
    // now: word wrap and rich text rule it out, while the same markup set as plain text allows it
    // again.
    label.setWordWrap(true);
    EXPECT_FALSE(label.isEliding());
    label.setWordWrap(false);
    label.setText(QStringLiteral("<b>rich</b> text"));
    EXPECT_FALSE(label.isEliding());
    label.setTextFormat(Qt::PlainText);
    EXPECT_TRUE(label.isEliding());
}

TEST(BlockEdit, EmptyEditorShowsItsDefaultWhileFocused)
{
    QWidget window;
    auto* edit = new BlockEdit(&window);
    auto* other = new QPushButton(&window);
    edit->setPlaceholderText(QStringLiteral("G0 Z5"));
    window.show();
    window.activateWindow();
    // A widget gets keyboard focus only in an active window; without this wait the focus changes
    // below would not reach the editor.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("G0 Z5"));
    other->setFocus();
    EXPECT_TRUE(edit->toPlainText().isEmpty()) << "an unchanged default is not kept as an override";

    // A text that differs from the default must survive the same round of focus in and out.
    edit->setPlainText(QStringLiteral("G0 Z10"));
    edit->setFocus();
    other->setFocus();
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("G0 Z10"));
}

TEST(ClickableLabel, LeftPressEmitsOnceBeforeRelease)
{
    ClickableLabel label;
    QSignalSpy clicked(&label, &ClickableLabel::clicked);
    // The right button must not count as a click; for the left one the press alone emits, and the
    // release adds nothing.
    QTest::mousePress(&label, Qt::RightButton);
    EXPECT_EQ(clicked.count(), 0);
    QTest::mouseRelease(&label, Qt::RightButton);
    QTest::mousePress(&label, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    QTest::mouseRelease(&label, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(HintListWidget, HintShowsOnlyWhileEmpty)
{
    HintListWidget list;
    list.resize(200, 120);
    QPalette palette = list.palette();
    // A colour the list does not otherwise paint makes the hint countable as pixels; the first
    // check below, without a hint, confirms that.
    palette.setColor(QPalette::PlaceholderText, Qt::red);
    list.setPalette(palette);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    auto reddish = [&] {
        // grab() paints the widget afresh, so setting the plain member hintText needs no update()
        // before the next count.
        const QImage image = list.grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Limits instead of an exact colour, because smoothed glyph edges blend red with
                // the background.
                count += c.red() > 150 && c.green() < 100 && c.blue() < 100;
            }
        return count;
    };
    EXPECT_EQ(reddish(), 0) << "no hint text set";
    list.hintText = QStringLiteral("Drop files here");
    EXPECT_GT(reddish(), 0);
    list.addItem(QStringLiteral("report.txt"));
    EXPECT_EQ(reddish(), 0);
    // takeItem() hands ownership to the caller, so the item has to be deleted here.
    delete list.takeItem(0);
    EXPECT_GT(reddish(), 0);
}

class CountingPanel : public ControlWidgetBase
{
public:
    void ToolSettingsChanged(void* sender) override
    {
        ++notified;
        lastSender = sender;
    }
    void onMachinePosition(const AxisPosition&) override { }
    void connectSignals() override { }

    int notified = 0;
    void* lastSender = nullptr;
};

TEST(ControlWidgetBase, ListensExactlyForItsLifetime)
{
    auto first = std::make_unique<CountingPanel>();
    CountingPanel second;
    // Nothing was registered by hand: constructing the panel was enough.
    EXPECT_TRUE(theApp.toolModel.listeners().contains(first.get()));
    theApp.toolModel.NotifyListeners(&second);
    EXPECT_EQ(first->notified, 1);
    // The sender is notified too, like the other listeners.
    EXPECT_EQ(second.notified, 1);
    EXPECT_EQ(second.lastSender, &second);

    // Converted to the base pointer while the panel still exists; after reset() it serves for
    // comparison only and is not dereferenced.
    const ToolSettingsListener* gone = first.get();
    first.reset();
    EXPECT_FALSE(theApp.toolModel.listeners().contains(const_cast<ToolSettingsListener*>(gone)));
    theApp.toolModel.NotifyListeners(nullptr);
    EXPECT_EQ(second.notified, 2);
}

} // namespace
