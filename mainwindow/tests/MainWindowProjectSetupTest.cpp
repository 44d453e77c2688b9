// How the window runs the project setup dialogs: which dialog, the switch
// between the two, the page setup and the end of the program when the very
// first setup is cancelled.

#include "mainwindow/MainWindow.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "project/Project.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QAction>
#include <QDialog>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Every test of this binary that reaches a new-project path (File > New, a
// file that fails to load) would otherwise wait for a modal dialog nobody
// answers: the dialogs are accepted unseen unless a test scripts them. Set
// when the tests start, after every static initialiser of the program ran.
class SetupDialogsAnswered : public ::testing::Environment
{
public:
    void SetUp() override
    {
        MainWindow::runProjectSetupDialog = [](QDialog&) { return int(QDialog::Accepted); };
    }
};

const bool setupDialogsAnswered = [] {
    ::testing::AddGlobalTestEnvironment(new SetupDialogsAnswered);
    return true;
}();

class MainWindowProjectSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        (void)setupDialogsAnswered;
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        window = std::make_unique<MainWindow>();
        saved = MainWindow::runProjectSetupDialog;
        MainWindow::runProjectSetupDialog = [this](QDialog& dialog) {
            const QWidget* simpleButton = dialog.findChild<QWidget*>(QStringLiteral("simpleModeButton"));
            shown << QString::fromLatin1(dialog.metaObject()->className())
                    + (simpleButton && !simpleButton->isVisibleTo(&dialog) ? QStringLiteral(" (page)")
                                                                           : QString());
            return results.isEmpty() ? int(QDialog::Accepted) : results.takeFirst();
        };
    }
    void TearDown() override
    {
        MainWindow::runProjectSetupDialog = saved;
        window.reset();
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }
    bool& simpleSetting() const { return theApp.preferences->SimpleProjectSetting; }

    QTemporaryDir settings;
    RecordingMessageBoxResponder answers;
    std::unique_ptr<MainWindow> window;
    std::function<int(QDialog&)> saved;
    QStringList shown;
    QList<int> results;
};

TEST_F(MainWindowProjectSetupTest, SwitchingFlipsTheSettingAndShowsTheOtherDialog)
{
    const struct
    {
        bool simple;
        const char* first;
        const char* second;
    } cases[] = {
        { true, "StackedProjectSetup", "ProjectSetup" },
        { false, "ProjectSetup", "StackedProjectSetup" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        simpleSetting() = c.simple;
        shown.clear();
        results = { 2, 1 };
        window->NewProjectSetup();
        EXPECT_EQ(shown, (QStringList { QString::fromLatin1(c.first), QString::fromLatin1(c.second) }));
        EXPECT_EQ(simpleSetting(), !c.simple);

        shown.clear();
        results = { 2, 0 };
        window->OpenProjectEditDialog(false);
        EXPECT_EQ(shown, (QStringList { QString::fromLatin1(c.second), QString::fromLatin1(c.first) }));
        EXPECT_EQ(simpleSetting(), c.simple);
    }
}

TEST_F(MainWindowProjectSetupTest, TheCommandsOpenTheEditDialogs)
{
    simpleSetting() = true;
    QAction* command = window->findChild<QAction*>(QStringLiteral("actionProject_Edit"));
    ASSERT_NE(command, nullptr);
    command->trigger();
    window->on_btnPageSetup_clicked();
    window->on_action_New_triggered();
    EXPECT_EQ(shown,
        (QStringList { QStringLiteral("StackedProjectSetup"), QStringLiteral("ProjectSetup (page)"),
            QStringLiteral("StackedProjectSetup") }));
}

TEST_F(MainWindowProjectSetupTest, CancellingTheFirstSetupEndsTheProgram)
{
    const struct
    {
        float stock;
        int result;
        int exitCode; // 5: the program went on
    } cases[] = { { 100.0f, 0, 5 }, { 0.0f, 1, 5 }, { 0.0f, 0, -1 } }; // the program's end comes last
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stock " << c.stock << " result " << c.result);
        theApp.workArea.stockSize = { c.stock, c.stock };
        results = { c.result };
        window->NewProjectSetup();
        QEventLoop loop;
        QTimer::singleShot(50, &loop, [&loop] { loop.exit(5); });
        EXPECT_EQ(loop.exec(), c.exitCode);
    }
    theApp.workArea.stockSize = {};
}

TEST_F(MainWindowProjectSetupTest, AnAcceptedFirstSetupStartsTheUpdateCheck)
{
    QList<int> delays;
    window->scheduleTask = [&delays](int delayMs, std::function<void()>) { delays << delayMs; };
    theApp.workArea.stockSize = { 100.0f, 100.0f };
    const struct
    {
        int result;
        bool checks;
    } cases[] = { { 1, true }, { 0, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        delays.clear();
        results = { c.result };
        window->NewProjectSetup();
        // The web files and the update check are scheduled, in that order.
        if (c.checks)
            EXPECT_EQ(delays.mid(0, 2), (QList<int> { 1500, 2000 }));
        else
            EXPECT_TRUE(delays.isEmpty());
    }
    theApp.workArea.stockSize = {};
}

} // namespace
