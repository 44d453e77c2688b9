// The optimize dialog, which applies every change as the newest undo step,
// and the refit tool's settings panel with its throttled announcements.
#include "ui/assistants/OptimizeShapesDialog.h"
#include "ui/assistants/RefitShapesDialog.h"
#include "ui/assistants/RefitShapesWidget.h"

#include "AssistantTestSupport.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>

namespace {

// Works the optimize dialog and the refit panel through their own sliders and buttons, and checks
// label texts, options and undo history. The optimize dialog changes the project as soon as it is
// constructed: each later change replaces its single undo step, OK leaves that step in place and
// Cancel takes it back. The refit side hands out settings instead, as a signal from the panel
// while a slider moves and as a callback from the window when Apply is pressed. Refit panels share
// remembered settings between instances, so their fixture resets these around each test.
class OptimizeDialog : public AssistantFixture
{
protected:
    void TearDown() override
    {
        dialog.reset();
        theApp.designUnits.SetType(0);
        AssistantFixture::TearDown();
    }
    // A closed polyline with many points along straight sides: the line fit
    // at 0 keeps the corners only.
    PathShape* DenseSquare(float x, float side, int perSide)
    {
        auto* p = new PathShape;
        const Point2 corners[]
            = { Point2(x, 0), Point2(x + side, 0), Point2(x + side, side), Point2(x, side) };
        for (int c = 0; c < 4; ++c) {
            const Point2 a = corners[c];
            const Point2 b = corners[(c + 1) % 4];
            // Stops short of the far corner, which the next side adds as its own start, so no
            // point is doubled. With a side of 40 and 10 points a side, the points lie 4 apart,
            // from 0 to 36, and the outline has 40.
            for (int i = 0; i < perSide; ++i) {
                const float t = float(i) / float(perSide);
                p->AddVert(Point2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t));
            }
        }
        const int n = 4 * perSide;
        // The modulo closes the outline: with 40 points the last line joins 39 to 0.
        for (int i = 0; i < n; ++i)
            p->AddPrim(Prim::Line, i, (i + 1) % n);
        Add(p);
        return p;
    }
    void Open(const QList<Shape*>& shapes)
    {
        Select(shapes);
        // The dialog is not shown here. Its constructor already applies the first fit, so the undo
        // step exists when Open returns.
        dialog = std::make_unique<OptimizeShapesDialog>(host);
    }
    template<class T> T* Child(const char* name) { return dialog->findChild<T*>(QLatin1String(name)); }

    std::unique_ptr<OptimizeShapesDialog> dialog;
};

} // namespace

TEST_F(OptimizeDialog, OkUntouchedKeepsTheLineFitAtZeroAsOneStep)
{
    PathShape* square = DenseSquare(0, 40, 10);
    Shape* rect = AddRect(100, 20, 10, 10);
    Open({ square, rect });
    EXPECT_EQ(Child<QLabel>("lblLineTolerance")->text(), QStringLiteral("0.000 mm"));
    EXPECT_EQ(dialog->StartCounts().points, 40) << "only path shapes are counted";
    SavePicture(dialog.get(), "OptimizeShapesDialog.png");
    // The step is there although nothing has been touched yet, and OK must neither add a second
    // one nor lose this one.
    ASSERT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Smooth / Optimize shapes"));
    EXPECT_LT(dialog->CurrentCounts().points, 40);
    EXPECT_EQ(Child<QLabel>("lblResults")->text(),
        QStringLiteral("40 points  -=>  %1 points").arg(dialog->CurrentCounts().points));
    EXPECT_EQ(Child<QLabel>("lblResults_stats")->text(),
        QStringLiteral("40 lines / 0 curves -=>  %1 lines / 0 curves").arg(dialog->CurrentCounts().lines));
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    // Destroying the dialog after OK must not take the step back, so the undo count is read once
    // it is gone.
    dialog.reset();
    EXPECT_EQ(UndoCount(), 1);
    // The fit puts a new shape in the project in place of the old one. The undo step keeps the
    // original alive, which is why this pointer may still be used and comes back on Undo.
    EXPECT_FALSE(InProject(square));
    EXPECT_TRUE(InProject(rect)) << "other kinds stay as they are";
    UndoManager::Instance().Undo();
    EXPECT_TRUE(InProject(square));
}

