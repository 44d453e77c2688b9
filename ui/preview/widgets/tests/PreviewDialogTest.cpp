/*
 * Runs the preview dialog without a user: slots are called directly, menus and modifier keys are
 * replaced through the dialog's function hooks, and message boxes go to a recording responder. A
 * test usually fills the job or opens a project, then constructs the dialog, since the constructor
 * already reads texture, quality and remembered view. SetJob then hands the job to the views. The
 * application object, the preferences and the remembered view are shared by the whole process, so
 * the fixture resets or restores what it changes.
 */
#include "PreviewTestJob.h"

#include "ui_PreviewDialog.h"

#include "ui/preview/widgets/Map3dWidget.h"
#include "ui/preview/widgets/PreviewDialog.h"
#include "ui/preview/widgets/PreviewSupport.h"
#include "ui/preview/widgets/SimulationWidget.h"

#include "cnc/ProjectOperationsBinding.h"
#include "cnc/sim/MaterialTexture.h"
#include "core/LaserEventDelivery.h"
#include "project/Project.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QDir>
#include <QImage>
#include <QMenu>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace {

class PreviewDialogTest : public PreviewEnvironment
{
protected:
    void SetUp() override
    {
        PreviewEnvironment::SetUp();
        // The remembered view outlives a dialog, so it is cleared here and again in TearDown;
        // otherwise the view chosen in one test would open in the next.
        RememberedPreview() = PreviewMemory();
        savedUnits = theApp.controlUnits.type;
        theApp.controlUnits.SetType(1);
        // With the responder in place a message is recorded instead of waiting for a click.
        SetMessageBoxResponder(&responder);
    }
    void TearDown() override
    {
        SetMessageBoxResponder(nullptr);
        theApp.controlUnits.SetType(savedUnits);
        // The binding was built on a reference to the project and therefore goes first. The
        // application's pointer is then cleared before the project itself is deleted, so it never
        // points to a dead object.
        binding.reset();
        if (project) theApp.project = nullptr;
        project.reset();
        RememberedPreview() = PreviewMemory();
        PreviewEnvironment::TearDown();
    }

    // Has to run before the dialog is constructed. Tests that skip it get the dialog's behaviour
    // without a project, such as the default quality.
    void OpenProject()
    {
        project = std::make_unique<Project>();
        theApp.project = project.get();
        binding = std::make_unique<ProjectOperationsBinding>(*project);
        binding->cncSetup.StockWidth = 300.0f;
        binding->cncSetup.StockHeight = 200.0f;
        binding->cncSetup.MaxDepth = 20.0f;
    }

    // Two timed profile operations.
    void BuildJob()
    {
        // Both paths start and end at Z 5 with feed 0 and cut 100 mm at Z -2 in between. They lie
        // apart on the stock, and each operation takes time, so each gets its own band on the
        // slider.
        job.AddOperation(
            { ChainPath({ { 20, 50, 5, 0 }, { 20, 50, -2 }, { 120, 50, -2 }, { 120, 50, 5, 0 } }) },
            QStringLiteral("First"));
        job.AddOperation(
            { ChainPath({ { 150, 150, 5, 0 }, { 150, 150, -2 }, { 250, 150, -2 }, { 250, 150, 5, 0 } }) },
            QStringLiteral("Second"));
    }

    RecordingMessageBoxResponder responder;
    PreviewTestJob job;
    std::unique_ptr<Project> project;
    std::unique_ptr<ProjectOperationsBinding> binding;
    int savedUnits = 0;
};

} // namespace

