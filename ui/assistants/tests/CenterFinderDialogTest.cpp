// The centre finder: the three readings with their checks, the centre, the
// jog to it and the guide circle.
#include "ui/assistants/tests/AssistantTestSupport.h"
#include "ui/assistants/tests/MachineAssistantTestSupport.h"

#include "shapes/parametric/EllipseShape.h"
#include "ui/assistants/CenterFinderDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>

namespace {

// Clicks through the dialog against a fake machine. Each Set button takes one position from the
// protocol; a good reading moves to the next page, so the page number tells how many points are
// held, and page 3 means a centre was found.
class CenterFinder : public AssistantFixture
{
protected:
    void SetUp() override
    {
        AssistantFixture::SetUp();
        dialog = std::make_unique<CenterFinderDialog>();
        dialog->pLaserComm = &scene.protocol;
    }
    void TearDown() override
    {
        // The dialog holds a pointer to the scene's protocol, so it goes first.
        dialog.reset();
        AssistantFixture::TearDown();
    }
    void Click(const char* name) { dialog->findChild<QPushButton*>(QLatin1String(name))->click(); }
    // Reads the three points in turn.
    void ReadAll(QPointF a, QPointF b, QPointF c)
    {
        // One entry answers one position query, in order; std::nullopt stands for a query that
        // fails.
        scene.protocol.positions = { a, b, c };
        Click("pbSetFirst");
        Click("pbSetSecond");
        Click("pbSetThird");
    }