TEST_F(OptimizeDialog, CancelAfterSeveralChangesTakesBackOneStep)
{
    PathShape* square = DenseSquare(0, 40, 10);
    Shape* rect = AddRect(100, 20, 10, 10);
    Open({ square, rect });
    // Opening and the four changes below would make five steps if each were simply added. One
    // remains, because the dialog undoes its last result before it applies the next and so always
    // starts from the original shapes.
    Child<QSlider>("hsLineFit")->setValue(50);
    Child<QCheckBox>("cbSmoothShapes")->click();
    Child<QSlider>("hsSmoothDist")->setValue(40);
    Child<QCheckBox>("cbArcFit")->click();
    EXPECT_EQ(UndoCount(), 1) << "each change took back the one before";
    EXPECT_EQ(Child<QLabel>("lblSmoothDistance")->text(), QStringLiteral("1.000 mm"));
    EXPECT_EQ(Child<QLabel>("lblLineTolerance")->text(), QStringLiteral("0.100 mm"));
    EXPECT_EQ(Child<QLabel>("lblArcTolerance")->text(), QStringLiteral("0.000 mm"))
        << "a row switched off is 0";
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    dialog.reset();
    EXPECT_EQ(UndoCount(), 0);
    EXPECT_TRUE(InProject(square));
    EXPECT_TRUE(InProject(rect));
    EXPECT_EQ(PageShapeCount(), 2);
    // The original object is back with its 40 points, not a copy rebuilt from the fitted outline.
    EXPECT_EQ(square->verts().size(), 40u);
    EXPECT_EQ(window.selection.shapes, (QList<Shape*> { square, rect }));
}

TEST_F(OptimizeDialog, NoPathChangesNothingAndCountsZero)
{
    Shape* rect = AddRect(100, 20, 10, 10);
    // A rectangle is not a path shape, so there is nothing to fit and no step is pushed. Cancel
    // must then cope with having no step of its own to take back.
    Open({ rect });
    EXPECT_EQ(UndoCount(), 0);
    EXPECT_EQ(Child<QLabel>("lblResults")->text(), QStringLiteral("0 points  -=>  0 points"));
    EXPECT_EQ(Child<QLabel>("lblResults_stats")->text(),
        QStringLiteral("0 lines / 0 curves -=>  0 lines / 0 curves"));
    Child<QSlider>("hsLineFit")->setValue(20);
    EXPECT_EQ(UndoCount(), 0);
    dialog->reject();
    dialog.reset();
    EXPECT_EQ(UndoCount(), 0);
    EXPECT_TRUE(InProject(rect));
}

TEST_F(OptimizeDialog, InchesShowFiveDecimals)
{
    theApp.designUnits.SetType(2);
    Open({});
    Child<QCheckBox>("cbSmoothShapes")->click();
    // Position 40 gave 1.000 mm in the test with several changes, so 200 is 5 mm, and 5 / 25.4 =
    // 0.19685 in. An empty selection is enough, since the label depends on the slider alone.
    Child<QSlider>("hsSmoothDist")->setValue(200);
    EXPECT_EQ(Child<QLabel>("lblSmoothDistance")->text(), QStringLiteral("0.19685 in"));
}

namespace {

// Needs neither host nor project, so it builds on the plain test class. Remembered settings are
// cleared before and after each test: before, so that a panel starts from the program's defaults
// whatever ran earlier, and after, so that nothing chosen here reaches a later panel.
class RefitPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RefitShapesWidget::ResetRemembered();
        QLocale::setDefault(QLocale::c());
    }
    void TearDown() override
    {
        RefitShapesWidget::ResetRemembered();
        theApp.designUnits.SetType(0);
    }
    template<class T> static T* Child(QWidget* w, const char* name)
    {
        return w->findChild<T*>(QLatin1String(name));
    }
};

} // namespace