TEST_F(PreviewDialogTest, OpensAtTheFinishedJobWithBandsAndTheInfoLine)
{
    BuildJob();
    PreviewDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Preview"));
    EXPECT_EQ(dialog.size(), QSize(1212, 711));
    EXPECT_EQ(dialog.form()->cbSimQuality->currentIndex(), 1); // no project: Normal Detail
    EXPECT_EQ(dialog.materials.size(), 47);
    // A newly set job is shown finished: the slider goes to its maximum, and the labels describe
    // the last operation.
    dialog.SetJob(&job.builder, Point2(0, 0));

    const SimulationWidget* sim = dialog.simulation();
    EXPECT_EQ(dialog.maxTicks, sim->maxTicks);
    EXPECT_EQ(dialog.form()->hsProgress->maximum(), dialog.maxTicks);
    EXPECT_EQ(dialog.form()->hsProgress->value(), dialog.maxTicks);
    EXPECT_EQ(dialog.form()->hsProgress->pageStep(), dialog.maxTicks / 100);
    ASSERT_EQ(dialog.form()->hsProgress->ranges().size(), 2);
    const auto& spans = sim->estimator.operationTimes;
    // The slider counts 200 ticks per second of machining time, so span times are multiplied by
    // 200 and cut to whole ticks.
    EXPECT_EQ(dialog.form()->hsProgress->ranges()[1],
        RangeSlider::Range(int(spans[1].startTime * 200), int(spans[1].endTime * 200)));
    EXPECT_EQ(dialog.form()->lblOpName->text(),
        QStringLiteral("Second : ") + job.operations[1]->ToolDef.DisplayName());

    // Built from the simulation's own totals, so the test checks rounding, order and wording of
    // the line and not the estimate itself.
    const QString expected = QStringLiteral("Cut: %1 mm (~%2)   Rapid: %3 mm (~%4)   Total time: %5")
                                 .arg(std::lround(sim->cutDistance))
                                 .arg(PlayTimeText(sim->cutTime))
                                 .arg(std::lround(sim->rapidDistance))
                                 .arg(PlayTimeText(sim->rapidTime), PlayTimeText(sim->totalTime));
    EXPECT_EQ(dialog.form()->lblCutStats->text(), expected);
    EXPECT_EQ(dialog.form()->lblTime->text(), PlayTimeText(float(dialog.maxTicks) / 200.0f));
}

