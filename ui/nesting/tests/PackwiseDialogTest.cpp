// The Pack Wise window against a scripted search: how a page starts, ends
// and reports, what its labels read, and that nothing of a page outlives it.
#include "ui/nesting/PackwiseDialog.h"

#include "NestingPictures.h"
#include "nesting/tests/NestingTestShapes.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "nesting/NestData.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace testshapes;

namespace {

// Builds a finished result with one transform per part, the first `placed` of them marked as
// placed. Report(5, 8) gives eight entries, five placed and three not. The matrices are left at
// their default, which leaves the parts where they are.
StripNestResult Report(int placed, int of, float stripWidth = 50.0f)
{
    StripNestResult r;
    r.status = StripNestDone;
    r.stripWidth = stripWidth;
    for (int i = 0; i < of; ++i)
        r.transforms.append(StripNestPartTransform { Matrix2 {}, i < placed });
    return r;
}

// What the scripted searches of one test did; shared with the worker.
struct SearchLog
{
    // Guards the fields below while a search runs, since the worker and the window's thread both
    // use them. Tests read them without it once Page has returned, when the worker has ended.
    std::mutex lock;
    // Signals in both directions: the worker announces that its script is sent, and Stop wakes the
    // worker.
    std::condition_variable changed;
    int made = 0;
    int stops = 0;
    QList<int> budgets;
    QList<float> steps;
    // Set once the whole script has been sent, and reset when the next search is made, so that
    // waiting on a second page cannot be satisfied by the first.
    bool reported = false;
    bool returned = false;
};

// Reports its script, then (unless told otherwise) waits for Stop; after a
// stop it may send one more report, as an optimiser's last one.
class ScriptedSearch : public PackwiseSearch
{
public:
    ScriptedSearch(SearchLog& log, int items, QList<std::pair<StripNestResult, int>> reports,
        bool waitForStop, bool reportAfterStop)
        : log(log)
        , items(items)
        , reports(std::move(reports))
        , waitForStop(waitForStop)
        , reportAfterStop(reportAfterStop)
    {
    }
    int ItemCount() const override { return items; }
    // Runs on the worker thread: notes its budget, sends the script, announces it, waits for Stop
    // if asked to, may send one late report, then returns its own layout. progress is not called
    // while the lock is held.
    StripNestResult Run(StripNester::Progress progress, int seconds) override
    {
        {
            const std::lock_guard guard(log.lock);
            log.budgets << seconds;
        }
        for (const auto& [report, kind] : reports)
            progress(report, kind);
        std::unique_lock guard(log.lock);
        log.reported = true;
        log.changed.notify_all();
        // The predicate is tested before waiting, so a Stop that came earlier is not missed. The
        // limit of 20 seconds keeps a failed test from hanging for good.
        if (waitForStop) log.changed.wait_for(guard, std::chrono::seconds(20), [this] { return stopped; });
        guard.unlock();
        if (reportAfterStop) progress(Report(items, items), StripNestFinal);
        // A strip of 40 differs from the 50 that Report gives by default, so a test can tell the
        // returned layout from a reported one.
        StripNestResult best = Report(items, items, 40.0f);
        guard.lock();
        log.returned = true;
        return best;
    }
    // Called from outside the worker. The flag is set under the same lock the wait uses, so the
    // wake-up cannot fall between the worker's check and its sleep. The count lets a test see that
    // a page stops its search just once.
    void Stop() override
    {
        const std::lock_guard guard(log.lock);
        ++log.stops;
        stopped = true;
        log.changed.notify_all();
    }

private:
    SearchLog& log;
    int items;
    QList<std::pair<StripNestResult, int>> reports;
    bool waitForStop;
    bool reportAfterStop;
    bool stopped = false;
};

// Takes the main window's place as receiver and counts the redraws sent to it. The destructor
// clears the pointer, so no later event is sent to a dead object.
class Redraws : public QObject
{
public:
    Redraws() { MainWindowReceiver = this; }
    ~Redraws() override { MainWindowReceiver = nullptr; }
    bool event(QEvent* e) override
    {
        if (int(e->type()) == LE_REDRAW) ++count;
        // Event types from 1000 up are Qt's user range; they are taken as handled here, and the
        // rest go on to QObject.
        return e->type() >= QEvent::Type(1000) || QObject::event(e);
    }
    int count = 0;
};

class PackwiseDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prefs.NestMultisheet = false;
        prefs.DockQuickNestLockRotation = false;
        prefs.DockPadding = 0;
        // Replaces the real search. The script, the item count and both flags are read when a
        // search is made, so a test may change them between two pages of the same dialog.
        dialog.makeSearch = [this](const Preferences&, float, const QList<Shape*>&, float step) {
            const std::lock_guard guard(log.lock);
            ++log.made;
            log.steps << step;
            log.reported = false;
            return std::make_unique<ScriptedSearch>(log, items, script, waitForStop, reportAfterStop);
        };
    }
    // The page as the driver calls it, over `items` squares of 6 in a row
    // from the origin: a report that leaves a part where it is places it
    // inside the target. Total parts and earlier ones given.
    StripNestResult Page(int page, int placedBefore, int total, float referenceLength = 100.0f)
    {
        parts.clear();
        QList<Shape*> selection;
        for (int i = 0; i < items; ++i) {
            // Squares of 6 with gaps of 2 start at x 0, 8, 16 and so on. Even twelve of them end
            // at 94, inside the target's 100.
            parts.push_back(Rect(8.0f * i, 0, 8.0f * i + 6, 6));
            selection.append(parts.back().get());
        }
        nest = PrepareNestData(selection, prefs, nullptr);
        QList<Shape*> sources;
        QList<Matrix2> before;
        // The sources and their transforms are collected in the order of nest->parts, so that one
        // index means the same part in all three lists.
        for (Shape* part : nest->parts) {
            sources.append(nest->sources.value(part));
            before.append(sources.back()->Transform);
        }
        // Returns only when the page has ended. Whatever is to happen in the window must therefore
        // be queued with Soon before Page is called.
        return dialog.PerformLiveNesting(prefs, *nest, nest->parts, sources, before, Point2 {}, 50.0f,
            referenceLength, page, placedBefore, total);
    }
    // Where part i's shape lies now.
    Rect2 PartBounds(int i)
    {
        parts[std::size_t(i)]->InvalidateAll();
        return parts[std::size_t(i)]->GetBounds();
    }
    template<class T> T* Child(const char* name) { return dialog.findChild<T*>(QLatin1String(name)); }
    QPushButton* Button(const char* name) { return Child<QPushButton>(name); }
    // Runs on the GUI thread once the window's loop runs.
    static void Soon(std::function<void()> step, int ms = 0) { QTimer::singleShot(ms, std::move(step)); }
    // Blocks the calling thread, here the window's, until the script is sent. The worker needs
    // nothing from that thread to get there, and the reports it queued are not yet shown when this
    // returns.
    void WaitUntilReported()
    {
        std::unique_lock guard(log.lock);
        log.changed.wait_for(guard, std::chrono::seconds(20), [this] { return log.reported; });
    }
    // The search queues its reports to the window before it says it reported:
    // delivering what is queued shows them, no timer involved.
    static void DeliverReports() { QCoreApplication::sendPostedEvents(); }
    QString Placed() { return Child<QLabel>("lblPlaced")->text(); }

    PreferencesScope scope;
    Preferences& prefs = scope.preferences;
    // Left empty, for a page that is rejected before any search starts.
    NestData data;
    // Owns the squares. They are members so that a test can still read their bounds after the page
    // has returned.
    std::vector<std::unique_ptr<PathShape>> parts;
    std::unique_ptr<NestData> nest;
    SearchLog log;
    // Sets both the number of squares Page lays out and the number of parts a scripted search
    // claims, which keeps the two in step.
    int items = 3;
    QList<std::pair<StripNestResult, int>> script;
    // On by default, so a page runs until a test presses a button and does not end by itself.
    bool waitForStop = true;
    bool reportAfterStop = false;
    // Declared last and so destroyed first: its makeSearch uses the other members.
    PackwiseDialog dialog;
};

} // namespace