TEST_F(RefitPanel, AFreshProgramStartsInCornerAngleMode)
{
    RefitShapesWidget panel;
    EXPECT_EQ(Child<QLabel>(&panel, "lblToleranceValue")->text(), QStringLiteral("0.050 mm"));
    EXPECT_EQ(Child<QLabel>(&panel, "lblPreSmoothValue")->text(), QStringLiteral("0.500 mm"));
    EXPECT_FALSE(Child<QLabel>(&panel, "lblPreSmoothValue")->isEnabled());
    EXPECT_FALSE(Child<QSlider>(&panel, "sldPreSmooth")->isEnabled());
    EXPECT_EQ(Child<QLabel>(&panel, "lblCornerAngleValue")->text(), QStringLiteral("60\u00b0"));
    EXPECT_TRUE(Child<QSlider>(&panel, "sldCornerAngle")->isEnabled());
    EXPECT_TRUE(Child<QRadioButton>(&panel, "rbCornerAngle")->isChecked());
    const RefitSettings o = panel.options();
    // Matches slider position 85: 0.001 * 10^(85 / 50) = 0.0501, which the label rounds to 0.050
    // mm.
    EXPECT_NEAR(o.tolerance, 0.0501f, 1e-4f);
    // The label still shows 0.500 mm, the value the slider keeps, but smoothing counts as 0 while
    // its mode is off.
    EXPECT_FLOAT_EQ(o.smoothing, 0.0f);
    EXPECT_FLOAT_EQ(o.cornerAngle, 60.0f);
}

TEST_F(RefitPanel, TheModeDecidesWhatTheOptionsCarryAndIsRemembered)
{
    {
        // The inner scope destroys this panel before the next is built, so the second can know the
        // choices just through what was remembered.
        RefitShapesWidget panel;
        Child<QRadioButton>(&panel, "rbPreSmooth")->click();
        Child<QSlider>(&panel, "sldPreSmooth")->setValue(40);
        // This slider is disabled in the present mode, yet setValue still moves it. The options go
        // on reporting 60, and the 100 comes out once the corner angle mode is chosen again.
        Child<QSlider>(&panel, "sldCornerAngle")->setValue(100);
        EXPECT_TRUE(Child<QSlider>(&panel, "sldPreSmooth")->isEnabled());
        EXPECT_FALSE(Child<QSlider>(&panel, "sldCornerAngle")->isEnabled());
        EXPECT_FLOAT_EQ(panel.options().smoothing, 1.0f);
        EXPECT_FLOAT_EQ(panel.options().cornerAngle, 60.0f);
    }
    RefitShapesWidget next;
    EXPECT_TRUE(Child<QRadioButton>(&next, "rbPreSmooth")->isChecked())
        << "the next panel starts where this ended";
    EXPECT_EQ(Child<QSlider>(&next, "sldPreSmooth")->value(), 40);
    Child<QRadioButton>(&next, "rbCornerAngle")->click();
    EXPECT_FLOAT_EQ(next.options().smoothing, 0.0f);
    EXPECT_FLOAT_EQ(next.options().cornerAngle, 100.0f);
}

TEST_F(RefitPanel, ToleranceSliderIsLogarithmic)
{
    RefitShapesWidget panel;
    // The tolerance is 0.001 * 10^(position / 50) mm, so 50 positions make a factor of ten: 0
    // gives 0.001, and 185 gives 0.001 * 10^3.7 = 5.012.
    auto* slider = Child<QSlider>(&panel, "sldTolerance");
    slider->setValue(0);
    EXPECT_FLOAT_EQ(panel.options().tolerance, 0.001f);
    EXPECT_EQ(Child<QLabel>(&panel, "lblToleranceValue")->text(), QStringLiteral("0.001 mm"));
    slider->setValue(185);
    EXPECT_NEAR(panel.options().tolerance, 5.012f, 1e-3f);
    // The unit changes while the panel is open, and the label is read after the next slider move.
    // Position 85 is 0.0501 mm, and 0.0501 / 25.4 = 0.00197, shown as 0.0020 in.
    theApp.designUnits.SetType(2);
    slider->setValue(85);
    EXPECT_EQ(Child<QLabel>(&panel, "lblToleranceValue")->text(), QStringLiteral("0.0020 in"));
}

