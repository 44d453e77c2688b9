// The job shortcuts on a panel of their own: each presses what the job
// panel's button presses, and only while that button could be clicked.

#include "mainwindow/machine/JobCommands.h"

#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "core/AppContext.h"

#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

class JobCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : { "pbStart", "pbSendFile", "pbFrame", "pbOFrame", "pbSaveToUFile" }) {
            auto* button = new QPushButton(&panel);
            button->setObjectName(QLatin1String(name));
        }
        panel.show();
        commands.SetPanel(&panel);
        commands.runJobCommand = [this](JobCommand command) { ran.push_back(command); };
    }
    void TearDown() override { theApp.protocol = nullptr; }

    QPushButton* Button(const char* name) { return panel.findChild<QPushButton*>(QLatin1String(name)); }

    QWidget panel;
    JobCommands commands;
    std::vector<JobCommand> ran;
};

TEST_F(JobCommandsTest, AShortcutRunsOnlyWhileItsButtonIsShownAndStartEvenWhenDisabled)
{
    struct Row
    {
        void (JobCommands::*command)();
        const char* button;
        bool shown;
        bool enabled;
        bool runs;
        JobCommand expected;
    };
    const Row rows[] = {
        { &JobCommands::Start, "pbStart", false, true, false, JobCommand::Start },
        { &JobCommands::Start, "pbStart", true, false, true, JobCommand::Start },
        { &JobCommands::Frame, "pbFrame", true, false, false, JobCommand::Frame },
        { &JobCommands::Frame, "pbFrame", false, true, false, JobCommand::Frame },
        { &JobCommands::Frame, "pbFrame", true, true, true, JobCommand::Frame },
        { &JobCommands::Send, "pbSendFile", true, false, false, JobCommand::Send },
        { &JobCommands::Send, "pbSendFile", true, true, true, JobCommand::Send },
        { &JobCommands::RubberBandFrame, "pbOFrame", true, true, true, JobCommand::RubberBandFrame },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.button) + (row.shown ? " shown" : " hidden")
            + (row.enabled ? " enabled" : " disabled"));
        Button(row.button)->setVisible(row.shown);
        Button(row.button)->setEnabled(row.enabled);
        ran.clear();
        (commands.*row.command)();
        EXPECT_EQ(ran, row.runs ? std::vector<JobCommand> { row.expected } : std::vector<JobCommand> {});
    }
}

TEST_F(JobCommandsTest, WithoutAPanelOrAHookNothingRuns)
{
    commands.SetPanel(nullptr);
    commands.Start();
    commands.Frame();
    EXPECT_TRUE(ran.empty());

    commands.SetPanel(&panel);
    commands.runJobCommand = nullptr;
    commands.Start();
    commands.Pause();
    commands.Stop();
    EXPECT_FALSE(commands.StopFromPanel()) << "no Stop to press";
    commands.Home();
}

TEST_F(JobCommandsTest, HomingNeedsAProtocol)
{
    commands.Home();
    EXPECT_TRUE(ran.empty());
    Protocol_GCode_Custom protocol(0);
    theApp.protocol = &protocol;
    commands.Home();
    EXPECT_EQ(ran, std::vector<JobCommand> { JobCommand::Home });
}

TEST_F(JobCommandsTest, PauseAndStopActAtOnceAndSavingClicksThePanelsButton)
{
    int pauses = 0, stops = 0, saves = 0;
    commands.pauseJob = [&pauses] { ++pauses; };
    commands.stopJob = [&stops] { ++stops; };
    commands.Pause();
    commands.Stop();
    EXPECT_TRUE(commands.StopFromPanel());
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(stops, 2);

    QObject::connect(Button("pbSaveToUFile"), &QPushButton::clicked, [&saves] { ++saves; });
    Button("pbSaveToUFile")->setEnabled(false);
    commands.SaveCutFile();
    EXPECT_EQ(saves, 0);
    Button("pbSaveToUFile")->setEnabled(true);
    commands.SaveCutFile();
    EXPECT_EQ(saves, 1);
}

} // namespace
