/*
 * Drives a toolbar button that runs its current action on a click and offers a menu of actions on
 * a long press or a click in its lower right corner. Most tests build a fixture with three
 * coloured, checkable actions, send real mouse events and count the triggered signals. A
 * timer-driven helper answers the menus, because an open menu holds up the test that opened it; it
 * must therefore exist before the click. The last test renders the button beside two origin
 * selectors and saves the picture.
 */
#include "ui/widgets/MultiActionButton.h"
#include "ui/widgets/OriginWidget.h"

#include "WidgetsTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A plain colour lets a test tell from a single pixel whose icon the button shows.
QIcon Swatch(const QColor& colour)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Answers every action menu that opens: picks the given action through the
// menu, or closes the menu when there is none to pick.
class MenuAnswerer
{
public:
    explicit MenuAnswerer(QAction* pick = nullptr)
        : pick(pick)
    {
        // The timer keeps firing inside the event loop of an open menu, so it can answer while the
        // click that opened the menu has not yet returned.
        QObject::connect(&timer, &QTimer::timeout, [this] { answer(); });
        timer.start(5);
    }
    int shown = 0;
    QList<QAction*> offered;
    QAction* pick;

private:
    void answer()
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // No popup is open at most ticks, and those must not be counted.
        if (!menu) return;
        ++shown;
        offered = menu->actions();
        // An action that the menu does not offer cannot be clicked; the menu is closed then, or
        // the test would hang.
        if (pick && offered.contains(pick))
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(pick).center());
        else
            menu->close();
    }
    QTimer timer;
};

// Three checkable tool actions behind one button, the first current.
struct ButtonFixture
{
    ButtonFixture()
    {
        const QColor colours[] = { Qt::red, Qt::green, Qt::blue };
        const char* names[] = { "actionRectangle", "actionEllipse", "actionStar" };
        for (int i = 0; i < 3; ++i) {
            auto* a = new QAction(Swatch(colours[i]), QString::fromLatin1(names[i]), &owner);
            a->setObjectName(QString::fromLatin1(names[i]));
            a->setToolTip(QStringLiteral("Tip %1").arg(i));
            a->setCheckable(true);
            actions.append(a);
            button.addMenuAction(a);
        }
        // Adding an action twice must not give it a second row, which the comparison of
        // menuActions() with the list would show.
        button.addMenuAction(actions[0]); // a second time: ignored
        button.setCurrentAction(actions[0]);
        // The tests click at fixed points, and where the corner begins depends on this size.
        button.setFixedSize(40, 40);
        button.show();
    }
    QObject owner;
    QList<QAction*> actions;
    MultiActionButton button;
};

} // namespace

