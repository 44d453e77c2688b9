/*
 * Checks a stacked widget that keeps the total height steady while panels outside it come and go
 * with its pages. A visibility group names such panels and the pages that show them; measuring a
 * group gives the height it adds, and the stack uses this to even out its own size hint. The first
 * tests call the group functions directly, the later ones go through page changes, and the last
 * two show a real window to see how it is resized. Block and Window supply widgets of known
 * height, so expected values are plain sums.
 */
#include "app/widgets/SharedHeightStackedWidget.h"

#include <QEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A widget that asks for a fixed size.
class Block : public QWidget
{
public:
    Block(int height, QWidget* parent)
        : QWidget(parent)
        , h(height)
    {
        // With a fixed vertical policy the hint is both minimum and maximum, so the layout can
        // neither stretch nor squeeze a block.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return { 80, h }; }

private:
    int h;
};

// The parent owns the result and deletes it.
QWidget* block(int height, QWidget* parent)
{
    return new Block(height, parent);
}

// A window holding a two-page stack (40 and 60 high pages) above two panels.
struct Window
{
    // Spacing and margins are 0, so heights add up exactly: the taller page and both panels give
    // 60 + 30 + 20 = 110.
    Window()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setSpacing(0);
        layout->setContentsMargins(0, 0, 0, 0);
        stack = new SharedHeightStackedWidget(&window);
        stack->addWidget(block(40, stack));
        stack->addWidget(block(60, stack));
        layout->addWidget(stack);
        panel = block(30, &window);
        layout->addWidget(panel);
        second = block(20, &window);
        layout->addWidget(second);
    }
    // Owns all the widgets below it; the pointers that follow are only borrowed, so panel must not
    // be used once a test has deleted it.
    QWidget window;
    SharedHeightStackedWidget* stack = nullptr;
    QWidget* panel = nullptr;
    QWidget* second = nullptr;
};

// Leaves pages, visibility and width at their defaults; tests fill in those they need.
VisibilityGroup groupOf(std::initializer_list<QWidget*> widgets, bool shown)
{
    VisibilityGroup group;
    for (QWidget* w : widgets)
        group.widgets << w;
    group.shown = shown;
    return group;
}

// The sizes a widget is resized to.
class ResizeRecorder : public QObject
{
public:
    // Returning false lets the event go on to the window, so recording does not change its
    // behaviour.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) sizes << static_cast<QResizeEvent*>(event)->size();
        return false;
    }
    QList<QSize> sizes;
};

} // namespace

TEST(StackedWidgetGroups, HiddenGroupMeasuresWhatItAddsAndStaysHidden)
{
    Window w;
    w.panel->hide();
    VisibilityGroup hidden = groupOf({ w.panel }, false);
    // A hidden panel is measured as if it were shown, giving 30 and not 0, and has to be hidden
    // again afterwards.
    EXPECT_EQ(MeasureVisibilityGroup(w.stack, hidden), 30);
    EXPECT_TRUE(w.panel->isHidden());

    VisibilityGroup shown = groupOf({ w.second }, true);
    EXPECT_EQ(MeasureVisibilityGroup(w.stack, shown), 20);
    EXPECT_FALSE(w.second->isHidden());
    EXPECT_EQ(shown.width, w.second->sizeHint().width());
}

TEST(StackedWidgetGroups, EmptyGroupsAndDeletedWidgets)
{
    Window w;
    VisibilityGroup empty;
    empty.width = 7;
    // With no widgets there is nothing to measure: the result is -1 and the stored width is left
    // alone.
    EXPECT_EQ(MeasureVisibilityGroup(w.stack, empty), -1);
    EXPECT_EQ(empty.width, 7);

    VisibilityGroup group = groupOf({ w.panel, w.second }, true);
    group.visibility = { true, false }; // the second stays hidden when the group shows
    // The group's entry becomes null but keeps its place, so index 1 of the visibility list still
    // belongs to the second widget.
    delete w.panel;
    EXPECT_TRUE(group.widgets.at(0).isNull());
    ApplyGroupVisibility(group, false);
    EXPECT_TRUE(w.second->isHidden());
    ApplyGroupVisibility(group, true);
    EXPECT_TRUE(w.second->isHidden());
    group.visibility.clear(); // beyond the list: shown
    ApplyGroupVisibility(group, true);
    EXPECT_FALSE(w.second->isHidden());
    // Only the surviving 20-high widget counts.
    EXPECT_EQ(MeasureVisibilityGroup(w.stack, group), 20);
}

