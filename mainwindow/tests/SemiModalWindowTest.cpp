/*
 * Follows one rule through SemiModalWindow: while a dialog shows, the main window's other children
 * are disabled, and once it ends they return to the state they had before. The fixture builds one
 * shown window with a central widget, a menu bar and two tool bars. The tests pass Show a dialog
 * and the widgets to keep usable, then read isEnabled and Shown back after the dialog is rejected,
 * accepted or deleted.
 */
#include "mainwindow/window/SemiModalWindow.h"

#include <QDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

class SemiModalWindowTest : public ::testing::Test
{
protected:
    SemiModalWindowTest()
    {
        window.setCentralWidget(central);
        window.menuBar()->addMenu(QStringLiteral("File"));
        window.addToolBar(main);
        window.addToolBar(palette);
        // Disabled before a dialog shows, so the tests can tell restoring the earlier state from
        // simply enabling everything.
        palette->setEnabled(false);
        window.show();
    }

    QMainWindow window;
    QWidget* central = new QWidget;
    QToolBar* main = new QToolBar;
    QToolBar* palette = new QToolBar;
    // Refers to window, so it is declared after it: built later and destroyed earlier.
    SemiModalWindow tools { window };
};

TEST_F(SemiModalWindowTest, WhileAWindowShowsOnlyTheKeptOnesStayUsable)
{
    auto* first = new QDialog(&window);
    tools.Show(first, { central });
    EXPECT_EQ(tools.Shown(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->isEnabled());
    EXPECT_TRUE(central->isEnabled());
    EXPECT_FALSE(main->isEnabled());
    EXPECT_FALSE(window.menuBar()->isEnabled());

    // A second one waits while the first shows.
    QPointer<QDialog> second = new QDialog(&window);
    tools.Show(second, { central });
    EXPECT_EQ(tools.Shown(), first);
    EXPECT_FALSE(second->isVisible());

    first->reject();
    EXPECT_EQ(tools.Shown(), nullptr);
    EXPECT_TRUE(main->isEnabled());
    EXPECT_TRUE(window.menuBar()->isEnabled());
    // A child disabled for its own reasons stays so.
    EXPECT_FALSE(palette->isEnabled());

    // Deleting the shown window ends the state as closing does.
    tools.Show(second, { central });
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(main->isEnabled());
    delete second.data();
    EXPECT_EQ(tools.Shown(), nullptr);
    EXPECT_TRUE(main->isEnabled());
}

TEST_F(SemiModalWindowTest, AClosedWindowShownAgainDisablesTheRestOnce)
{
    auto* dialog = new QDialog(&window);
    int ends = 0;
    QObject::connect(dialog, &QDialog::finished, [&ends] { ++ends; });
    // The same dialog goes through two rounds, so anything left over from the first would show in
    // the second.
    for (int round = 0; round < 2; ++round) {
        tools.Show(dialog, {});
        EXPECT_FALSE(central->isEnabled());
        dialog->accept();
        EXPECT_TRUE(central->isEnabled());
    }
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(tools.Shown(), nullptr);
}

} // namespace
