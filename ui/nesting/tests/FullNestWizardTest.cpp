// The nesting wizard's pages driven offscreen: the options page's record round
// trip, the preview's zoom and pan, the parts table's edits over a selection,
// and whole runs from the mode page to Apply on a small project.
#include "ui/nesting/FullNestWizard.h"
#include "ui/nesting/FullNestOptionsWidget.h"
#include "ui/nesting/FullNestPartsWidget.h"
#include "ui/nesting/FullNestPreviewWidget.h"
#include "ui/nesting/FullNestProgressWidget.h"
#include "ui/nesting/FullNestWizardDialog.h"

#include "app/Preferences.h"
#include "app/widgets/MessageBoxes.h"
#include "controls/QNumEntry.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"
#include "nesting/FullNestEngine.h"
#include "nesting/FullNestSession.h"
#include "nesting/NfpCache.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/tests/ShapeTestSupport.h"
#include "undo/UndoManager.h"
#include "undo/tests/RecordingSelectionHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

// Searches the whole widget tree below w by object name. A missing name is recorded as a failure
// and null still comes back, so the names used in the tests must match the widgets' object names
// exactly.
template<class T> T* Child(const QWidget* w, const char* name)
{
    T* found = w->findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// QRectF compares approximately, so a shape put back by undo counts as equal despite tiny rounding
// differences.
QRectF Bounds(Shape* s)
{
    const Rect2 b = s->GetBounds();
    return QRectF(b.x, b.y, b.width, b.height);
}

// Polls the condition while qWait keeps the event loop running; without that, timers and results
// queued from other threads would not arrive. The condition is tested before the clock, so one
// that already holds returns true at once, even with a limit of 0.
bool WaitFor(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms) return false;
        QTest::qWait(10);
    }
    return true;
}

// Answers every box with its default and keeps the titles.
class Answers : public MessageBoxResponder
{
public:
    int answer(const MessageRequest& request) override
    {
        titles << request.title;
        texts << request.text;
        // A request without a default has a negative index and gets the first button. Answering
        // here keeps a box from waiting for a user in an offscreen run.
        return request.defaultIndex < 0 ? 0 : request.defaultIndex;
    }
    QStringList titles, texts;
};

// Points the program's globals at objects of the fixture, so that a wizard run edits this project,
// records in this history and stores its options in these preferences. A test can therefore check
// all three without touching those of the program.
class WizardFixture : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        project.MakeCurrent();
        theApp.undoManager = &history;
        savedPreferences = theApp.preferences;
        theApp.preferences = &preferences;
        SetMessageBoxResponder(&answers);
    }
    void TearDown() override
    {
        SetMessageBoxResponder(nullptr);
        theApp.preferences = savedPreferences;
        // The undo steps go while the shapes still exist: project is declared after history and so
        // is destroyed before it.
        history.Clear();
        // The undo manager goes back to the shared instance, whereas the preferences go back to
        // the pointer saved in SetUp.
        theApp.undoManager = &UndoManager::Instance();
        RegistryFixture::TearDown();
    }
    Shape* Add(float x, float y, float side)
    {
        Shape* s = MakeSquare(x, y, side);
        project.AddShape(s, true);
        return s;
    }
    // Three 20 mm squares and a 100 mm sheet, the sheet selected last.
    QList<Shape*> SmallJob()
    {
        // The order matters to the tests: index 0 is a part and the last one is the sheet. The
        // three squares cover 1200 of the sheet's 10000 square millimetres, so they fit with
        // plenty of room.
        QList<Shape*> shapes { Add(200, 0, 20), Add(230, 0, 20), Add(260, 0, 20) };
        shapes << Add(0, 0, 100);
        return shapes;
    }

    RecordingSelectionHost window;
    UndoManager history;
    Project project;
    Preferences preferences;
    Preferences* savedPreferences = nullptr;
    Answers answers;
};

} // namespace

TEST(FullNestOptionsPage, ShowsAndReadsARecord)
{
    FullNestOptionsWidget page;
    auto* rotation = Child<QComboBox>(&page, "cmbRotation");
    struct Case
    {
        double stored;
        QString shown;
    };
    // A stored step that the list does not offer is shown as one that it does: 30 appears as 22.5
    // and 400 as 180, while 0 and 90 appear as themselves.
    for (const Case& c : { Case { 30, "Every 22.5°" }, Case { 7.5, "Every 5°" }, Case { 0, "No rotation" },
             Case { 90, "Every 90°" }, Case { 400, "Every 180°" } }) {
        FullNestOptions o;
        o.rotationStep = c.stored;
        page.setOptions(o);
        EXPECT_EQ(rotation->currentText(), c.shown) << c.stored;
    }

    // Five fields differ from the defaults. Comparing the whole record below also catches a
    // control that changes a field nobody set.
    FullNestOptions o;
    o.packingGoal = FullNestOptions::SmallestBox;
    o.keyLayer = 7;
    o.spacing = 1.5;
    o.multiPage = true;
    o.autoAdvance = 80;
    page.setOptions(o);
    EXPECT_EQ(Child<QComboBox>(&page, "cmbDensity")->currentIndex(), 1);
    EXPECT_EQ(Child<QComboBox>(&page, "cmbKeyLayer")->currentText(), "07");
    FullNestOptions back = page.options();
    EXPECT_EQ(back, o) << "every field comes back as it went in";
    // No such goal exists, as in a record with a damaged value; the box must still show an entry.
    o.packingGoal = 42;
    page.setOptions(o);
    EXPECT_EQ(Child<QComboBox>(&page, "cmbDensity")->currentIndex(), 0) << "an unknown goal shows the first";
}