TEST_F(PackwiseDialogTest, CancelBeforeStartMakesNoSearch)
{
    QSignalSpy cancels(&dialog, &PackwiseDialog::cancelRequested);
    Soon([this] {
        EXPECT_TRUE(Child<QWidget>("grpSettings")->isVisible());
        EXPECT_FALSE(Child<QWidget>("grpProgress")->isVisible());
        Button("pbCancel")->click();
    });
    // The settings are still showing when Cancel is clicked, so the page ends with no transforms
    // and without a search ever being made.
    const StripNestResult r = Page(1, 0, 3);
    EXPECT_EQ(r.status, StripNestCancelled);
    EXPECT_TRUE(r.transforms.isEmpty());
    EXPECT_EQ(log.made, 0);
    EXPECT_EQ(cancels.count(), 1);
}

TEST_F(PackwiseDialogTest, StopNestingKeepsTheBestLayoutAndEndsTheRun)
{
    Soon([this] { Button("pbStart")->click(); });
    // The delay only puts this step after the Start click. It need not cover the worker's time,
    // since the step itself waits for the report.
    Soon(
        [this] {
            WaitUntilReported();
            EXPECT_FALSE(Button("pbNextPage")->isEnabled()) << "one page only";
            Button("pbStopNesting")->click();
        },
        20);
    const StripNestResult r = Page(1, 0, 3);
    EXPECT_EQ(r.status, StripNestStopped);
    EXPECT_EQ(r.transforms.size(), 3);
    // The width of the layout Run returned, not of a report: the result of a stopped search is
    // kept.
    EXPECT_FLOAT_EQ(r.stripWidth, 40.0f);
    EXPECT_TRUE(log.returned) << "the worker has ended when the page returns";
    EXPECT_EQ(log.budgets, QList<int> { 15 }) << "Express";
    // The dialog's own defaults, as no combo box was touched: 15 seconds and a rotation step of 1.
    EXPECT_EQ(log.steps, QList<float> { 1.0f });
}

