/*
 * Tests how FoldedButton collects actions and opens, places and folds its panel, and how
 * FoldedButtonPanel lays the buttons out. The layout tests build a panel directly through
 * buildPanel and read its grid; the opening tests drive the button with events sent by hand and,
 * where folding depends on it, a moved cursor. A QPointer tells when a panel has really been
 * deleted, which happens some time after the button has let go of it.
 */
#include "controls/FoldedButton.h"
#include "controls/FoldedButtonPanel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCursor>
#include <QEnterEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>
#include <vector>

namespace {

class FoldedButtonTest : public ::testing::Test
{
protected:
    // An open panel is a window of its own; it must not outlive the test.
    void TearDown() override
    {
        // Does nothing when no panel is open. The next line carries out deletions that are still
        // queued, so they do not reach into the next test.
        delete button.panel();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void addActions(int n)
    {
        for (int i = 0; i < n; ++i) {
            actions.push_back(std::make_unique<QAction>(QStringLiteral("A%1").arg(i)));
            button.addPanelAction(actions.back().get(), QString());
        }
    }
    void enter()
    {
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), button.mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(&button, &event);
    }
    // A press that arrives without an enter, as a touch or a pen gives it.
    void tap()
    {
        const QPointF at(3, 3);
        QMouseEvent press(QEvent::MouseButtonPress, at, button.mapToGlobal(at), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&button, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, button.mapToGlobal(at), Qt::LeftButton,
            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&button, &release);
    }
    void leave()
    {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &event);
    }
    std::unique_ptr<FoldedButtonPanel> buildPanel()
    {
        QList<QAction*> list;
        for (const auto& a : actions)
            list.append(a.get());
        return std::make_unique<FoldedButtonPanel>(
            &button, list, QStringList(), 0, 0, QSize(16, 16), QString());
    }

    // Declared before button and so destroyed after it: the actions outlive the button that refers
    // to them.
    std::vector<std::unique_ptr<QAction>> actions;
    FoldedButton button;
};

// Cells of the panel's grid that hold a button, as (row, column).
QList<QPoint> filledCells(const FoldedButtonPanel& panel)
{
    QList<QPoint> cells;
    for (int i = 0; i < panel.grid()->count(); ++i) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        panel.grid()->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        // The column is x and the row is y: { 2, 0 } is the third cell of the first row. Cells
        // that hold a layout are left out, so buttons in a centred strip do not show here.
        if (panel.grid()->itemAt(i)->widget()) cells.append(QPoint(column, row));
    }
    return cells;
}

QHBoxLayout* centredStrip(const FoldedButtonPanel& panel)
{
    for (int i = 0; i < panel.grid()->count(); ++i) {
        if (auto* strip = qobject_cast<QHBoxLayout*>(panel.grid()->itemAt(i)->layout())) return strip;
    }
    return nullptr;
}

TEST_F(FoldedButtonTest, FiveActionsGiveThreeColumnsAndACentredSecondRow)
{
    // Five actions give three columns: three buttons fill row 0 and the other two sit in a strip
    // in row 1 that spans all three.
    addActions(5);
    const auto panel = buildPanel();
    EXPECT_EQ(filledCells(*panel), (QList<QPoint> { { 0, 0 }, { 1, 0 }, { 2, 0 } }));
    QHBoxLayout* strip = centredStrip(*panel);
    ASSERT_NE(strip, nullptr);
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    panel->grid()->getItemPosition(panel->grid()->indexOf(strip), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(columnSpan, 3);
    ASSERT_EQ(strip->count(), 4) << "stretch, two buttons, stretch";
    EXPECT_NE(strip->itemAt(0)->spacerItem(), nullptr);
    EXPECT_NE(strip->itemAt(3)->spacerItem(), nullptr);
    EXPECT_EQ(panel->buttons().size(), 5);
    for (QToolButton* b : panel->buttons())
        EXPECT_EQ(b->size(), panel->buttons().first()->size()) << "one fixed size for all";
}

TEST_F(FoldedButtonTest, FourActionsFillTwoFullRows)
{
    addActions(4);
    const auto panel = buildPanel();
    // Two columns of two, so no row is left short and no strip is needed.
    EXPECT_EQ(filledCells(*panel), (QList<QPoint> { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } }));
    EXPECT_EQ(centredStrip(*panel), nullptr);
}

TEST_F(FoldedButtonTest, HiddenActionLeavesAGapOnlyInAFullRow)
{
    addActions(5);
    actions[1]->setVisible(false);
    actions[4]->setVisible(false);
    const auto panel = buildPanel();
    // The grid is still laid out as for five: A1 leaves cell { 1, 0 } empty, while in the strip A3
    // is centred alone without a gap for A4.
    EXPECT_EQ(filledCells(*panel), (QList<QPoint> { { 0, 0 }, { 2, 0 } }));
    ASSERT_NE(centredStrip(*panel), nullptr);
    EXPECT_EQ(centredStrip(*panel)->count(), 3) << "stretch, the one visible button, stretch";
}