TEST(FullNestOptionsPage, InchUnitsShowInchesAndReadMillimetres)
{
    // The unit is a global of the program, so it is saved and put back at the end. The checks are
    // EXPECTs, which let the test run on to that line after a failure, where an ASSERT would leave
    // early.
    const int saved = theApp.designUnits.type;
    theApp.designUnits.type = 2;
    {
        // The page is created after the unit is switched and destroyed, by the inner block, before
        // it is switched back, so it sees one unit for its whole life.
        FullNestOptionsWidget page;
        FullNestOptions o;
        o.border = 25.4;
        page.setOptions(o);
        auto* border = Child<QNumEntry>(&page, "sbBorder");
        // The record holds millimetres: 25.4 is shown as 1 inch, and reading the page has to turn
        // it back into 25.4.
        EXPECT_EQ(border->text().toDouble(), 1.0) << border->text().toStdString();
        EXPECT_NEAR(page.options().border, 25.4, 1e-3);
    }
    theApp.designUnits.type = saved;
}

TEST(FullNestOptionsPage, EnablingRulesAndSimpleMode)
{
    FullNestOptionsWidget page;
    // Needed for the isHidden checks below: a child widget that has never been shown reports
    // itself as hidden, which would make the controls that stay look hidden too.
    page.show();
    auto* preRotate = Child<QCheckBox>(&page, "cbPreRotate");
    auto* tryBoth = Child<QCheckBox>(&page, "cbTryBoth");
    auto* allSheets = Child<QCheckBox>(&page, "cbAllSheets");
    auto* advance = Child<QSpinBox>(&page, "sbAutoAdvance");
    preRotate->setChecked(true);
    EXPECT_TRUE(tryBoth->isEnabled());
    preRotate->setChecked(false);
    EXPECT_FALSE(tryBoth->isEnabled());
    EXPECT_TRUE(advance->isEnabled());
    // With all sheets in one layout there is no container to advance from, so the time for it
    // cannot be edited.
    allSheets->setChecked(true);
    EXPECT_FALSE(advance->isEnabled());
    EXPECT_FALSE(Child<QComboBox>(&page, "cmbKeyLayer")->isEnabled()) << "no part key";

    page.setSimpleMode(true);
    int hidden = 0;
    // isHidden tells whether the widget itself was hidden, not whether a parent was. The sum has
    // to equal the number of names in the list, 11, so a name added here needs that number raised.
    for (const char* name : { "cbPreRotate", "cbTryBoth", "cbPartsInParts", "cbMergeOutlines", "cbClustering",
             "sbClusterThreads", "lblClusterThreads", "lblDensity", "cmbDensity", "line", "grpPages" })
        hidden += Child<QWidget>(&page, name)->isHidden();
    EXPECT_EQ(hidden, 11);
    for (const char* name : { "cmbRotation", "cbMirror", "sbSpacing", "sbBorder", "sbSimplify" })
        EXPECT_FALSE(Child<QWidget>(&page, name)->isHidden()) << name;
    page.setSimpleMode(false);
    EXPECT_FALSE(Child<QWidget>(&page, "grpPages")->isHidden());
}