TEST_F(PackwiseDialogTest, NextPageEndsThePageAndTheNextStartsAtOnce)
{
    prefs.NestMultisheet = true;
    Soon([this] {
        // The choices are made before Start and show up in the log as a budget of 240 seconds and
        // a step of 90 degrees.
        Child<QComboBox>("cmbOptimize")->setCurrentIndex(3);
        Child<QComboBox>("cmbAllowedOrientations")->setCurrentIndex(8);
        Button("pbStart")->click();
    });
    Soon(
        [this] {
            WaitUntilReported();
            ASSERT_TRUE(Button("pbNextPage")->isEnabled());
            Button("pbNextPage")->click();
        },
        20);
    // Next Page ends the page as done, while Stop Nesting below ends it as stopped; the status is
    // what tells the two apart.
    EXPECT_EQ(Page(1, 0, 6).status, StripNestDone);

    // No Start click is queued for this page. If the window still asked for one, no search would
    // report.
    Soon(
        [this] {
            EXPECT_FALSE(Child<QWidget>("grpSettings")->isVisible()) << "no second Start";
            EXPECT_TRUE(Child<QWidget>("grpProgress")->isVisible());
            WaitUntilReported();
            Button("pbStopNesting")->click();
        },
        20);
    EXPECT_EQ(Page(2, 3, 6).status, StripNestStopped);
    EXPECT_EQ(log.made, 2);
    EXPECT_EQ(log.budgets, (QList<int> { 240, 240 })) << "Thorough, kept for the next page";
    EXPECT_EQ(log.steps, (QList<float> { 90.0f, 90.0f }));
}

