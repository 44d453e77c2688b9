// The close-paths dialog, one trial applied at a time and none left by a
// rejection, and the corner chooser.
#include "ui/assistants/CloseShapesWidget.h"
#include "ui/assistants/CornerWidget.h"

#include "AssistantTestSupport.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace {

class ClosePaths : public AssistantFixture
{
protected:
    void TearDown() override
    {
        dialog.reset();
        theApp.designUnits.SetType(0);
        AssistantFixture::TearDown();
    }
    // A square outline whose end stops short of its start by the gap.
    PathShape* OpenSquare(float x, float gap)
    {
        return AddPolyline(
            { Point2(x, 0), Point2(x + 10, 0), Point2(x + 10, 10), Point2(x, 10), Point2(x, gap) });
    }
    void Open(const QList<Shape*>& shapes)
    {
        Select(shapes);
        dialog = std::make_unique<CloseShapesWidget>(host);
        dialog->show();
    }
    QSlider* Slider() { return dialog->findChild<QSlider*>(QStringLiteral("hsTolerance")); }
    QString Label(const char* name) { return dialog->findChild<QLabel*>(QLatin1String(name))->text(); }

    std::unique_ptr<CloseShapesWidget> dialog;
};

} // namespace

TEST_F(ClosePaths, TheSliderSetsTheGapThatCloses)
{
    PathShape* small = OpenSquare(0, 0.2f);
    PathShape* wide = OpenSquare(20, 0.3f);
    PathShape* touching = OpenSquare(40, 0.0f);
    Shape* rect = AddRect(80, 5, 10, 10);
    Open({ small, wide, touching, rect });
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Close Paths"));
    EXPECT_EQ(Label("lblTolerance"), QStringLiteral("0.000 mm"));
    EXPECT_EQ(dialog->Found(), 3) << "only open paths are candidates";
    EXPECT_EQ(dialog->Closed(), 1) << "slider 0 closes a gap of length 0 only";
    EXPECT_EQ(Label("lblResults"), QStringLiteral("Found 3 open shapes, closed 1 shapes, 2 remain"));
    SavePicture(dialog.get(), "CloseShapesWidget.png");

    struct Row
    {
        int slider;
        const char* label;
        int closed;
    } rows[]
        = { { 8, "0.160 mm", 1 }, { 10, "0.250 mm", 2 }, { 20, "1.000 mm", 3 }, { 200, "100.000 mm", 3 } };
    for (const Row& r : rows) {
        Slider()->setValue(r.slider);
        EXPECT_EQ(Label("lblTolerance"), QLatin1String(r.label));
        EXPECT_EQ(dialog->Closed(), r.closed) << r.slider;
        EXPECT_EQ(UndoCount(), 1) << "one trial at a time";
        EXPECT_EQ(UndoText(), QStringLiteral("Close Shapes"));
    }
    dialog->findChild<QRadioButton*>(QStringLiteral("rbJoinWithLine"))->click();
    EXPECT_EQ(UndoCount(), 1);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    dialog.reset();
    EXPECT_EQ(UndoCount(), 1) << "OK keeps the last trial";
    EXPECT_FALSE(InProject(small));
    UndoManager::Instance().Undo();
    EXPECT_TRUE(InProject(small));
    EXPECT_TRUE(InProject(wide));
    EXPECT_TRUE(InProject(touching));
}

TEST_F(ClosePaths, BackAndForthLeavesOneStepOrNone)
{
    PathShape* wide = OpenSquare(20, 0.3f);
    Open({ wide });
    EXPECT_EQ(UndoCount(), 0);
    Slider()->setValue(20);
    Slider()->setValue(2);
    EXPECT_EQ(UndoCount(), 0) << "nothing closes at 0.01 mm";
    Slider()->setValue(20);
    Slider()->setValue(30);
    EXPECT_EQ(UndoCount(), 1);
}

TEST_F(ClosePaths, EveryRejectionTakesTheTrialBack)
{
    enum How
    {
        Cancel,
        Escape,
        CloseButton
    };
    for (const How how : { Cancel, Escape, CloseButton }) {
        PathShape* small = OpenSquare(0, 0.2f);
        Open({ small });
        Slider()->setValue(10);
        ASSERT_EQ(UndoCount(), 1);
        switch (how) {
        case Cancel:
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
            break;
        case Escape:
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
            break;
        case CloseButton:
            dialog->close();
            break;
        }
        EXPECT_EQ(dialog->result(), QDialog::Rejected) << how;
        EXPECT_EQ(UndoCount(), 0) << how;
        EXPECT_TRUE(InProject(small)) << how;
        EXPECT_FALSE(small->IsClosed()) << how;
        dialog.reset();
        Discard({ small });
    }
}

TEST_F(ClosePaths, NoOpenPathReportsZeros)
{
    Shape* rect = AddRect(80, 5, 10, 10);
    PathShape* closed = AddPolyline({ Point2(0, 0), Point2(10, 0), Point2(10, 10) }, true);
    Open({ rect, closed });
    EXPECT_EQ(Label("lblResults"), QStringLiteral("Found 0 open shapes, closed 0 shapes, 0 remain"));
    Slider()->setValue(50);
    EXPECT_EQ(UndoCount(), 0);
}

TEST_F(ClosePaths, InchesShowFiveDecimals)
{
    theApp.designUnits.SetType(2);
    Open({});
    Slider()->setValue(10);
    EXPECT_EQ(Label("lblTolerance"), QStringLiteral("%1 in").arg(0.25 / 25.4, 0, 'f', 5));
}

TEST(CornerChooser, StartsLowerLeftAndFollowsTheButtons)
{
    CornerWidget corner;
    EXPECT_EQ(corner.cornerColumn, 0);
    EXPECT_EQ(corner.cornerRow, 2);
    EXPECT_TRUE(corner.findChild<QRadioButton*>(QStringLiteral("rb_BL"))->isChecked());
    SavePicture(&corner, "CornerWidget.png");
    struct Row
    {
        const char* button;
        int column, row;
    } rows[] = { { "rb_UR", 2, 0 }, { "rb_UL", 0, 0 }, { "rb_BR", 2, 2 }, { "rb_BL", 0, 2 } };
    for (const Row& r : rows) {
        corner.findChild<QRadioButton*>(QLatin1String(r.button))->click();
        EXPECT_EQ(corner.cornerColumn, r.column) << r.button;
        EXPECT_EQ(corner.cornerRow, r.row) << r.button;
    }
}