TEST_F(PreviewDialogTest, OperationBandsLeaveOutOperationsThatTakeNoTime)
{
    Cut_Profile a, b;
    using Bands = QList<RangeSlider::Range>;
    struct Case
    {
        QList<OperationTimeSpan> spans;
        Bands bands;
    };
    // Spans that start and end at the same time are dropped; in the last case 1.5 s becomes tick
    // 300 and 4 s tick 800. If no span takes time, one band from 0 to 1 stands in for them, while
    // an empty list stays empty.
    const Case cases[] = {
        { {}, {} },
        { { { &a, 2.0f, 2.0f }, { &b, 2.0f, 2.0f } }, { { 0, 1 } } },
        { { { &a, 0.0f, 1.5f }, { &b, 1.5f, 1.5f }, { &a, 1.5f, 4.0f } }, { { 0, 300 }, { 300, 800 } } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviewDialog::BandsFor(c.spans), c.bands) << c.spans.size();
}

TEST_F(PreviewDialogTest, PlayAtTheEndStartsFromZeroAndReachingTheEndStops)
{
    BuildJob();
    PreviewDialog dialog;
    dialog.SetJob(&job.builder, Point2(0, 0));
    QPushButton* play = dialog.form()->pbPlay;
    // The slider stands at its end after SetJob, so this click has to rewind before it plays.
    play->click();
    EXPECT_TRUE(play->isChecked());
    EXPECT_TRUE(dialog.playing);
    EXPECT_EQ(dialog.form()->hsProgress->value(), 0);
    EXPECT_EQ(play->text(), QStringLiteral("Pause"));

    // Half a second at speed 1 moves the slider 100 ticks.
    dialog.lastTickMs = dialog.playClock.elapsed() - 500;
    dialog.PlaybackTick();
    EXPECT_NEAR(dialog.form()->hsProgress->value(), 100, 3);

    // 1000 seconds would be 200,000 ticks, more than the job has, so the value must be clamped to
    // the end and the playback stopped.
    dialog.lastTickMs = dialog.playClock.elapsed() - 1000000;
    dialog.PlaybackTick();
    EXPECT_EQ(dialog.form()->hsProgress->value(), dialog.maxTicks);
    EXPECT_FALSE(play->isChecked());
    EXPECT_FALSE(dialog.playing);
    EXPECT_EQ(play->text(), QStringLiteral("Play"));
    EXPECT_TRUE(responder.requests.isEmpty());
}

TEST_F(PreviewDialogTest, PlaybackSpeedLabelsAndSliderStep)
{
    struct Case
    {
        int value;
        const char* label;
        float factor;
        int step; // -1: unchanged
    };
    const Case cases[] = { { -3, "/ 10", 0.1f, -1 }, { -2, "/ 5", 0.2f, -1 }, { -1, "/ 2", 0.5f, -1 },
        { 0, "x 1", 1.0f, 1 }, { 2, "x 5", 5.0f, 5 }, { 5, "x 40", 40.0f, 40 } };
    PreviewDialog dialog;
    for (const Case& c : cases) {
        // A step of 7 occurs in none of the cases, so a factor below 1 that leaves the step alone
        // can be told from one that sets it. From factor 1 upwards the step equals the factor.
        dialog.form()->hsProgress->setSingleStep(7);
        dialog.on_hsPlaySpeed_valueChanged(c.value);
        EXPECT_EQ(dialog.form()->lblPlaySpeed->text(), QLatin1String(c.label));
        EXPECT_FLOAT_EQ(dialog.speedFactor, c.factor);
        EXPECT_EQ(dialog.form()->hsProgress->singleStep(), c.step < 0 ? 7 : c.step) << c.value;
    }
}

// The two playback controls carry no text of their own: their hints are
// all a user has to go on.
TEST_F(PreviewDialogTest, PlaybackControlsExplainThemselves)
{
    PreviewDialog dialog;
    EXPECT_EQ(dialog.form()->hsProgress->toolTip(),
        QStringLiteral("Move this control to display the cut over time"));
    EXPECT_EQ(dialog.form()->pbPlay->toolTip(), QStringLiteral("Run the simulation"));
}

TEST_F(PreviewDialogTest, PathsInSimulationLimitTheMapsPathDisplay)
{
    BuildJob();
    PreviewDialog dialog;
    dialog.SetJob(&job.builder, Point2(0, 0));
    const int limits[] = { 0, 1000000000, 5000, 2500, 1000, 500 };
    // A combo box signals only a real change of index; counting down selects a different entry
    // each time. Entry 0 comes last and is the one that turns the path overlay off.
    for (int index = 5; index >= 0; --index) {
        dialog.form()->cbShowPathsInSim->setCurrentIndex(index);
        EXPECT_EQ(dialog.simulation()->pathLimit, limits[index]);
        EXPECT_EQ(dialog.map()->Renderer().PathOverlay(), index != 0);
    }
    EXPECT_EQ(dialog.form()->cbShowPathsInSim->itemText(3), QStringLiteral("Last 2000 moves"));
}

TEST_F(PreviewDialogTest, EscapeAcceptsAndOtherKeysZoomOrAreIgnored)
{
    BuildJob();
    PreviewDialog dialog;
    dialog.SetJob(&job.builder, Point2(0, 0));
    const float zoom = dialog.simulation()->zoom;
    QTest::keyClick(&dialog, Qt::Key_Plus);
    EXPECT_FLOAT_EQ(dialog.simulation()->zoom, zoom * 1.25f);
    QTest::keyClick(&dialog, Qt::Key_Minus);
    // Plus followed by minus returns to the old zoom only within rounding, hence the tolerance.
    EXPECT_NEAR(dialog.simulation()->zoom, zoom, 1e-5f);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    // A plain QDialog rejects on Escape; this one must report acceptance.
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}

TEST_F(PreviewDialogTest, AFailedStockAllocationClosesTheDialogWithAMessage)
{
    BuildJob();
    job.setup.MaxDepth = 0.0f; // no height range: the grid cannot be made
    PreviewDialog dialog;
    dialog.SetJob(&job.builder, Point2(0, 0));
    // After the failure the map stays without a simulation, and it is the following playback tick
    // that closes the dialog.
    EXPECT_EQ(dialog.map()->simulation, nullptr);
    dialog.PlaybackTick();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    // Asserted before the entry is read, and exactly one: a failure reported twice would also be
    // wrong.
    ASSERT_EQ(responder.requests.size(), 1);
    EXPECT_EQ(responder.requests[0].title, QStringLiteral("Preview Error"));
    EXPECT_EQ(responder.requests[0].text,
        QStringLiteral(
            "Not enough memory to render Preview, your stock dimensions are too large for this PC"));
}

TEST_F(PreviewDialogTest, SavedGeometryIsRestoredOnlyOntoAScreenAndNotWhileShiftIsHeld)
{
    struct Case
    {
        QPoint position;
        Qt::KeyboardModifiers keys;
        bool restored;
    };
    // The last position lies far outside any usual screen, so restoring it would open the window
    // where nobody can reach it.
    const Case cases[] = { { QPoint(40, 30), Qt::NoModifier, true },
        { QPoint(40, 30), Qt::ShiftModifier, false }, { QPoint(50000, 40000), Qt::NoModifier, false } };
    for (const Case& c : cases) {
        // Written again for each case, because closing the dialog stores its own geometry in the
        // same preferences.
        prefs.PreviewPosX = float(c.position.x());
        prefs.PreviewPosY = float(c.position.y());
        prefs.PreviewSizeX = 1250.0f;
        prefs.PreviewSizeY = 760.0f;
        PreviewDialog dialog;
        // Set before show, since the geometry is restored on the first show and the hook replaces
        // the real keyboard there.
        dialog.keyboardModifiers = [&c] { return c.keys; };
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // The saved size differs from the default 1212 x 711, so the size alone tells whether the
        // geometry was restored.
        EXPECT_EQ(dialog.size() == QSize(1250, 760), c.restored) << c.position.x() << " " << int(c.keys);
        if (c.restored) {
            EXPECT_EQ(dialog.pos(), c.position);
        }
        EXPECT_FALSE(dialog.firstShow);
        dialog.done(QDialog::Accepted);
    }
    // Closing stores the window in device pixels.
    EXPECT_GT(prefs.PreviewSizeX, 0.0f);
}

TEST_F(PreviewDialogTest, ChosenViewSurvivesClosingAndReopening)
{
    BuildJob();
    {
        PreviewDialog dialog;
        dialog.execMenu = [](QMenu& menu, const QPoint&) { return menu.actions().value(0); }; // "Top"
        // The count is compared before and after, as other code may already have raised events.
        const quint64 events = DocumentEventCount();
        dialog.on_pbViews_clicked();
        EXPECT_GT(DocumentEventCount(), events);
        EXPECT_FLOAT_EQ(dialog.simulation()->tilt, 0.0f);
        EXPECT_FLOAT_EQ(dialog.map()->spin, 0.0f);
        dialog.done(QDialog::Accepted);
    }
    // The first dialog is gone by now, so the view can only come from the remembered state.
    PreviewDialog again;
    EXPECT_FLOAT_EQ(again.simulation()->tilt, 0.0f);
    EXPECT_FLOAT_EQ(again.simulation()->rotation, 0.0f);
    EXPECT_FLOAT_EQ(again.map()->tilt, 0.0f);
    EXPECT_FLOAT_EQ(again.map()->spin, 0.0f);

    struct Case
    {
        int action;
        float tilt, rotation;
    };
    for (const Case& c : { Case { 1, -30, -30 }, Case { 2, -90, 0 }, Case { 3, -90, -90 } }) {
        // The hook holds a reference to the loop variable and is valid for this pass only; it is
        // replaced in the next pass and once more after the loop.
        again.execMenu = [&c](QMenu& menu, const QPoint&) { return menu.actions().value(c.action); };
        again.on_pbViews_clicked();
        EXPECT_FLOAT_EQ(again.simulation()->tilt, c.tilt);
        EXPECT_FLOAT_EQ(again.map()->spin, c.rotation);
    }
    // Nothing chosen changes nothing.
    again.execMenu = [](QMenu&, const QPoint&) { return nullptr; };
    again.on_pbViews_clicked();
    // The tilt of -90 is left over from the last case of the loop.
    EXPECT_FLOAT_EQ(again.simulation()->tilt, -90.0f);
}

TEST_F(PreviewDialogTest, TexturesChangeTheProjectOnlyWhenTheNameChanges)
{
    OpenProject();
    binding->cncSetup.LastPreviewTexture = QStringLiteral("MDF.jpg");
    PreviewDialog dialog;
    EXPECT_TRUE(dialog.map()->Renderer().TextureLoaded());

    // Choosing the current texture again must raise no document event, or the project would count
    // as changed without a reason.
    const quint64 before = DocumentEventCount();
    dialog.SetTexture(QStringLiteral("MDF.jpg"));
    EXPECT_EQ(DocumentEventCount(), before);
    EXPECT_EQ(binding->cncSetup.LastPreviewTexture, QStringLiteral("MDF.jpg"));

    dialog.SetTexture(QStringLiteral("Missing.jpg"));
    EXPECT_FALSE(dialog.map()->Renderer().TextureLoaded());
    // A name whose picture cannot be loaded is stored all the same, and counts as a change.
    EXPECT_EQ(binding->cncSetup.LastPreviewTexture, QStringLiteral("Missing.jpg"));
    EXPECT_GT(DocumentEventCount(), before);

    // Every material's file is a power-of-two picture.
    for (const PreviewMaterial& m : std::as_const(dialog.materials)) {
        const QImage image(QStringLiteral(":/res/graphics/textures/") + m.file);
        // This has to come first: a null image has width 0 and would pass the test below. For a
        // power of two the masked value is 0, as in 256 & 255, while 300 & 299 gives 296.
        ASSERT_FALSE(image.isNull()) << qPrintable(m.file);
        EXPECT_EQ(image.width() & (image.width() - 1), 0) << qPrintable(m.file);
        EXPECT_EQ(image.height() & (image.height() - 1), 0) << qPrintable(m.file);
    }
}

// The texture resources are made at build time by the generator: each
// material's picture is its generated texture, within what JPEG loses.
TEST_F(PreviewDialogTest, EveryMaterialsResourceIsItsGeneratedTexture)
{
    PreviewDialog dialog;
    ASSERT_EQ(dialog.materials.size(), MaterialTexture::names().size());
    for (const PreviewMaterial& m : std::as_const(dialog.materials)) {
        SCOPED_TRACE(m.file.toStdString());
        const QImage stored = QImage(QStringLiteral(":/res/graphics/textures/") + m.file)
                                  .convertToFormat(QImage::Format_RGB32);
        const QImage made = MaterialTexture::generate(m.file);
        // Equal sizes are a precondition of the loop, which reads both pictures at the same
        // coordinates.
        ASSERT_EQ(stored.size(), made.size());
        double difference = 0;
        for (int y = 0; y < made.height(); y += 3)
            for (int x = 0; x < made.width(); x += 3)
                difference += std::abs(qGray(stored.pixel(x, y)) - qGray(made.pixel(x, y)));
        // The mean grey difference over every third pixel in both directions. The divisor is the
        // exact number of samples: a width of 256 gives 256 / 3 + 1 = 86 columns, from 0 to 255.
        EXPECT_LT(difference / ((made.width() / 3 + 1) * (made.height() / 3 + 1)), 6.0);
    }
}

TEST_F(PreviewDialogTest, TextureMenuGroupsTheMaterialsAndChecksTheCurrentOne)
{
    OpenProject();
    binding->cncSetup.LastPreviewTexture = QStringLiteral("Fur.jpg");
    PreviewDialog dialog;
    // Built without a parent, so the test owns the menu and has to delete it.
    std::unique_ptr<QMenu> menu(dialog.BuildTextureMenu(nullptr));
    QStringList groups;
    int actions = 0;
    QAction* checked = nullptr;
    for (QAction* group : menu->actions()) {
        groups << group->text();
        for (QAction* a : group->menu()->actions()) {
            ++actions;
            if (a->isChecked()) checked = a;
            EXPECT_TRUE(a->toolTip().startsWith(QStringLiteral("<html><img src=':/res/graphics/textures/")));
        }
    }
    EXPECT_EQ(groups, QStringList({ "Wood", "Painted Wood", "Metal", "Color", "Misc" }));
    EXPECT_EQ(actions, 47);
    ASSERT_NE(checked, nullptr);
    // The label differs from the file name Fur.jpg: the project stores the file, the menu shows
    // the label.
    EXPECT_EQ(checked->text(), QStringLiteral("Gray Fur"));

    // The hook returns an action from the third group, Metal, as if the user had clicked it; the
    // slot must then store that material's file name.
    dialog.execMenu = [](QMenu& m, const QPoint&) { return m.actions()[2]->menu()->actions()[1]; }; // Brass
    dialog.on_pbTextures_clicked();
    EXPECT_EQ(binding->cncSetup.LastPreviewTexture, QStringLiteral("MetalBrassBrushed.jpg"));
}

TEST_F(PreviewDialogTest, QualityComesFromTheProjectAndIsStoredBack)
{
    OpenProject();
    binding->cncSetup.SimQuality = 2;
    PreviewDialog dialog;
    EXPECT_EQ(dialog.form()->cbSimQuality->currentIndex(), 2);
    // The project stores the index of the list and the simulation takes a cell quality derived
    // from it: index 2 gives 8, index 3 gives 12.
    EXPECT_EQ(dialog.simulation()->quality, 8);
    EXPECT_TRUE(dialog.form()->cbSimQuality->toolTip().contains(QStringLiteral(" mb)")));
    dialog.form()->cbSimQuality->setCurrentIndex(3);
    EXPECT_EQ(dialog.simulation()->quality, 12);
    dialog.done(QDialog::Rejected);
    // The choice is kept even though the dialog was rejected.
    EXPECT_EQ(binding->cncSetup.SimQuality, 3);
}

TEST_F(PreviewDialogTest, FeedFigureAgreesWithItsUnit)
{
    BuildJob();
    struct Case
    {
        int units;
        float scale;
        const char* unit;
    };
    // Feeds are held in mm/s and only converted for display: 40 mm/s reads as 2400 mm/m or about
    // 94.49 in/m.
    const Case cases[] = { { 0, 1.0f, "mm/s" }, { 1, 60.0f, "mm/m" }, { 3, 60.0f / 25.4f, "in/m" } };
    for (const Case& c : cases) {
        theApp.controlUnits.SetType(c.units);
        PreviewDialog dialog;
        dialog.SetJob(&job.builder, Point2(0, 0));
        dialog.form()->hsProgress->setValue(dialog.maxTicks / 4);
        const float feed = dialog.simulation()->CurrentFeed() * c.scale;
        // Only the start of the label is compared, because the Z value after it depends on the
        // tool's position.
        EXPECT_TRUE(dialog.form()->lblFeedrate->text().startsWith(
            QStringLiteral("%1 %2     Z: ").arg(double(feed), 0, 'f', 2).arg(QLatin1String(c.unit))))
            << qPrintable(dialog.form()->lblFeedrate->text());
    }
}

TEST_F(PreviewDialogTest, MidPlaybackShowsTheCutSoFarOnATexturedMap)
{
    OpenProject();
    binding->cncSetup.LastPreviewTexture = QStringLiteral("WoodCherryFlatsawn.jpg");
    // A pocket-like zigzag and a profile around it.
    Toolpath zigzag;
    {
        QList<JobPoint> points { { 60, 60, 5, 0 }, { 60, 60, -3 } };
        // Seventeen rows from Y 60 to 140. Each ends on the side where the next one starts: row 0
        // ends at X 60 and row 1 begins there, so the links are 5 mm steps in Y. The last row also
        // ends at X 60, below the retract point.
        for (int i = 0; i <= 16; ++i) {
            const float y = 60.0f + float(i) * 5.0f;
            points << JobPoint { (i % 2) ? 60.0f : 200.0f, y, -3 }
                   << JobPoint { (i % 2) ? 200.0f : 60.0f, y, -3 };
        }
        points << JobPoint { 60, 140, 5, 0 };
        int prev = -1;
        for (const JobPoint& p : points) {
            ToolpathVert v;
            v.x = p.x;
            v.y = p.y;
            v.z = p.z;
            v.feed = p.feed;
            const int k = zigzag.AddVert(v);
            // The first point has no predecessor and gets no line.
            if (prev >= 0) zigzag.AddLine(prev, k);
            prev = k;
        }
    }
    job.AddOperation({ zigzag }, QStringLiteral("Pocket"));
    // The outline runs 20 mm outside the zigzag on all sides and twice as deep.
    job.AddOperation({ ChainPath({ { 40, 40, 5, 0 }, { 40, 40, -6 }, { 220, 40, -6 }, { 220, 160, -6 },
                         { 40, 160, -6 }, { 40, 40, -6 }, { 40, 40, 5, 0 } }) },
        QStringLiteral("Outline"));
    PreviewDialog dialog;
    dialog.SetJob(&job.builder, Point2(0, 0));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Playing rewinds the slider, so the position wanted is set only afterwards.
    dialog.form()->pbPlay->click();
    dialog.form()->hsProgress->setValue(int(dialog.maxTicks * 0.6));
    SimulationWidget* sim = dialog.simulation();
    // One paint may draw only part of the replay, so it is repeated until the simulation reports
    // the end; the limit keeps a stuck replay from hanging the test.
    for (int i = 0; i < 100 && !sim->finished; ++i)
        sim->repaint();
    ASSERT_TRUE(sim->finished);
    EXPECT_TRUE(sim->mapMarkerShown);
    EXPECT_TRUE(dialog.map()->Renderer().TextureLoaded());
    // The zigzag is about 2600 mm of cutting against 600 mm for the outline, so 60 percent of the
    // time still falls into the first operation. The label continues with the tool, hence only its
    // first word.
    EXPECT_EQ(dialog.form()->lblOpName->text().section(QLatin1Char(' '), 0, 0), QStringLiteral("Pocket"));
    // Row 8 runs at Y 100 through the middle of the stock and is cut by then; 0xFFFF is the height
    // of untouched material.
    EXPECT_LT(sim->Stock().HeightAt(sim->Stock().Columns() / 2, sim->Stock().Rows() / 2), 0xFFFF);

    const QImage picture = dialog.grab().toImage();
    EXPECT_FALSE(picture.isNull());
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    // The picture is written only when the environment variable names a folder; ordinary runs
    // leave no file behind.
    if (!folder.isEmpty()) {
        EXPECT_TRUE(picture.save(QDir(folder).filePath(QStringLiteral("preview-dialog.png"))));
    }
    dialog.done(QDialog::Accepted);
}