// Page 0 needs 40 with its panel hidden, page 1 needs 60 + 30 = 90, so both share 90. On page 1
// the stack itself asks for 90 - 30 = 60; on page 0 it asks for the full 90. The window's hint is
// therefore the same on both pages.
TEST(StackedWidgetGroups, PagesShareOneHeightCoveringTheirGroups)
{
    Window w;
    VisibilityGroup panel = groupOf({ w.panel }, true);
    panel.defaultVisible = false;
    panel.pages = { { 1, true } };
    w.stack->addVisibilityGroup(panel);
    w.stack->setCurrentIndex(1);
    // Page 1 (60) with its 30-high panel is the tallest.
    EXPECT_EQ(w.stack->sharedHeight(), 90);
    EXPECT_FALSE(w.panel->isHidden());
    EXPECT_EQ(w.stack->sizeHint().height(), 60);

    w.stack->setCurrentIndex(0);
    EXPECT_TRUE(w.panel->isHidden());
    EXPECT_EQ(w.stack->sizeHint().height(), 90);
    EXPECT_EQ(w.stack->minimumSizeHint().height(), 90);
    EXPECT_EQ(w.window.sizeHint().height(), 90 + 20);
}

TEST(StackedWidgetGroups, APageChangeInsideAPageChangeIsNotFollowed)
{
    // Showing this widget switches to page 0, whose group would hide it.
    class Jumper : public QWidget
    {
    public:
        using QWidget::QWidget;
        SharedHeightStackedWidget* stack = nullptr;

    protected:
        bool event(QEvent* e) override
        {
            // ShowToParent is sent on an explicit show even while the window is hidden, so this
            // test needs no visible window.
            if (e->type() == QEvent::ShowToParent && stack) stack->setCurrentIndex(0);
            return QWidget::event(e);
        }
    };
    Window w;
    auto* jumper = new Jumper(&w.window);
    w.window.layout()->addWidget(jumper);
    jumper->hide();
    VisibilityGroup group = groupOf({ jumper }, false);
    group.defaultVisible = false;
    group.pages = { { 1, true } };
    w.stack->addVisibilityGroup(group);
    w.stack->setCurrentIndex(0);
    // Set only now, so that showing the widget during set-up cannot trigger the jump.
    jumper->stack = w.stack;
    // Showing the group for page 1 makes the jumper switch back to page 0 in the middle of the
    // change. The index ends at 0, but the group keeps the state of page 1.
    w.stack->setCurrentIndex(1);
    EXPECT_EQ(w.stack->currentIndex(), 0);
    EXPECT_FALSE(jumper->isHidden()) << "the inner change to page 0 did not hide the group";
    EXPECT_TRUE(w.stack->visibilityGroup(0).shown);
}

TEST(StackedWidgetGroups, NestedBatchesResizeTheWindowOnce)
{
    Window w;
    // Starts from a fitted window, so that any later resize comes from the batch.
    w.window.resize(w.window.sizeHint());
    w.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    // The show's own resize and layout events, queued without a timer, go
    // before the recorder starts.
    QCoreApplication::processEvents();
    ResizeRecorder recorder;
    w.window.installEventFilter(&recorder);
    const int before = w.window.height();

    w.stack->beginUpdate();
    w.stack->beginUpdate();
    QWidget* added = block(50, &w.window);
    w.window.layout()->addWidget(added);
    // A child added to a window that is already visible stays hidden until it is shown.
    added->show();
    w.stack->endUpdate();
    // Checks that the inner batch's end fits nothing in that time.
    QTest::qWait(50);
    EXPECT_TRUE(recorder.sizes.isEmpty());
    EXPECT_EQ(w.window.height(), before);
    // Only the end that matches the first beginUpdate fits the window.
    w.stack->endUpdate();
    // One fit of the window (Qt may pass through its minimum size on the way).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !recorder.sizes.isEmpty() && w.window.height() == w.window.sizeHint().height(); },
        10000));
    EXPECT_EQ(recorder.sizes.last(), w.window.size());
    EXPECT_EQ(w.window.height(), w.window.sizeHint().height());
    EXPECT_GT(w.window.height(), before);
    // The layout must be working again once the batch is over.
    EXPECT_TRUE(w.window.layout()->isEnabled());
}

TEST(StackedWidgetGroups, WithoutGroupsAPageChangeStillFitsTheWindow)
{
    Window w;
    w.window.resize(200, 400);
    w.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    w.stack->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.window.height() == w.window.sizeHint().height(); }, 10000));
    // -1 means no height is shared, and the size hint is then the one of the base class, reached
    // here by the qualified call.
    EXPECT_EQ(w.stack->sharedHeight(), -1);
    EXPECT_EQ(w.stack->sizeHint(), w.stack->QStackedWidget::sizeHint());
    EXPECT_EQ(w.window.height(), w.window.sizeHint().height());
    EXPECT_EQ(w.window.height(), 60 + 30 + 20);
}