TEST(MultiActionButton, ShowsTheCurrentActionAndFollowsIt)
{
    ButtonFixture f;
    EXPECT_EQ(f.button.menuActions(), f.actions);
    EXPECT_EQ(f.button.currentAction(), f.actions[0]);
    EXPECT_EQ(f.button.sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    EXPECT_EQ(f.button.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(f.button.toolTip(), QStringLiteral("Tip 0"));
    EXPECT_TRUE(f.button.isCheckable());
    EXPECT_FALSE(f.button.isChecked());

    // The icon carries the corner triangle; the rest of it is the action's.
    const QImage look = f.button.icon().pixmap(QSize(24, 24)).toImage();
    EXPECT_EQ(look.pixelColor(2, 2), QColor(Qt::red));
    EXPECT_NE(look.pixelColor(22, 22), QColor(Qt::red));
    // Pure red has no green at all, so a value above 100 means a lighter mark was painted there
    // and not just a darker red.
    EXPECT_GT(look.pixelColor(22, 22).green(), 100);

    f.actions[0]->setChecked(true);
    EXPECT_TRUE(f.button.isChecked());
    f.actions[0]->setEnabled(false);
    // The button takes over checked, enabled and tooltip from its current action, also when they
    // change later.
    EXPECT_FALSE(f.button.isEnabled());
    f.actions[0]->setEnabled(true);
    f.actions[0]->setToolTip(QStringLiteral("New tip"));
    EXPECT_EQ(f.button.toolTip(), QStringLiteral("New tip"));

    // An action outside the menu never becomes current; the old one is no
    // longer followed once another is current.
    QAction stranger;
    f.button.setCurrentAction(&stranger);
    EXPECT_EQ(f.button.currentAction(), f.actions[0]);
    f.button.setCurrentAction(f.actions[2]);
    EXPECT_EQ(f.button.toolTip(), QStringLiteral("Tip 2"));
    EXPECT_FALSE(f.button.isChecked());
    // Disabling the former action must leave the button enabled; a connection that was not cut
    // would grey it out.
    f.actions[0]->setEnabled(false);
    EXPECT_TRUE(f.button.isEnabled());
}

TEST(MultiActionButton, TheCornerDiagonalSeparatesRunningFromTheMenu)
{
    // At fraction 0.5 the diagonal runs through the midpoints of the right
    // and lower edges of the centred square; on it the action runs, one
    // pixel further into the corner the menu opens.
    struct Case
    {
        int w, h, x, y;
        bool menu;
    };
    // In a 40 by 40 square the menu starts where x + y exceeds 60: (30,30) gives 60 and runs,
    // (31,30) gives 61 and opens. A width of 60 shifts the square by 10, so (41,30) counts as 31 +
    // 30 = 61. In the tall button (20,50) lies below the square and still belongs to the menu.
    const Case cases[] = {
        { 40, 40, 30, 30, false },
        { 40, 40, 31, 30, true },
        { 40, 40, 30, 31, true },
        { 40, 40, 39, 21, false },
        { 40, 40, 39, 22, true },
        { 40, 40, 5, 5, false },
        // Wide: the square is centred horizontally (x 10..49).
        { 60, 40, 40, 30, false },
        { 60, 40, 41, 30, true },
        { 60, 40, 49, 22, true },
        { 60, 40, 55, 15, false },
        // Tall: the square sits at the top.
        { 40, 60, 30, 30, false },
        { 40, 60, 30, 31, true },
        { 40, 60, 20, 50, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.x << "," << c.y);
        // A new fixture for each case, since a click leaves the action checked and would spoil the
        // next one.
        ButtonFixture f;
        f.button.setFixedSize(c.w, c.h);
        // Asks the geometry directly first, so a failure shows whether the corner or the click
        // handling is wrong.
        EXPECT_EQ(f.button.inMenuCorner(QPoint(c.x, c.y)), c.menu);
        QSignalSpy ran(f.actions[0], &QAction::triggered);
        MenuAnswerer menus;
        QTest::mouseClick(&f.button, Qt::LeftButton, {}, QPoint(c.x, c.y));
        // The helper has no action to pick and closes the menu, so a click in the corner runs
        // nothing.
        EXPECT_EQ(menus.shown, c.menu ? 1 : 0);
        EXPECT_EQ(ran.count(), c.menu ? 0 : 1);
        // The action toggled on, and the checkable button shows it.
        EXPECT_EQ(f.button.isChecked(), !c.menu);
    }
}

TEST(MultiActionButton, AShortPressIsAClickALongPressOpensTheMenu)
{
    ButtonFixture f;
    QSignalSpy ran(f.actions[0], &QAction::triggered);
    {
        MenuAnswerer menus;
        // Released before the 250 ms of a long press could end, however slow the machine.
        QTest::mousePress(&f.button, Qt::LeftButton, {}, QPoint(10, 10));
        // Press and release follow without running the event loop between them, so the long-press
        // timer gets no chance to fire.
        QTest::mouseRelease(&f.button, Qt::LeftButton, {}, QPoint(10, 10));
        // Checks that no menu opens in more than the long-press time.
        QTest::qWait(400);
        EXPECT_EQ(menus.shown, 0);
        EXPECT_EQ(ran.count(), 1);
    }
    {
        MenuAnswerer menus;
        QTest::mousePress(&f.button, Qt::LeftButton, {}, QPoint(10, 10));
        // Waiting runs the event loop, which lets the long-press timer fire and the helper see the
        // menu.
        EXPECT_TRUE(QTest::qWaitFor([&] { return menus.shown > 0; }, 10000));
        EXPECT_EQ(menus.shown, 1);
        EXPECT_EQ(menus.offered, f.actions);
        // The menu is already closed; this is the release that belongs to the press which opened
        // it.
        QTest::mouseRelease(&f.button, Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(ran.count(), 1); // the release after the menu is no click
        // The menu takes the mouse away in mid-press, so the button must not be left looking
        // pressed.
        EXPECT_FALSE(f.button.isDown());
    }
}

TEST(MultiActionButton, PickingFromTheMenuRunsThePickAndMakesItCurrent)
{
    ButtonFixture f;
    QSignalSpy firstRan(f.actions[0], &QAction::triggered);
    QSignalSpy secondRan(f.actions[1], &QAction::triggered);
    {
        // The current action again: it runs and stays current.
        MenuAnswerer menus(f.actions[0]);
        // The point (38,38) sums to 76, well past the limit of 60, so this click opens the menu.
        QTest::mouseClick(&f.button, Qt::LeftButton, {}, QPoint(38, 38));
        EXPECT_EQ(menus.shown, 1);
        EXPECT_EQ(firstRan.count(), 1);
        EXPECT_EQ(f.button.currentAction(), f.actions[0]);
        // The first trigger toggles the checkable action on, and the button shows it.
        EXPECT_TRUE(f.button.isChecked());
    }
    {
        MenuAnswerer menus(f.actions[1]);
        QTest::mouseClick(&f.button, Qt::LeftButton, {}, QPoint(38, 38));
        EXPECT_EQ(menus.shown, 1);
        EXPECT_EQ(secondRan.count(), 1);
        // Still 1 from the block above: picking another action must not run the old one too.
        EXPECT_EQ(firstRan.count(), 1);
        EXPECT_EQ(f.button.currentAction(), f.actions[1]);
        EXPECT_EQ(f.button.toolTip(), QStringLiteral("Tip 1"));
        EXPECT_TRUE(f.button.isChecked());
        // The icon now comes from the second action, whose swatch is green.
        EXPECT_EQ(f.button.icon().pixmap(QSize(24, 24)).toImage().pixelColor(2, 2), QColor(Qt::green));
    }
}

TEST(MultiActionButton, WithoutACurrentActionAClickDoesNothing)
{
    MultiActionButton button;
    QAction a(QStringLiteral("A"));
    // Adding an action does not make it current, so the button has nothing to run at (5,5), a
    // point outside the corner.
    button.addMenuAction(&a);
    button.setFixedSize(40, 40);
    button.show();
    QSignalSpy ran(&a, &QAction::triggered);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(ran.count(), 0);
    EXPECT_EQ(button.currentAction(), nullptr);
}

TEST(MultiActionButton, TheMenuOpensBelowOrBesideTheButtonOnTheScreen)
{
    // QRect's right() and bottom() are the last pixel inside the area, which the cases below build
    // on.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize menu(100, 200);
    struct Case
    {
        const char* name;
        bool vertical;
        QPoint at; // the button's top-left corner on the screen
        QPoint expected;
    };
    // Near the bottom the button ends 20 pixels above the edge, too little for a menu 200 high, so
    // the menu goes up and its last row covers the button's first: y - 200 + 1. In a vertical bar
    // it starts at 100 + 40 - 1 = 139 and one pixel lower, overlapping the button by a column.
    const Case cases[] = {
        { "below", false, QPoint(100, 100), QPoint(100, 100 + 40) },
        { "above near the bottom", false, QPoint(100, screen.bottom() - 60),
            QPoint(100, screen.bottom() - 60 - 200 + 1) },
        { "clamped at the right", false, QPoint(screen.right() - 50, 100),
            QPoint(screen.right() - 100, 140) },
        { "beside in a vertical bar", true, QPoint(100, 100), QPoint(139, 101) },
        { "left of it near the right edge", true, QPoint(screen.right() - 60, 100),
            QPoint(screen.right() - 60 - 100, 101) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QToolBar bar;
        // The button sits in this bar, whose direction decides whether the menu opens below or
        // beside it.
        bar.setOrientation(c.vertical ? Qt::Vertical : Qt::Horizontal);
        auto* button = new MultiActionButton(&bar);
        button->setGeometry(0, 0, 40, 40);
        bar.setGeometry(QRect(c.at, QSize(40, 40)));
        // A window frame would shift the contents, and the button would no longer be at the point
        // the case names.
        bar.setWindowFlags(Qt::FramelessWindowHint);
        bar.show();
        bar.move(c.at);
        // Stops if the window did not land where asked, since the expected positions would then
        // mean nothing.
        ASSERT_EQ(button->mapToGlobal(QPoint(0, 0)), c.at);
        EXPECT_EQ(button->menuPosition(menu), c.expected);
    }
}

TEST(ToolbarSelectors, Picture)
{
    QWidget strip;
    auto* layout = new QHBoxLayout(&strip);
    auto* framed = new OriginWidget;
    auto* toolbar = new OriginWidget;
    toolbar->hideTitle();
    toolbar->setAlignment(ALIGN_HCENTER, ALIGN_VCENTER);
    ButtonFixture f;
    // A button of its own, because the fixture's is fixed at 40 by 40 and could not show the width
    // it chooses itself.
    auto* button = new MultiActionButton;
    for (QAction* a : f.actions)
        button->addMenuAction(a);
    button->setCurrentAction(f.actions[1]);
    button->setIconSize(QSize(32, 32));
    button->updateMinimumWidth();
    // The layout makes the strip the parent of the three widgets, which are deleted along with it.
    layout->addWidget(framed);
    layout->addWidget(toolbar);
    layout->addWidget(button);
    strip.show();
    // The width may be settled only after events have run, so the picture waits until the 32-pixel
    // icon fits.
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->minimumWidth() >= 32; }, 10000));
    savePicture(&strip, "toolbar-selectors.png");
}
