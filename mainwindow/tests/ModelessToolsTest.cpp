/*
 * Opens dialogs and a plain tool widget over a real main window and checks what stays enabled,
 * which callback runs and when the widget is deleted. Open disables the window's parts except the
 * tool and the widgets in its list, and the end of the tool brings back the state from before. The
 * callbacks write to locals of the test by reference, so none may run once the test body has
 * returned.
 */
#include "mainwindow/window/ModelessTools.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// A window with what a main window has at its top level: a central widget,
// a menu bar and toolbars, one of them disabled for a reason of its own.
class ModelessToolsTest : public ::testing::Test
{
protected:
    ModelessToolsTest()
    {
        window.setCentralWidget(central);
        window.menuBar()->addMenu(QStringLiteral("File"));
        window.addToolBar(main);
        window.addToolBar(palette);
        // Disabled before a tool opens, so a test can tell restoring the earlier state from
        // enabling everything.
        palette->setEnabled(false);
        window.show();
    }

    ~ModelessToolsTest() override
    {
        // The locals captured by the callbacks are gone by now; Discard drops an open tool without
        // calling back.
        tools.Discard();
        // No event loop runs here, so deferred deletions have to be delivered by hand, while the
        // window still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Declared before tools, which is built on it, so the window is also destroyed after it.
    QMainWindow window;
    QWidget* central = new QWidget;
    QToolBar* main = new QToolBar;
    QToolBar* palette = new QToolBar;
    ModelessTools tools { window };
};

TEST_F(ModelessToolsTest, AModelessToolDisablesTheRestUntilItCloses)
{
    auto* first = new QDialog(&window);
    int firstClosed = 0;
    tools.Open(first, { central }, [&](int) { ++firstClosed; });
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(tools.IsOpen());
    EXPECT_TRUE(central->isEnabled());
    EXPECT_FALSE(main->isEnabled());
    EXPECT_FALSE(window.menuBar()->isEnabled());
    EXPECT_TRUE(first->isEnabled());

    // A second tool closes the first, whose callback runs, before it opens.
    auto* second = new QDialog(&window);
    int secondClosed = 0;
    QPointer<QDialog> firstGuard(first);
    // The empty list exempts nothing, so central is now disabled although the first tool had left
    // it enabled.
    tools.Open(second, {}, [&](int result) {
        ++secondClosed;
        EXPECT_EQ(result, QDialog::Accepted);
    });
    EXPECT_EQ(firstClosed, 1);
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(tools.Tool(), second);
    EXPECT_FALSE(central->isEnabled());

    second->accept();
    EXPECT_EQ(secondClosed, 1);
    EXPECT_FALSE(tools.IsOpen());
    EXPECT_TRUE(central->isEnabled());
    EXPECT_TRUE(main->isEnabled());
    EXPECT_TRUE(window.menuBar()->isEnabled());
    // Its own disabled state survives two tools in a row.
    EXPECT_FALSE(palette->isEnabled());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(firstGuard.isNull());
}

TEST_F(ModelessToolsTest, TheOpenToolIsRaisedNotOpenedTwice)
{
    auto* dialog = new QDialog(&window);
    int closed = 0;
    tools.Open(dialog, { central }, [&](int) { ++closed; });
    // Opening the same widget again keeps the first list and callback: closed ends at 1, not 10 or
    // 11, and central stays enabled.
    tools.Open(dialog, {}, [&](int) { closed += 10; });
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(central->isEnabled());
    dialog->reject();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(tools.IsOpen());
}

TEST_F(ModelessToolsTest, AToolThatIsNotADialogEndsRejectedOnItsClose)
{
    // A plain widget has no accept or reject, so its close is reported as Rejected.
    QPointer<QWidget> panel = new QWidget(&window, Qt::Tool);
    QList<int> results;
    tools.Open(panel, { central }, [&](int result) { results << result; });
    EXPECT_FALSE(main->isEnabled());
    panel->close();
    EXPECT_EQ(results, QList<int>({ QDialog::Rejected }));
    EXPECT_TRUE(main->isEnabled());
    // The callback runs once; the window deletes the tool afterwards.
    tools.CloseOpen();
    EXPECT_EQ(results.size(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
}

TEST_F(ModelessToolsTest, CloseOpenRejectsTheToolAndDiscardSkipsTheCallback)
{
    auto* dialog = new QDialog(&window);
    QList<int> results;
    tools.Open(dialog, {}, [&](int result) { results << result; });
    tools.CloseOpen();
    EXPECT_EQ(results, QList<int>({ QDialog::Rejected }));
    EXPECT_TRUE(main->isEnabled());

    QPointer<QDialog> other = new QDialog(&window);
    tools.Open(other, {}, [&](int result) { results << result; });
    tools.Discard();
    // Discard deletes at once: the guard is null without any posted events being delivered, and
    // the one result is from the first tool.
    EXPECT_TRUE(other.isNull());
    EXPECT_EQ(results.size(), 1);
}

} // namespace
