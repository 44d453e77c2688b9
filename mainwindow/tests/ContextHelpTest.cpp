#include "mainwindow/window/ContextHelp.h"

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMap>
#include <QStatusBar>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

QPoint CentreOf(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// A window with a few of the elements that have topics: the main tool
// bar's Save button, the status bar and the console panel.
class ContextHelpTest : public ::testing::Test
{
protected:
    ContextHelpTest()
    {
        window.setCentralWidget(view);
        auto* bar = new QToolBar(&window);
        bar->setObjectName(QStringLiteral("tbMain"));
        save = bar->addAction(QStringLiteral("Save"));
        save->setObjectName(QStringLiteral("action_Save"));
        window.addToolBar(bar);
        window.statusBar()->setObjectName(QStringLiteral("statusBar"));
        window.statusBar()->showMessage(QStringLiteral("ready"));
        console = new QDockWidget(QStringLiteral("Console"), &window);
        console->setWidget(new QLabel(QStringLiteral("console")));
        window.addDockWidget(Qt::RightDockWidgetArea, console);
        panels.insert(QStringLiteral("DockState_Console"), console);
        window.resize(900, 600);
        window.show();
        QCoreApplication::processEvents();
        saveButton = bar->widgetForAction(save);
    }

    QMainWindow window;
    QWidget* view = new QLabel(QStringLiteral("view"));
    QAction* save = nullptr;
    QWidget* saveButton = nullptr;
    QDockWidget* console = nullptr;
    QMap<QString, QDockWidget*> panels;
    ContextHelp help { window, panels };
};

TEST_F(ContextHelpTest, TheElementUnderThePointerGivesTheTopic)
{
    ASSERT_NE(saveButton, nullptr);
    const struct
    {
        const char* what;
        QPoint at;
        const char* topic;
    } rows[] = {
        { "Save button", CentreOf(saveButton), "FileManagement" },
        { "Save button's corner", saveButton->mapToGlobal(QPoint(0, 0)), "FileManagement" },
        { "status bar", CentreOf(window.statusBar()), "StatusBar" },
        { "console panel", CentreOf(console), "ConsoleWindow" },
        { "nothing with a topic", CentreOf(view), "" },
        { "off the window", QPoint(-10000, -10000), "" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(help.TopicAt(row.at, false, 1), QLatin1String(row.topic)) << row.what;
}

TEST_F(ContextHelpTest, OverTheViewTheDrawingToolsTopicWinsWhenItHasOne)
{
    EXPECT_EQ(help.TopicAt(CentreOf(view), true, 2), QStringLiteral("LineTool"));
    EXPECT_EQ(help.TopicAt(CentreOf(view), true, 19), QStringLiteral("EditNodes"));
    // The pentagon tool has none: the interface elements decide.
    EXPECT_EQ(help.TopicAt(CentreOf(view), true, 5), QString());
    EXPECT_EQ(help.TopicAt(CentreOf(console), true, 5), QStringLiteral("ConsoleWindow"));
}

TEST_F(ContextHelpTest, AHiddenElementHasNoTopic)
{
    const QPoint at = CentreOf(console);
    console->hide();
    EXPECT_EQ(help.TopicAt(at, false, 1), QString());
    EXPECT_FALSE(ContextHelp::Covers(nullptr, at));
}

TEST_F(ContextHelpTest, ThePointerHooksStandForTheCursorAndTheView)
{
    help.cursorPosition = [this] { return CentreOf(console); };
    help.viewUnderMouse = [] { return true; };
    EXPECT_EQ(help.TopicUnderPointer(*view, 2), QStringLiteral("LineTool"));
    // Not over the view: the tool does not count, the panel at the pointer does.
    help.viewUnderMouse = [] { return false; };
    EXPECT_EQ(help.TopicUnderPointer(*view, 2), QStringLiteral("ConsoleWindow"));
    help.cursorPosition = [] { return QPoint(-10000, -10000); };
    EXPECT_EQ(help.TopicUnderPointer(*view, 2), QString());
}

} // namespace
