// The control layout's G-code list on its own: a list in a stand-in for the
// control layout, searched, jumped in and followed by the simulation marker.

#include "mainwindow/machine/GCodeListPanel.h"

#include "testsupport/RecordingMessageBoxResponder.h"

#include <QAction>
#include <QListView>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class GCodeListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMessageBoxResponder(&answers);
        QStringList rows;
        for (int i = 0; i < 10; ++i)
            rows << QStringLiteral("; line %1").arg(i);
        rows[3] = QStringLiteral("G00 X10");
        rows[7] = QStringLiteral("G01 Y20");
        model.setStringList(rows);
        auto* layout = new QVBoxLayout(&controlView);
        list = new QListView;
        layout->addWidget(list);
        list->setModel(&model);
        panel = std::make_unique<GCodeListPanel>(*list, controlView, &controlView);
        panel->AddFindActions();
        panel->askFindPattern = [this](QString& pattern) {
            ++prompts;
            if (reply.isNull()) return false;
            pattern = reply;
            return true;
        };
        QObject::connect(list->selectionModel(), &QItemSelectionModel::currentChanged, panel.get(),
            [this](const QModelIndex& current) { panel->FollowLine(current); });
    }
    void TearDown() override
    {
        list->setModel(nullptr);
        panel.reset();
        SetMessageBoxResponder(nullptr);
    }
    int currentRow() const { return list->currentIndex().row(); }
    QAction* action(const char* name) const { return list->findChild<QAction*>(QLatin1String(name)); }
    void Show()
    {
        controlView.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&controlView));
    }

    RecordingMessageBoxResponder answers;
    QWidget controlView;
    QStringListModel model;
    QListView* list = nullptr;
    std::unique_ptr<GCodeListPanel> panel;
    QString reply;
    int prompts = 0;
};

} // namespace

TEST_F(GCodeListTest, FindSearchesForwardsAndBackwardsWithWrapAround)
{
    // Nothing to repeat yet: no prompt, no search.
    panel->FindNext();
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(currentRow(), -1);

    reply = QStringLiteral("g0[01]");
    panel->PromptFind();
    EXPECT_EQ(currentRow(), 3);
    EXPECT_EQ(panel->FindPattern(), "g0[01]");
    panel->FindPrevious();
    EXPECT_EQ(currentRow(), 7);
    panel->FindNext();
    EXPECT_EQ(currentRow(), 3);
    EXPECT_TRUE(answers.requests.isEmpty());

    // A cancelled prompt keeps the pattern.
    reply = QString();
    panel->PromptFind();
    EXPECT_EQ(panel->FindPattern(), "g0[01]");
}

TEST_F(GCodeListTest, TheFindKeysOfTheListRunTheSearch)
{
    reply = QStringLiteral("g0[01]");
    Show();
    list->setFocus();
    list->setCurrentIndex(model.index(5, 0));
    QTest::keySequence(list, QKeySequence(QKeySequence::Find));
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(currentRow(), 7);
    QTest::keySequence(list, QKeySequence(QKeySequence::FindNext));
    EXPECT_EQ(currentRow(), 3);
    QTest::keySequence(list, QKeySequence(QKeySequence::FindPrevious));
    EXPECT_EQ(currentRow(), 7);
    EXPECT_EQ(prompts, 1);
    ASSERT_TRUE(action("findAction") && action("findNextAction") && action("findPreviousAction"));
    EXPECT_TRUE(action("findAction")->text().startsWith("Find...\t"));
    EXPECT_TRUE(action("findNextAction")->text().startsWith("Find Next\t"));
    EXPECT_TRUE(action("findPreviousAction")->text().startsWith("Find Previous\t"));

    // The keys go with the panel; the list stays.
    panel.reset();
    QTest::keySequence(list, QKeySequence(QKeySequence::FindNext));
    EXPECT_EQ(currentRow(), 7);
}

// The window's key filter hands the list's find keys over by number: 0
// find, 1 next, 2 previous.
TEST_F(GCodeListTest, TheKeyFiltersFindKeysRunTheirSearch)
{
    reply = QStringLiteral("g0[01]");
    panel->findInGCode(0);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(currentRow(), 3);
    panel->findInGCode(1);
    EXPECT_EQ(currentRow(), 7);
    panel->findInGCode(2);
    EXPECT_EQ(currentRow(), 3);
    EXPECT_EQ(prompts, 1);
}

TEST_F(GCodeListTest, BadOrMissingPatternsChangeNothingOrSaySo)
{
    reply = QStringLiteral("G0[1");
    panel->PromptFind();
    EXPECT_EQ(currentRow(), -1);
    EXPECT_TRUE(answers.requests.isEmpty());

    reply = QStringLiteral("M30");
    panel->PromptFind();
    EXPECT_EQ(currentRow(), -1);
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].title, "Find in G-code");
    EXPECT_EQ(answers.requests[0].text, "Pattern not found in the G-code: M30");
}

TEST_F(GCodeListTest, TheCurrentLineMovesTheSimulationMarkerExceptTheFirst)
{
    QList<int> moved;
    panel->simulationLineCount = [] { return 8; };
    panel->moveSimulationMarker = [&moved](int line) { moved << line; };
    Show();
    for (int row : { 0, 5, 9, 2 })
        list->setCurrentIndex(model.index(row, 0));
    // Row 0 is the preamble and row 9 has no simulated position.
    EXPECT_EQ(moved, (QList<int> { 5, 2 }));
}

TEST_F(GCodeListTest, TheJumpGoesToTheOperationsFirstLine)
{
    model.setStringList({ "a", "b", "c", "d" });
    panel->operationStartLines = { { "profile", 2 }, { "broken", 9 } };
    panel->JumpToOperationLine("profile");
    EXPECT_EQ(currentRow(), -1); // only in the control layout
    Show();
    panel->JumpToOperationLine("profile");
    EXPECT_EQ(currentRow(), 2);
    panel->JumpToOperationLine("broken");
    panel->JumpToOperationLine("unknown");
    EXPECT_EQ(currentRow(), 2);
}