TEST_F(PackwiseDialogTest, LockedRotationDisablesTheOrientations)
{
    for (bool locked : { true, false }) {
        // A new dialog for each round, so the state of the first cannot carry over to the second.
        PackwiseDialog fresh;
        prefs.DockQuickNestLockRotation = locked;
        bool enabled = !locked;
        // Tied to the dialog as context, so the timer cannot fire once that dialog is gone.
        // Rejecting before Start is why empty nest data is enough here.
        QTimer::singleShot(0, &fresh, [&] {
            enabled = fresh.findChild<QComboBox*>(QStringLiteral("cmbAllowedOrientations"))->isEnabled();
            fresh.reject();
        });
        QList<Shape*> sources;
        QList<Matrix2> before;
        fresh.PerformLiveNesting(prefs, data, {}, sources, before, Point2 {}, 50, 100, 1, 0, 3);
        EXPECT_EQ(enabled, !locked);
    }
}

TEST_F(PackwiseDialogTest, LabelsCountEarlierPagesAndNeverSaveBelowNothing)
{
    prefs.NestMultisheet = true;
    // The one Start click of this test. The pages after it begin on their own, even the last one,
    // which is numbered 1 again.
    Soon([this] { Button("pbStart")->click(); });
    Soon(
        [this] {
            WaitUntilReported();
            Button("pbNextPage")->click();
        },
        20);
    Page(1, 0, 20);

    // Page 2: 8 parts left of 20. A partial layout moves no label; a
    // complete one counts the earlier 12.
    items = 8;
    // Five of eight is partial, so the count stays at dashes. A strip of 150 against the reference
    // of 100 would work out at -50%, which must read 0.0%.
    script = { { Report(5, 8, 150.0f), 0 } };
    Soon(
        [this] {
            WaitUntilReported();
            DeliverReports();
            EXPECT_EQ(Placed(), QStringLiteral("Placed: -- / --"));
            EXPECT_EQ(Child<QLabel>("lblMaterialSaved")->text(), QStringLiteral("Material saved: 0.0%"))
                << "a strip longer than the reference saves nothing";
            Button("pbStopNesting")->click();
        },
        20);
    Page(2, 12, 20);

    // All eight are placed, so 12 earlier and 8 now make 20 of 20, and a strip of 75 against 100
    // saves 25%.
    script = { { Report(8, 8, 75.0f), 0 } };
    Soon(
        [this] {
            WaitUntilReported();
            DeliverReports();
            EXPECT_EQ(Placed(), QString::fromUtf8("Placed: 20 / 20  \u2022  Page 2"));
            EXPECT_EQ(Child<QLabel>("lblMaterialSaved")->text(), QStringLiteral("Material saved: 25.0%"));
            Button("pbStopNesting")->click();
        },
        20);
    Page(2, 12, 20);

    script = { { Report(3, 3, 80.0f), 4 } };
    items = 3;
    Soon(
        [this] {
            WaitUntilReported();
            DeliverReports();
            Button("pbStopNesting")->click();
        },
        20);
    // Page 1 labels carry no page.
    Page(1, 0, 3);
    EXPECT_EQ(Placed(), QStringLiteral("Placed: 3 / 3"));
}

TEST_F(PackwiseDialogTest, AtMostOnePreviewIsQueued)
{
    Redraws redraws;
    script = { { Report(3, 3), 0 }, { Report(3, 3), 2 }, { Report(3, 3), 3 }, { Report(3, 3), 4 } };
    Soon([this] {
        // Clicking Start and waiting in the same step keeps the event loop from running in
        // between, so no report can be handled before the last one is queued.
        Button("pbStart")->click();
        // The window's thread is held here: all four reports queue at once.
        WaitUntilReported();
    });
    Soon(
        [this] {
            DeliverReports();
            Button("pbStopNesting")->click();
        },
        20);
    Page(1, 0, 3);
    EXPECT_EQ(redraws.count, 2) << "one of the four reports, then the run's own layout";
}