TEST_F(FoldedButtonTest, SameActionTwiceIsKeptOnce)
{
    QAction action;
    button.addPanelAction(&action, QStringLiteral("one"));
    button.addPanelAction(&action, QStringLiteral("two"));
    button.addPanelAction(nullptr, QStringLiteral("none"));
    EXPECT_EQ(button.panelActions().size(), 1);
}

TEST_F(FoldedButtonTest, OpensAboveAtTheBottomOfTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    button.resize(30, 30);
    button.show();
    const QSize panel(90, 60);
    button.move(screen.left() + 200, screen.top() + 100);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    const QPoint g = button.mapToGlobal(QPoint(0, 0));
    // Centred below the button: (30 - 90) / 2 = -30 across and the button's height of 30 down.
    EXPECT_EQ(FoldedButton::panelPosition(&button, true, panel), QPoint(g.x() - 30, g.y() + 30));
    button.move(screen.left() + 200, screen.bottom() - 40);
    // The window system may apply a move later, so the new position is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return button.mapToGlobal(QPoint(0, 0)) != g; }, 10000));
    const QPoint low = button.mapToGlobal(QPoint(0, 0));
    // Only about 10 pixels remain under the button, too few for the panel's 60, so it goes up by
    // its own height.
    EXPECT_EQ(FoldedButton::panelPosition(&button, true, panel), QPoint(low.x() - 30, low.y() - 60));
    // Beside: no room on the right opens on the left.
    button.move(screen.right() - 50, screen.top() + 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button.mapToGlobal(QPoint(0, 0)) != low; }, 10000));
    const QPoint right = button.mapToGlobal(QPoint(0, 0));
    // About 20 pixels remain on the right for a width of 90, so x goes back by 90; (30 - 60) / 2 =
    // -15 centres it in height.
    EXPECT_EQ(FoldedButton::panelPosition(&button, false, panel), QPoint(right.x() - 90, right.y() - 15));
}

TEST_F(FoldedButtonTest, RestingOpensAndLeavingBothFoldsAndDeletesThePanel)
{
    addActions(3);
    button.resize(30, 30);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    QCursor::setPos(button.mapToGlobal(QPoint(5, 5)));
    enter();
    // Entering alone opens nothing yet; the panel comes after a delay.
    EXPECT_EQ(button.panel(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button.panel() != nullptr; }, 10000));
    QPointer<FoldedButtonPanel> panel = button.panel();
    // Waits out the unfolding, so that the centre used below belongs to the full panel.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->size() == panel->fullSize(); }, 10000));

    // Over the panel the fold check keeps repeating.
    QCursor::setPos(panel->frameGeometry().center());
    leave();
    // Checks that the panel stays through three fold checks.
    QTest::qWait(150);
    EXPECT_FALSE(panel.isNull());
    EXPECT_FALSE(panel->isFolding());

    QCursor::setPos(QPoint(-1000, -1000));
    QEvent panelLeave(QEvent::Leave);
    QCoreApplication::sendEvent(panel.data(), &panelLeave);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }, 10000));
    EXPECT_EQ(button.panel(), nullptr);
}

TEST_F(FoldedButtonTest, PressWithoutEnterTogglesAndPressUnderTheMouseDoesNothing)
{
    addActions(2);
    // The pointer stays off the button, so no enter event arrives.
    QCursor::setPos(QPoint(-1000, -1000));
    button.resize(30, 30);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    ASSERT_FALSE(button.isHovered());
    tap();
    ASSERT_NE(button.panel(), nullptr);
    QPointer<FoldedButtonPanel> panel = button.panel();
    tap();
    // The button lets go of the panel at once, while the object lives on until it has folded,
    // hence the wait on the QPointer.
    EXPECT_EQ(button.panel(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }, 10000));

    // After an enter the hover has opened the panel, so the same press must leave it open instead
    // of toggling.
    enter();
    ASSERT_TRUE(QTest::qWaitFor([&] { return button.panel() != nullptr; }, 10000));
    panel = button.panel();
    tap();
    EXPECT_EQ(button.panel(), panel.data()) << "a click under the mouse keeps the panel";
}

TEST_F(FoldedButtonTest, PanelButtonsTriggerTheirActions)
{
    addActions(3);
    QSignalSpy spy(&button, &FoldedButton::ActionTriggered);
    button.showPanel();
    ASSERT_NE(button.panel(), nullptr);
    QTest::mouseClick(button.panel()->buttons().at(2), Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<QAction*>(), actions[2].get());
}

} // namespace