TEST_F(RefitPanel, AFastDragAnnouncesAtOnceThenAtMostEvery50Ms)
{
    RefitShapesWidget panel;
    QList<qint64> at;
    QList<int> values;
    QElapsedTimer clock;
    clock.start();
    auto* slider = Child<QSlider>(&panel, "sldTolerance");
    QObject::connect(&panel, &RefitShapesWidget::optionsChanged, [&] {
        at << clock.elapsed();
        values << slider->value();
    });
    // The drag's pace: a few milliseconds a step, as a quick hand moves.
    for (int v = 0; v < 60; ++v) {
        // The panel starts with a tolerance near 0.05, not at position 0, so the very first
        // setValue is a real change and is announced.
        slider->setValue(v);
        if (v == 0) {
            EXPECT_EQ(at.size(), 1) << "the first change is announced at once";
        }
        // Runs the event loop between the steps, so the throttle's timer can fire during the drag
        // as it would under a real hand.
        QTest::qWait(3);
    }
    // Sets the limit on announcements below: the immediate one, the closing one, and one per
    // period between. A drag of 180 ms allows 2 + 180 / 45 = 6. Dividing by 45 and not 50 leaves
    // room for timers that fire slightly early.
    const qint64 lastChange = clock.elapsed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return values.last() == 59; }, 10000))
        << "one announcement comes after the last change";
    ASSERT_GE(at.size(), 2);
    // However long a busy machine made the drag, one at most per 50 ms.
    EXPECT_LE(at.size(), 2 + lastChange / 45);
    for (qsizetype i = 1; i < at.size(); ++i)
        EXPECT_GE(at[i] - at[i - 1], 45) << i;
    EXPECT_FLOAT_EQ(panel.options().tolerance, std::pow(10.0f, 59.0f / 50.0f) * 0.001f);
    // The wait that follows covers more than two periods of 50 ms, so a timer left running would
    // raise the count.
    const qsizetype settled = at.size();
    // Checks that nothing more comes in a few of the throttle's periods.
    QTest::qWait(120);
    EXPECT_EQ(at.size(), settled) << "nothing more once the drag has ended";
}

TEST_F(RefitPanel, TheWindowAppliesOnlyOnApply)
{
    RefitShapesDialog dialog;
    int applies = 0;
    int rejections = 0;
    // The callbacks are set through the RefitShapesPanel base, the same interface that later
    // receives the counts.
    RefitShapesPanel& panel = dialog;
    panel.applyRequested = [&] { ++applies; };
    panel.rejected = [&] { ++rejections; };
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Optimize Shapes"));
    EXPECT_FALSE(dialog.isModal());
    dialog.show();
    auto* box = dialog.findChild<QDialogButtonBox*>();
    box->button(QDialogButtonBox::Apply)->click();
    EXPECT_EQ(applies, 1);
    box->button(QDialogButtonBox::Close)->click();
    EXPECT_EQ(applies, 1);
    EXPECT_EQ(rejections, 1);
    // Close has hidden the window, so it is shown again before Escape is sent. Both ways out count
    // as a rejection and leave the number of applies at 1.
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(applies, 1);
    EXPECT_EQ(rejections, 2);

    // Each triple is points, lines, curves; the first is the state before the fit and the second
    // the state after.
    panel.ShowCounts({ 10, 8, 2 }, { 4, 3, 1 });
    EXPECT_EQ(dialog.Panel()->findChild<QLabel*>(QStringLiteral("lblResults"))->text(),
        QStringLiteral("10 points, 8 lines, 2 curves  \u2192  4 points, 3 lines, 1 curves"));
    SavePicture(&dialog, "RefitShapesDialog.png");
}
