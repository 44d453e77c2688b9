// The default layout's window-size check over the form built on a plain
// window.

#include "mainwindow/window/DefaultLayout.h"

#include "ui_MainWindow.h"

#include <QDockWidget>
#include <QMainWindow>

#include <gtest/gtest.h>

namespace {

TEST(DefaultLayoutTooTall, LessThanFiftyPixelsToSpareIsTooTall)
{
    const struct
    {
        int frame, minimumClient, available;
        qreal ratio;
        bool tooTall;
    } cases[] = {
        { 30, 500, 580, 1.0, false },
        { 30, 501, 580, 1.0, true },
        { 30, 500, 630, 2.0, false },
        { 30, 501, 630, 2.0, true },
        { 0, 500, 575, 1.5, false },
        { 0, 501, 575, 1.5, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultLayout::IsWindowTooTall(c.frame, c.minimumClient, c.available, c.ratio), c.tooTall)
            << c.minimumClient << " on " << c.available;
}

class DefaultLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ui.setupUi(&window);
        // The operations list has its tab partners, the job dock none.
        auto* partner = new QDockWidget(&window);
        partner->setObjectName(QStringLiteral("partner"));
        window.addDockWidget(Qt::RightDockWidgetArea, partner);
        window.tabifyDockWidget(ui.dwTop, partner);
    }

    QMainWindow window;
    Ui::MainWindow ui;
    DefaultLayout layout { window, ui };
};

TEST_F(DefaultLayoutTest, TheSizeCheckTabsTheDocksOnlyWhenTooTallAndApart)
{
    QList<bool> restored;
    layout.restoreDefaultDockLayout = [&restored](bool tabify) { restored.append(tabify); };
    bool tooTall = false;
    layout.windowTooTall = [&tooTall] { return tooTall; };
    ASSERT_NE(window.tabifiedDockWidgets(ui.dwTop).size(), window.tabifiedDockWidgets(ui.dwBottom).size());

    layout.WindowSizeCheck();
    EXPECT_TRUE(restored.isEmpty());
    tooTall = true;
    layout.WindowSizeCheck();
    EXPECT_EQ(restored, QList<bool> { true });

    window.tabifyDockWidget(ui.dwTop, ui.dwBottom);
    restored.clear();
    layout.WindowSizeCheck();
    EXPECT_TRUE(restored.isEmpty());

    // Without its check nothing is restored.
    layout.windowTooTall = nullptr;
    window.removeDockWidget(ui.dwBottom);
    window.addDockWidget(Qt::RightDockWidgetArea, ui.dwBottom);
    ui.dwBottom->show();
    layout.WindowSizeCheck();
    EXPECT_TRUE(restored.isEmpty());
}

TEST_F(DefaultLayoutTest, TheRecordedStateIsKept)
{
    EXPECT_TRUE(layout.DefaultState().isEmpty());
    const QByteArray state = window.saveState(0);
    layout.SetDefaultState(state);
    EXPECT_EQ(layout.DefaultState(), state);
}

} // namespace