TEST(FullNestPreview, WheelZoomsAboutTheCursorWithinItsLimitsAndADragStaysInside)
{
    FullNestPreviewWidget preview;
    preview.resize(216, 216);
    // Coordinates are integers at the scale passed to addPaths: 1000 at 10 units a millimetre is a
    // square of 100 mm.
    const FullNest::Contours square { { { { 0, 0 }, { 1000, 0 }, { 1000, 1000 }, { 0, 1000 } }, {} } };
    preview.addPaths(square, FullNestPreviewWidget::PartKind, 10, QPointF());
    EXPECT_EQ(preview.framed(), QRectF(0, 0, 100, 100)) << "without bounds the content is framed";
    const FullNest::Contours dot { { { { 5, 5 } }, {} } };
    preview.addPaths(dot, FullNestPreviewWidget::PartKind, 10, QPointF());
    EXPECT_EQ(preview.itemCount(), 1) << "a polygon of one point is no item";

    // Sends one wheel event to the widget; a delta of 120 is one notch away from the user, which
    // zooms in, and -120 is one notch back.
    const auto wheel = [&](QPointF at, int delta) {
        QWheelEvent e(at, preview.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(&preview, &e);
    };
    wheel(QPointF(108, 108), -120);
    EXPECT_EQ(preview.zoom(), 1.0) << "out at 1 does nothing";
    // Deliberately off centre: at the centre, (108, 108), a zoom that ignored the cursor would
    // pass as well.
    const QPointF cursor(60, 150);
    // The content point below the cursor before the zoom; the same widget position has to map to
    // it afterwards.
    const QPointF under = preview.viewTransform().inverted().map(cursor);
    wheel(cursor, 120);
    EXPECT_NEAR(preview.zoom(), 1 / 0.85, 1e-12);
    const QPointF after = preview.viewTransform().inverted().map(cursor);
    EXPECT_NEAR(after.x(), under.x(), 1e-9);
    EXPECT_NEAR(after.y(), under.y(), 1e-9);
    // Starts at 1 because one notch was already turned above. Each notch multiplies the zoom by 1
    // / 0.85, so 32 give about 181 and the 33rd would give about 213, which is cut to 200.
    for (int i = 1; i < 32; ++i)
        wheel(QPointF(108, 108), 120);
    EXPECT_LT(preview.zoom(), 200.0) << "32 notches";
    wheel(QPointF(108, 108), 120);
    EXPECT_EQ(preview.zoom(), 200.0) << "33 notches reach the limit";

    // At the largest zoom a pixel is a small distance, so the drag sweeps to two opposite corners
    // of the widget. However far it pulls, the centre of the view has to stay on the content.
    QTest::mousePress(&preview, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(&preview, QPoint(215, 0));
    QTest::mouseMove(&preview, QPoint(0, 215));
    QTest::mouseRelease(&preview, Qt::LeftButton, Qt::NoModifier, QPoint(0, 215));
    EXPECT_TRUE(QRectF(0, 0, 100, 100).contains(preview.viewCenter()));

    // The bounds are set twice before zooming so that the call after the wheel repeats known
    // bounds. It must keep the user's zoom; the change to a width of 50 must drop it.
    preview.setBounds(QRectF(0, 0, 100, 100));
    preview.setBounds(QRectF(0, 0, 100, 100));
    wheel(QPointF(108, 108), 120);
    preview.setBounds(QRectF(0, 0, 100, 100));
    EXPECT_GT(preview.zoom(), 1.0) << "the same bounds keep the view";
    preview.setBounds(QRectF(0, 0, 50, 100));
    EXPECT_EQ(preview.zoom(), 1.0) << "other bounds reset it";
}

TEST_F(WizardFixture, PartsTableEditsReachTheSelectedRowsOfTheirKind)
{
    QList<Shape*> shapes = SmallJob();
    // Put at the front, so job row 0 is this square and job row 4 is the sheet, which the role
    // changes below rely on.
    shapes.insert(0, Add(400, 0, 150)); // larger than the sheet once it is a part
    FullNestJob job;
    job.SetShapes(shapes);
    job.RefreshGeometry();
    // Chooses by size alone, so it takes the 150 mm square and the roles have to be swapped by
    // hand.
    job.PickLargestAsContainer();
    // The 150 mm square is the largest: make the sheet the container instead.
    job.SetRowRole(0, FullNestJob::Part);
    job.SetRowRole(4, FullNestJob::Container);
    FullNestPartsWidget page;
    page.setJob(&job);
    QTableWidget* table = page.table();
    // Parts heading, four parts, Containers heading, the sheet.
    ASSERT_EQ(table->rowCount(), 7);
    // entryOfRow turns a table row into an index into the job's rows; headings stand for no entry
    // and give -1.
    EXPECT_EQ(page.entryOfRow(0), -1);
    EXPECT_EQ(page.entryOfRow(5), -1);
    EXPECT_FALSE(table->item(0, 0)->flags() & Qt::ItemIsSelectable);
    EXPECT_EQ(table->item(5, 0)->text(), "Containers");

    // Column 2 holds the count, 3 the lock and 4 the rotation. The box is looked up on each call,
    // so a table that was rebuilt in between still gives the current one.
    const auto count = [&](int row) { return qobject_cast<QSpinBox*>(table->cellWidget(row, 2)); };
    EXPECT_EQ(count(6)->specialValueText(), "Auto");
    // A count of 0 on a container is shown as "Auto", the box's special text for its lowest value.
    EXPECT_EQ(count(6)->value(), 0);
    EXPECT_FALSE(table->cellWidget(6, 3)->isEnabled()) << "a container has no lock";
    EXPECT_FALSE(table->cellWidget(6, 4)->isEnabled()) << "nor a rotation";
    EXPECT_FALSE(table->item(1, 0)->toolTip().isEmpty()) << "the 150 mm part fits no sheet";

    // Three parts and the container selected: a count goes to the parts only.
    table->selectAll();
    // Edits one row of a selection that covers the whole table. The value spreads to rows 1 to 4,
    // while the container in row 6 keeps its 0.
    count(2)->setValue(4);
    for (int row : { 1, 2, 3, 4 })
        EXPECT_EQ(job.rows[page.entryOfRow(row)].count, 4) << row;
    EXPECT_EQ(job.rows[page.entryOfRow(6)].count, 0);

    // A row outside the selection changes alone.
    table->clearSelection();
    table->selectRow(2);
    // Row 3 is edited while row 2 is selected, so the new 7 stays in row 3 and row 2 keeps the 4
    // from before.
    count(3)->setValue(7);
    EXPECT_EQ(job.rows[page.entryOfRow(3)].count, 7);
    EXPECT_EQ(job.rows[page.entryOfRow(2)].count, 4);

    // Locking clears the too-large mark and the rotation choice.
    table->clearSelection();
    // Unlocking again below has to bring the mark back, which shows that it is worked out from the
    // current state and not just erased once.
    qobject_cast<QCheckBox*>(table->cellWidget(1, 3))->setChecked(true);
    EXPECT_TRUE(job.rows[page.entryOfRow(1)].locked);
    EXPECT_FALSE(table->cellWidget(1, 4)->isEnabled());
    EXPECT_TRUE(table->item(1, 0)->toolTip().isEmpty());
    qobject_cast<QCheckBox*>(table->cellWidget(1, 3))->setChecked(false);
    EXPECT_FALSE(table->item(1, 0)->toolTip().isEmpty());

    // Everything a part: no container is left.
    table->selectAll();
    // Passing false turns the selected entries into parts. The sheet becomes one too, so
    // validation has to name the missing container.
    page.setSelectedAs(false);
    QString message;
    EXPECT_FALSE(job.Validate(&message));
    EXPECT_EQ(message, "Choose at least one container.");
    EXPECT_EQ(table->rowCount(), 7) << "five parts, two headings";
}

TEST_F(WizardFixture, IntermediateRunsToApplyInOneUndoStep)
{
    const QList<Shape*> shapes = SmallJob();
    // The squares and the sheet are handed over without roles; the wizard has to find the sheet
    // itself for Start to become enabled.
    FullNestWizardDialog dialog(shapes, false, false);
    dialog.show();
    FullNestWizard* wizard = dialog.wizard();
    auto* next = Child<QPushButton>(&dialog, "pbNext");
    EXPECT_FALSE(next->isVisible()) << "the mode page has no Next";
    Child<QPushButton>(wizard, "pbIntermediate")->click();
    EXPECT_EQ(wizard->page(), FullNestWizard::OptionsPage);
    EXPECT_EQ(next->text(), "Start");
    ASSERT_TRUE(next->isEnabled());
    next->click();
    EXPECT_EQ(wizard->page(), FullNestWizard::ProgressPage) << "Intermediate skips the parts page";
    FullNestProgressWidget* progress = wizard->progressPage();
    // The search goes on for a tighter layout until the user applies one.
    ASSERT_TRUE(WaitFor([&] { return Child<QLabel>(progress, "lblPlaced")->text() == "3 of 3"; }, 30000))
        << progress->statusText().toStdString();
    EXPECT_EQ(progress->statusText(), "Nesting...");
    // Saves a picture of the running search only when the environment variable names a folder; an
    // ordinary run skips this.
    if (const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR"); !folder.isEmpty()) {
        dialog.resize(980, 560);
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog.grab().save(QDir(folder).filePath(QStringLiteral("nest-wizard-progress.png"))));
    }
    EXPECT_FALSE(Child<QLabel>(progress, "lblUtilization")->text().isEmpty());
    EXPECT_EQ(next->text(), "Apply");
    ASSERT_TRUE(next->isEnabled());
    // Taken while the search runs: the layout is only shown in the preview, and the project
    // changes when Apply is clicked.
    const QRectF before = Bounds(shapes[0]);
    next->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Any message box would have been answered silently by the fixture, so the list of titles is
    // what reveals one.
    EXPECT_TRUE(answers.titles.isEmpty()) << answers.texts.join(" | ").toStdString();
    EXPECT_NE(Bounds(shapes[0]), before) << "the part moved onto the sheet";
    EXPECT_TRUE(history.CanUndo());
    // The whole nest has to be one step: after a single undo the first part is back and nothing is
    // left to undo.
    history.Undo();
    EXPECT_EQ(Bounds(shapes[0]), before) << "one undo puts it back";
    EXPECT_FALSE(history.CanUndo());
    int x = 0, y = 0;
    // Accepting the dialog has also stored its window size in the preferences.
    EXPECT_TRUE(ReadJsonIntPair(preferences.Misc, QLatin1StringView("FullNest_WindowSize"), x, y));
}

TEST_F(WizardFixture, AdvancedShowsThePartsPageAndBackStopsTheRun)
{
    const QList<Shape*> shapes = SmallJob();
    FullNestWizardDialog dialog(shapes, false, false);
    FullNestWizard* wizard = dialog.wizard();
    auto* next = Child<QPushButton>(&dialog, "pbNext");
    Child<QPushButton>(wizard, "pbAdvanced")->click();
    EXPECT_EQ(next->text(), "Next >");
    // The parts page can fix roles: Next stays enabled for a job that does not validate.
    for (FullNestJob::Row& row : wizard->job().rows)
        row.role = FullNestJob::Part;
    // The roles were changed directly in the job, behind the pages, so the status has to be worked
    // out again before it is checked.
    wizard->updateStatus();
    EXPECT_TRUE(wizard->canGoNext());
    EXPECT_EQ(wizard->statusText(), QString()) << "Advanced does not validate on the options page";
    next->click();
    ASSERT_EQ(wizard->page(), FullNestWizard::PartsPage);
    EXPECT_FALSE(wizard->canGoNext());
    EXPECT_EQ(wizard->statusText(), "Choose at least one container.");
    wizard->job().PickLargestAsContainer();
    // The same applies here: the parts page rebuilds its table from the job, the wizard refreshes
    // its status, and the dialog then sets its buttons from that. Without the last call Next would
    // still be disabled.
    wizard->partsPage()->rebuild();
    wizard->updateStatus();
    dialog.updateButtons();
    ASSERT_TRUE(next->isEnabled());
    next->click();
    ASSERT_EQ(wizard->page(), FullNestWizard::ProgressPage);
    // Either state is right, since preparing this small job may already be over by the time of the
    // check.
    EXPECT_TRUE(wizard->progressPage()->isPreparing() || wizard->progressPage()->isRunning());
    // Going back has to end both the preparation and the search, so that no run goes on behind the
    // parts page.
    Child<QPushButton>(&dialog, "pbBack")->click();
    EXPECT_EQ(wizard->page(), FullNestWizard::PartsPage);
    EXPECT_FALSE(wizard->progressPage()->isPreparing());
    EXPECT_FALSE(wizard->progressPage()->isRunning());

    // Cancel keeps the project and still stores the options.
    preferences.Misc = QJsonObject();
    dialog.reject();
    EXPECT_FALSE(history.CanUndo());
    EXPECT_TRUE(preferences.Misc.contains("FullNest_Rotation"));
}

TEST_F(WizardFixture, StopWhilePreparingIgnoresTheLateResultAndStopWhileSearchingKeepsTheBest)
{
    const QList<Shape*> shapes = SmallJob();
    FullNestJob job;
    job.SetShapes(shapes);
    job.RefreshGeometry();
    job.PickLargestAsContainer();
    job.options.rotationStep = 0;
    FullNestProgressWidget page;
    page.Start(job);
    ASSERT_TRUE(page.isPreparing());
    EXPECT_EQ(page.statusText(), "Preparing shapes...");
    // Kept from before the stop, so that the test can still wait for the abandoned preparation.
    const QFuture<bool> task = page.preparation();
    page.Stop();
    EXPECT_EQ(page.statusText(), "Stopped.");
    // Copied because waitForFinished cannot be called on a const future; the copy shares the same
    // task. From here on the late result exists, and the wait below gives it time to be delivered.
    QFuture<bool>(task).waitForFinished();
    // The late result arrives through the event loop: checks that no search
    // starts in that time.
    QTest::qWait(100);
    EXPECT_FALSE(page.isRunning()) << "no search starts after the late result";
    EXPECT_EQ(page.statusText(), "Stopped.");
    EXPECT_EQ(Child<QLabel>(&page, "lblUtilization")->text(), QString()) << "blank until a part is placed";

    // Many copies keep the search busy long enough to stop it.
    job.rows[0].count = 60;
    page.Start(job);
    ASSERT_TRUE(WaitFor([&] { return page.isRunning(); }, 30000)) << page.statusText().toStdString();
    page.Stop();
    EXPECT_FALSE(page.isRunning());
    // Stopping a search gives a longer text than stopping the preparation, because there is now an
    // arrangement to show.
    EXPECT_EQ(page.statusText(), "Stopped. The best arrangement found is shown.");
    EXPECT_EQ(Child<QLabel>(&page, "lblRotation")->text(), "No rotation");
    page.Stop();
    EXPECT_EQ(page.statusText(), "Stopped. The best arrangement found is shown.")
        << "a second stop says nothing new";
}

TEST_F(WizardFixture, MultiPageOffersTheNextContainerUntilEverythingIsPlaced)
{
    // Eight squares of 40 mm need two sheets: two fit side by side on 100 mm and a third would
    // need 120, so each sheet takes four.
    QList<Shape*> shapes;
    for (int i = 0; i < 8; ++i)
        shapes << Add(200 + 30 * i, 0, 40);
    shapes << Add(0, 0, 100); // four 40 mm squares a sheet
    FullNestWizardDialog dialog(shapes, false, false);
    FullNestWizard* wizard = dialog.wizard();
    auto* next = Child<QPushButton>(&dialog, "pbNext");
    Child<QPushButton>(wizard, "pbIntermediate")->click();
    Child<QRadioButton>(wizard, "rbMultiPage")->setChecked(true);
    Child<QComboBox>(wizard, "cmbRotation")->setCurrentIndex(0);
    next->click();
    ASSERT_EQ(wizard->page(), FullNestWizard::ProgressPage);
    FullNestProgressWidget* progress = wizard->progressPage();
    // Text and state are tested together, since the button carries other texts during a run and
    // may be disabled.
    ASSERT_TRUE(WaitFor([&] { return next->text() == "Next Container >" && next->isEnabled(); }, 30000))
        << next->text().toStdString() << " " << progress->statusText().toStdString();
    // Waits until the first sheet is full. Advancing earlier could leave more than four squares
    // for the second sheet, and the count of 8 would never be reached.
    ASSERT_TRUE(WaitFor([&] { return progress->snapshot().placed == 4; }, 30000));
    next->click();
    EXPECT_EQ(wizard->page(), FullNestWizard::ProgressPage) << "the same run goes on";
    // The count goes on over both sheets: 4 from the closed one and 4 from the second. With
    // nothing left to place, the button offers Apply instead of another container.
    ASSERT_TRUE(WaitFor([&] { return progress->snapshot().placed == 8 && next->text() == "Apply"; }, 30000))
        << progress->snapshot().placed << " " << next->text().toStdString();
    EXPECT_TRUE(WaitFor([&] { return Child<QLabel>(progress, "lblContainer")->text() == "2"; }, 2000))
        << "the figures follow within a tick";
    next->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(project.PageCount(), 2) << "the second sheet went on a page of its own";
}

TEST_F(WizardFixture, TheRotationFigureNamesTheStepAndItsLevel)
{
    const QList<Shape*> shapes = SmallJob();
    struct Case
    {
        double step;
        QString pattern;
    };
    // The steps 0 and 90 have a single fixed text. A step of 1 is reached through coarser levels,
    // and which one is showing depends on how far the search has come, so the pattern accepts any
    // of the four.
    for (const Case& c : { Case { 0, "^No rotation$" }, Case { 90, "^Every 90°$" },
             Case { 1, "^Every (36|9|3|1)° \\(level [1-4] of 4\\)$" } }) {
        FullNestJob job;
        job.SetShapes(shapes);
        job.RefreshGeometry();
        job.PickLargestAsContainer();
        job.options.rotationStep = c.step;
        FullNestProgressWidget page;
        page.Start(job);
        ASSERT_TRUE(WaitFor([&] { return page.isRunning() && page.snapshot().placed > 0; }, 30000));
        // The result is not used: if the time runs out, the check below fails and prints the text
        // that was actually shown.
        WaitFor(
            [&] {
                return QRegularExpression(c.pattern)
                    .match(Child<QLabel>(&page, "lblRotation")->text())
                    .hasMatch();
            },
            10000);
        const QString text = Child<QLabel>(&page, "lblRotation")->text();
        EXPECT_TRUE(QRegularExpression(c.pattern).match(text).hasMatch())
            << c.step << ": " << text.toStdString();
        page.Stop();
    }
}

TEST_F(WizardFixture, ARunThatEndsSaysWhatWasLeftOut)
{
    struct Case
    {
        const char* name;
        int squares;
        float side;
        bool oversize; // one more part, larger than the sheet
        int placeable;
        QString status;
    };
    // Six squares of 40 mm leave two over, as a sheet holds four. The oversize part is not counted
    // as one that did not fit: the status then says neither that all were placed nor how many are
    // missing.
    for (const Case& c : { Case { "everything fits", 3, 20, false, 3, "Finished. Every part was placed." },
             Case { "two of six do not fit", 6, 40, false, 4, "Finished. 2 part(s) did not fit." },
             Case { "only the oversize part is out", 3, 20, true, 3, "Finished." } }) {
        QList<Shape*> shapes;
        for (int i = 0; i < c.squares; ++i)
            shapes << Add(200 + 50 * float(i), 0, c.side);
        if (c.oversize) shapes << Add(600, 0, 150);
        shapes << Add(0, 0, 100);
        FullNestJob job;
        job.SetShapes(shapes);
        job.RefreshGeometry();
        job.PickLargestAsContainer();
        // The 150 mm square is larger than the sheet and was picked as the container. It is next
        // to last in the list and the sheet is last, so with three squares rows 3 and 4 swap
        // roles.
        if (c.oversize) {
            job.SetRowRole(int(shapes.size()) - 2, FullNestJob::Part);
            job.SetRowRole(int(shapes.size()) - 1, FullNestJob::Container);
        }
        job.options.rotationStep = 0;
        // Not shown: what the status says must not hang on the page being on screen.
        FullNestProgressWidget page;
        page.Start(job);
        // Waits for all that can be placed before the sheet is closed, since the texts checked
        // below depend on that number.
        ASSERT_TRUE(WaitFor([&] { return page.isRunning() && page.snapshot().placed == c.placeable; }, 30000))
            << c.name << ": " << page.snapshot().placed << " " << page.statusText().toStdString();
        // The warning is for the part that fits no sheet at all; squares that are merely left
        // over, as in the second case, do not raise it.
        EXPECT_EQ(Child<QLabel>(&page, "lblWarning")->text().isEmpty(), !c.oversize) << c.name;
        // The only sheet is closed: the run ends.
        page.session().AdvanceContainer();
        ASSERT_TRUE(WaitFor([&] { return !page.isRunning(); }, 10000)) << c.name;
        EXPECT_EQ(page.statusText().toStdString(), c.status.toStdString()) << c.name;
        // The total includes the oversize part, so the third case reads "3 of 4".
        EXPECT_EQ(Child<QLabel>(&page, "lblPlaced")->text(),
            QString("%1 of %2").arg(c.placeable).arg(c.squares + (c.oversize ? 1 : 0)))
            << c.name << ": the figures are those of the end";
    }
}

// The page over an engine whose workers do nothing: the test offers the layouts.
class HandFedRun : public WizardFixture
{
protected:
    void Begin(FullNestJob& job)
    {
        page.Start(job);
        // Set after Start but in time: the result of the preparation comes through the event loop,
        // which does not run before the wait below.
        page.session().configureEngine = [](FullNest::FullNestEngine& e) {
            // The work handed to the starter is dropped and a thread that ends at once is
            // returned, so no layout appears except those the test offers.
            e.setThreadStarter([](std::function<void()>) { return std::thread([] {}); });
        };
        ASSERT_TRUE(WaitFor([&] { return page.isRunning(); }, 30000)) << page.statusText().toStdString();
        // Borrowed from the page's session and valid for this run only; the helpers below use it,
        // so Begin has to come first.
        engine = page.session().currentEngine();
        ASSERT_TRUE(engine && engine->currentStage());
    }
    // Every item in stage order, evaluated.
    FullNest::FullNestEngine::Individual Evaluated()
    {
        // Builds a candidate as a worker would, with each item in its first orientation, and lets
        // the engine's own evaluation fill in the layout.
        const auto stage = engine->currentStage();
        FullNest::FullNestEngine::Individual ind;
        ind.order = stage->items;
        ind.orientations.assign(ind.order.size(), 0);
        FullNest::NfpCacheLocal local(engine->cache(), 1 << 20);
        EXPECT_TRUE(engine->evaluate(ind, *stage, local, nullptr, 0));
        return ind;
    }
    // Takes the part of a worker that has found a better layout, using the engine's own entry for
    // it, so that the page hears of it in the usual way.
    void Offer(const FullNest::FullNestEngine::Individual& ind)
    {
        const auto stage = engine->currentStage();
        engine->releaseSnapshots(*stage);
        engine->offerBest(ind, *stage);
    }

    FullNestProgressWidget page;
    FullNest::FullNestEngine* engine = nullptr;
};

TEST_F(HandFedRun, APreviewOfEverythingPlacedFollowsATighterLayout)
{
    FullNestJob job;
    job.SetShapes(SmallJob());
    job.RefreshGeometry();
    job.PickLargestAsContainer();
    job.options.rotationStep = 0;
    Begin(job);
    FullNest::FullNestEngine::Individual first = Evaluated();
    ASSERT_EQ(first.layout.placements.size(), 3u);
    Offer(first);
    FullNestPreviewWidget* preview = page.preview();
    // Waits for the drawing as well as the count, because the preview follows the snapshot a
    // little later: one sheet and three squares make four items.
    ASSERT_TRUE(WaitFor([&] { return page.snapshot().placed == 3 && preview->itemCount() == 4; }, 5000))
        << "the sheet and three squares";
    const QRectF shown = preview->content();
    EXPECT_NEAR(shown.width(), 100, 1) << "all inside the sheet";

    // Everything is placed already: the better layout differs only in compactness,
    // here with a square moved out to where it shows.
    FullNest::FullNestEngine::Individual tighter = first;
    // A shift of 300 mm takes the drawn content from about 100 mm wide to well over 250, which
    // cannot be mistaken for the first layout.
    tighter.layout.placements.back().x += 300 * 10000;
    // The lower value makes this the better of two layouts that place the same parts. The placed
    // count stays at 3, so a preview that redraws only when that count changes would miss it.
    tighter.layout.density = first.layout.density - 1;
    Offer(tighter);
    EXPECT_TRUE(WaitFor([&] { return preview->content().width() > 250; }, 2000))
        << "still drawn: " << preview->content().width();
}

TEST_F(HandFedRun, FiveSheetsInOneLayoutShowAsThreeColumnsOfTwoRows)
{
    QList<Shape*> shapes;
    for (int i = 0; i < 5; ++i)
        shapes << Add(200 + 70 * float(i), 0, 60);
    shapes << Add(0, 0, 100); // one 60 mm square a sheet
    FullNestJob job;
    job.SetShapes(shapes);
    job.RefreshGeometry();
    job.PickLargestAsContainer();
    // The sheet was added last, so the last row is its row; five copies give one sheet to each 60
    // mm square, since two side by side would need 120 mm.
    job.rows.back().count = 5;
    job.options.rotationStep = 0;
    job.options.allSheets = true;
    Begin(job);
    ASSERT_TRUE(engine->allSheetsInOneLayout());
    const FullNest::FullNestEngine::Individual all = Evaluated();
    ASSERT_EQ(all.layout.sheets.size(), 5u);
    Offer(all);
    FullNestPreviewWidget* preview = page.preview();
    // Five sheets and five squares.
    ASSERT_TRUE(WaitFor([&] { return preview->itemCount() == 10; }, 5000)) << preview->itemCount();
    // Cells 5 % larger than a sheet: three across, the second row below the first.
    EXPECT_NEAR(preview->content().width(), 2 * 105 + 100, 1);
    // Two rows: one step of 105 and a last sheet of 100 make 205. In the same way three columns
    // make 2 * 105 + 100 = 310.
    EXPECT_NEAR(preview->content().height(), 105 + 100, 1);
    EXPECT_EQ(Child<QLabel>(&page, "lblContainer")->text(), "5");
}

TEST_F(WizardFixture, ShiftAtOpenIgnoresTheStoredPlaceAndCancelStoresIt)
{
    const QList<Shape*> shapes = SmallJob();
    QSize defaultSize;
    {
        // A first dialog, opened with nothing stored, shows what size the wizard takes by itself.
        FullNestWizardDialog dialog(shapes, false, false);
        dialog.show();
        defaultSize = dialog.size();
        dialog.reject();
    }
    // Differs from the default in both directions, so a restored window cannot be confused with a
    // fresh one.
    const QSize stored = defaultSize + QSize(37, 23);
    struct Case
    {
        bool shift;
        bool restored;
    };
    for (const Case& c : { Case { false, true }, Case { true, false } }) {
        // Written anew for each case, because cancelling the dialog at the end of the case before
        // has overwritten both values.
        WriteJsonIntPair(preferences.Misc, QLatin1StringView("FullNest_WindowPos"), 30, 40);
        WriteJsonIntPair(
            preferences.Misc, QLatin1StringView("FullNest_WindowSize"), stored.width(), stored.height());
        // A spare widget to receive the key, as the dialog does not exist yet. Shift goes down
        // before the dialog is built and comes up only after it is shown, so it is held for the
        // whole opening.
        QWidget keys;
        if (c.shift) QTest::keyPress(&keys, Qt::Key_Shift, Qt::ShiftModifier);
        FullNestWizardDialog dialog(shapes, false, false);
        dialog.show();
        if (c.shift) QTest::keyRelease(&keys, Qt::Key_Shift);
        EXPECT_EQ(dialog.size() == stored, c.restored) << "shift " << c.shift;
        EXPECT_EQ(dialog.pos() == QPoint(30, 40), c.restored) << "shift " << c.shift;

        // Cancel at once still stores where the window is now.
        dialog.resize(defaultSize + QSize(11, 7));
        // The size was changed just before, so the values read below show that cancelling stores
        // the current window and not the place it was opened with.
        dialog.reject();
        int w = 0, h = 0, x = -1, y = -1;
        ASSERT_TRUE(ReadJsonIntPair(preferences.Misc, QLatin1StringView("FullNest_WindowSize"), w, h));
        EXPECT_EQ(QSize(w, h), defaultSize + QSize(11, 7));
        ASSERT_TRUE(ReadJsonIntPair(preferences.Misc, QLatin1StringView("FullNest_WindowPos"), x, y));
        EXPECT_EQ(QPoint(x, y), dialog.pos());
        EXPECT_FALSE(history.CanUndo()) << "the project is as it was";
    }
}