// The strip may hold a part beyond the target: the window shows and counts
// what the page will get, and ends on the run's own layout.
TEST_F(PackwiseDialogTest, APartBeyondTheTargetIsNeitherShownNorCountedAsPlaced)
{
    StripNestResult beyond = Report(3, 3, 120.0f);
    // The third square spans 16 to 22, so a shift of 150 puts it at 166 to 172. The report still
    // marks it as placed, which is why the window has to check positions itself.
    beyond.transforms[2].transform = Matrix2(Point2(150, 0)); // the strip runs past the target's 100
    script = { { beyond, StripNestCompress } };
    Soon([this] { Button("pbStart")->click(); });
    Soon(
        [this] {
            WaitUntilReported();
            DeliverReports();
            EXPECT_EQ(Placed(), QStringLiteral("Placed: 2 / 3"));
            EXPECT_LE(PartBounds(2).Right(), 0.0f) << "shown waiting left of the target";
            EXPECT_FLOAT_EQ(PartBounds(1).x, 8.0f);
            Button("pbStopNesting")->click();
        },
        20);
    const StripNestResult r = Page(1, 0, 3);
    EXPECT_EQ(Placed(), QStringLiteral("Placed: 3 / 3")) << "the run's final layout places all three";
    // The run's own layout has no shift, so the third square is back at 16 and counts again.
    EXPECT_FLOAT_EQ(PartBounds(2).x, 16.0f);
    EXPECT_EQ(r.transforms.size(), 3);
}

TEST_F(PackwiseDialogTest, NothingOfAnEndedPageRunsAfterIt)
{
    Redraws redraws;
    reportAfterStop = true; // a complete layout arrives while the page closes
    QSignalSpy cancels(&dialog, &PackwiseDialog::cancelRequested);
    Soon([this] { Button("pbStart")->click(); });
    Soon(
        [this] {
            WaitUntilReported();
            // Escape closes like Cancel, without its signal.
            QTest::keyClick(&dialog, Qt::Key_Escape);
        },
        20);
    const StripNestResult r = Page(1, 0, 3);
    EXPECT_EQ(r.status, StripNestCancelled);
    // The worker was still able to report after Stop, so the page must wait for it to end before
    // it gives up what the search uses.
    EXPECT_TRUE(log.returned) << "joined before returning";
    EXPECT_EQ(log.stops, 1);
    EXPECT_EQ(cancels.count(), 0);
    // Delivers whatever is still queued. If the late report had survived the page, it would now
    // cause a redraw or change the label.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(redraws.count, 0);
    EXPECT_EQ(Placed(), QStringLiteral("Placed: -- / --"));
}

TEST_F(PackwiseDialogTest, TheTimeReadsInMinutesAndSeconds)
{
    // Seconds are padded to two digits and minutes are not: 75 is one minute and 15 seconds, so it
    // reads 1:15.
    const std::pair<int, const char*> cases[]
        = { { 0, "0:00" }, { 9, "0:09" }, { 75, "1:15" }, { 240, "4:00" } };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(PackwiseDialog::formatMinutes(seconds), QLatin1String(text));

    Soon([this] { Button("pbStart")->click(); });
    // The first tick comes before the run has its budget; the next, a
    // second later, counts against it.
    Soon(
        [this] {
            auto* bar = Child<QProgressBar>("barProgress");
            EXPECT_EQ(bar->maximum(), 15);
            // Accepts one or two elapsed seconds, because at 1300 ms the exact count depends on
            // when the ticks fell.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^Exploring\\.\\.\\.  0:0[12] / 0:15$"))
                            .match(bar->text())
                            .hasMatch())
                << bar->text().toStdString();
            Button("pbStopNesting")->click();
        },
        1300);
    Page(1, 0, 3);
}

TEST_F(PackwiseDialogTest, Picture)
{
    items = 12;
    script = { { Report(12, 12, 82.0f), StripNestCompress } };
    Soon([this] { Button("pbStart")->click(); });
    Soon(
        [this] {
            SavePicture(&dialog, "packwise.png");
            Button("pbStopNesting")->click();
        },
        1300);
    // Five earlier parts and the twelve here make the total of 17. Start is clicked although this
    // is page 2, as this dialog has not been started before.
    Page(2, 5, 17);
}