    MachineScene scene;
    MessageRecorder messages;
    std::unique_ptr<CenterFinderDialog> dialog;
};

TEST_F(CenterFinder, FindsTheCentreOfThreePointsOnACircle)
{
    EXPECT_EQ(dialog->windowTitle(), "Center Finder");
    EXPECT_EQ(dialog->CurrentPage(), 0);
    // The points lie 20 above, left of and below (150, 100), so that is the centre and the radius
    // is 20.
    ReadAll({ 150, 120 }, { 130, 100 }, { 150, 80 });
    EXPECT_EQ(dialog->CurrentPage(), 3);
    EXPECT_NEAR(dialog->Center().x, 150.0f, 1e-3f);
    EXPECT_NEAR(dialog->Center().y, 100.0f, 1e-3f);
    EXPECT_TRUE(messages.titles.isEmpty()) << messages.titles.join(", ").toStdString();

    // The process offset is taken off every reading.
    scene.device.EnableProcessOffset = true;
    scene.device.ProcessOffsetX = 10;
    scene.device.ProcessOffsetY = 5;
    Click("pbReset");
    ReadAll({ 150, 120 }, { 130, 100 }, { 150, 80 });
    // 150 - 10 = 140 and 100 - 5 = 95.
    EXPECT_NEAR(dialog->Center().x, 140.0f, 1e-3f);
    EXPECT_NEAR(dialog->Center().y, 95.0f, 1e-3f);
}

TEST_F(CenterFinder, PointsCloserThanFourMillimetresAreRefused)
{
    struct Case
    {
        float apart;
        bool refused;
    };
    // The limit itself is allowed. At 3.99 the second reading is refused and the dialog stays on
    // page 1 to take it again; at 4.0 it moves on to page 2.
    for (const Case& c : { Case { 3.99f, true }, Case { 4.0f, false } }) {
        Click("pbReset");
        messages.titles.clear();
        scene.protocol.positions = { QPointF(50, 50), QPointF(50 + c.apart, 50) };
        Click("pbSetFirst");
        Click("pbSetSecond");
        EXPECT_EQ(messages.titles, c.refused ? QStringList { "Unable to Calculate" } : QStringList())
            << c.apart;
        EXPECT_EQ(dialog->CurrentPage(), c.refused ? 1 : 2) << c.apart;
    }
}

TEST_F(CenterFinder, AThirdPointOnTheFirstCannotMakeACentre)
{
    // The second point is 20 mm away, so the distance check passes. With the third on the first,
    // just two distinct points are left, and they do not fix a circle.
    ReadAll({ 50, 50 }, { 70, 50 }, { 50, 50 });
    EXPECT_EQ(messages.titles, QStringList { "Center Finder Failed" });
}

TEST_F(CenterFinder, AFailedQueryAfterAResetIsACommunicationFailure)
{
    // One millimetre apart, so the second reading is refused here and (51, 50) may be left in the
    // dialog.
    scene.protocol.positions = { QPointF(50, 50), QPointF(51, 50) };
    Click("pbSetFirst");
    Click("pbSetSecond");
    Click("pbReset");
    EXPECT_EQ(dialog->CurrentPage(), 0);
    messages.titles.clear();
    scene.protocol.positions = { QPointF(50, 50), std::nullopt };
    Click("pbSetFirst");
    Click("pbSetSecond");
    // If the old (51, 50) were used again, it would lie 1 mm from the new first point and give the
    // distance message instead. The failed query has to be noticed before distances are checked.
    EXPECT_EQ(messages.titles, QStringList { "Communication failed" });
    EXPECT_EQ(dialog->CurrentPage(), 1);
}

TEST_F(CenterFinder, NoCentreFromPointsThatWereNeverRead)
{
    // Only the third reading succeeds: nothing may be computed from the
    // points' start values.
    scene.protocol.positions = { std::nullopt, std::nullopt, QPointF(80, 80) };
    Click("pbSetFirst");
    Click("pbSetSecond");
    messages.titles.clear();
    Click("pbSetThird");
    EXPECT_FALSE(messages.titles.contains("Center Finder Failed"));
    EXPECT_EQ(dialog->Center().x, 0.0f);
    EXPECT_EQ(dialog->Center().y, 0.0f);
    EXPECT_NE(dialog->CurrentPage(), 3);
    // Without a centre the jog sends nothing, so the zero coordinates are never taken for a place
    // to go.
    Click("pbJogToCenter");
    EXPECT_TRUE(scene.protocol.jogs.isEmpty());
}

TEST_F(CenterFinder, JogsOnlyToACentreInsideTheBed)
{
    struct Case
    {
        float centreX;
        bool jogs;
    };
    // 0 is refused as well as 300, so a centre on the zero edge does not count as inside.
    for (const Case& c : { Case { 150, true }, Case { 0, false }, Case { 300, false } }) {
        Click("pbReset");
        messages.titles.clear();
        scene.protocol.jogs.clear();
        // For a centre at 0 the second point is at x -20, yet reading it raises no message: the
        // bed is checked at the jog, not at the readings.
        ReadAll(QPointF(c.centreX, 120), QPointF(c.centreX - 20, 100), QPointF(c.centreX, 80));
        Click("pbJogToCenter");
        if (c.jogs) {
            ASSERT_EQ(scene.protocol.jogs.size(), 1);
            EXPECT_NEAR(scene.protocol.jogs.first().x(), c.centreX, 1e-3);
            EXPECT_EQ(dialog->CurrentPage(), 3);
        } else {
            EXPECT_TRUE(scene.protocol.jogs.isEmpty()) << c.centreX;
            EXPECT_EQ(messages.titles, QStringList { "Definition Error" }) << c.centreX;
            // A refused centre sends the dialog back to the start for new readings, while a good
            // jog stays on the result page.
            EXPECT_EQ(dialog->CurrentPage(), 0) << c.centreX;
        }
    }
}

TEST_F(CenterFinder, OkAddsOneGuideCircleInOneStep)
{
    ReadAll({ 150, 120 }, { 130, 100 }, { 150, 80 });
    dialog->findChild<QCheckBox*>("checkBox")->setChecked(true);
    dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    ASSERT_TRUE(UndoManager::Instance().CanUndo());
    QList<EllipseShape*> ellipses;
    for (MinNode* n = project.CurrentPage()->shapes.head; n; n = n->next)
        if (auto* e = dynamic_cast<EllipseShape*>(static_cast<Shape*>(n))) ellipses << e;
    ASSERT_EQ(ellipses.size(), 1);
    const Rect2 bounds = ellipses.first()->GetBounds();
    // The circle goes through the three points: radius 20 gives a width of 40.
    EXPECT_NEAR(bounds.width, 40.0f, 1e-2f);
    EXPECT_NEAR(bounds.x + bounds.width / 2, 150.0f, 1e-2f);
    UndoManager::Instance().Undo();
    // One undo empties the page and leaves nothing more to undo, so the circle came in as a single
    // step.
    EXPECT_EQ(project.CurrentPage()->shapes.head, nullptr);
    EXPECT_FALSE(UndoManager::Instance().CanUndo());
}

} // namespace
