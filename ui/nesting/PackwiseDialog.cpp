/*
 * Runs the strip nester on a worker thread, one page at a time, and turns its reports into live
 * previews, labels and a result. PerformLiveNesting sets up a PageRun and blocks in exec; startRun
 * launches the worker, whose reports and result reach the GUI thread as queued calls on the run's
 * context object. The page ends when the worker's result arrives and calls accept, or when the
 * dialog is rejected. The worker is joined before the search and the context are destroyed.
 */
#include "ui/nesting/PackwiseDialog.h"

#include "ui_PackwiseDialog.h"

#include "app/Preferences.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "nesting/NestData.h"
#include "nesting/Packwise.h"

#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace {

class StripNesterSearch : public PackwiseSearch
{
public:
    StripNesterSearch(const Preferences& prefs, float stripHeight, const QList<Shape*>& parts,
        float rotationStep, double sheetReach)
        : nester(prefs, stripHeight, parts, rotationStep, sheetReach)
    {
    }
    int ItemCount() const override { return nester.ItemCount(); }
    StripNestResult Run(StripNester::Progress progress, int seconds) override
    {
        return nester.Run(std::move(progress), seconds);
    }
    void Stop() override { nester.Stop(); }

private:
    StripNester nester;
};

// Counts the parts that have a placement; startRun compares this with ItemCount to tell a complete
// layout from a partial one.
int PlacedCount(const StripNestResult& result)
{
    return int(std::count_if(result.transforms.cbegin(), result.transforms.cend(),
        [](const StripNestPartTransform& t) { return t.placed; }));
}

// Passing this test is not enough, since a report of these kinds may still leave parts out; the
// placed count settles it.
bool MayCarryCompleteLayout(int kind)
{
    return kind == StripNestExplore || kind == StripNestSeparate || kind == StripNestCompress
        || kind == StripNestFinal;
}

} // namespace

// Everything one page's run owns. The context object carries the page's
// connections and queued deliveries: destroying it ends both, so nothing of
// a finished page reaches the next one.
struct PackwiseDialog::PageRun
{
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    StripNestResult result;
    bool stopPressed = false;
    // Set on the worker when a preview is queued and cleared on the GUI thread once it is drawn,
    // hence atomic.
    std::atomic<bool> previewPending { false };
    std::mutex previewLock;
    std::unique_ptr<PackwiseSearch> search;
    int accepted = 0;
    std::thread worker;
    LiveNestProgress progress;
    // Puts a complete layout onto the shapes; the page knows them.
    std::function<void(const StripNestResult&, int)> preview;
};

PackwiseDialog::PackwiseDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::PackwiseDialog>())
{
    ui->setupUi(this);
    ui->grpProgress->hide();
    for (int step : { 1, 2, 3, 5, 10, 15, 30, 45, 90, 180 })
        ui->cmbAllowedOrientations->addItem(tr("%1°").arg(step), step);
    // The item data is the budget in seconds that startRun hands to the search, so 1.5 m is stored
    // as 90.
    ui->cmbOptimize->addItem(tr("Express  (15 s)"), 15);
    ui->cmbOptimize->addItem(tr("Compact  (45 s)"), 45);
    ui->cmbOptimize->addItem(tr("Standard (1.5 m)"), 90);
    ui->cmbOptimize->addItem(tr("Thorough (4 m)"), 240);

    // sheetReach is read when a search is made, not now, because PackwiseSearchMaker has no
    // parameter for it; PerformLiveNesting sets it before each run.
    makeSearch = [this](const Preferences& prefs, float stripHeight, const QList<Shape*>& parts, float step) {
        return std::make_unique<StripNesterSearch>(prefs, stripHeight, parts, step, sheetReach);
    };

    connect(ui->pbStart, &QPushButton::clicked, this, [this] {
        ui->grpSettings->hide();
        ui->grpProgress->show();
        // The timer must start before the first tick, whose token is the timer's own start time.
        runTimer.start();
        updateTimeProgress(runTimer.msecsSinceReference());
        emit startRequested();
    });
    connect(ui->pbNextPage, &QPushButton::clicked, this, [this] {
        ui->pbNextPage->setEnabled(false);
        emit nextPageRequested();
    });
    connect(ui->pbStopNesting, &QPushButton::clicked, this, [this] {
        ui->pbStopNesting->setEnabled(false);
        emit stopNestingRequested();
    });
    // The search is told to stop before the dialog closes, because PerformLiveNesting joins the
    // worker as soon as exec returns.
    connect(ui->pbCancel, &QPushButton::clicked, this, [this] {
        emit cancelRequested();
        reject();
    });
}

PackwiseDialog::~PackwiseDialog() = default;

float PackwiseDialog::rotationStep() const
{
    return ui->cmbAllowedOrientations->currentData().toFloat();
}

// Seconds are padded to two digits: 95 gives 1:35 and 65 gives 1:05.
QString PackwiseDialog::formatMinutes(int seconds)
{
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void PackwiseDialog::updateTimeProgress(qint64 token)
{
    // The token is the start time of the timer run that began this chain of ticks. A tick left
    // over from an earlier page finds a different start time or an invalid timer and ends its
    // chain; otherwise two chains would run side by side.
    if (!runTimer.isValid() || token != runTimer.msecsSinceReference()) return;
    const int elapsed = std::min(int(runTimer.elapsed() / 1000), std::max(timeBudget, 0));
    ui->barProgress->setMaximum(timeBudget);
    ui->barProgress->setValue(elapsed);
    // Plain text: the bar's own placeholders start with '%'.
    QString text = timeBudget <= 0
        ? statusText
        : QStringLiteral("%1  %2 / %3").arg(statusText, formatMinutes(elapsed), formatMinutes(timeBudget));
    ui->barProgress->setFormat(text.replace(QLatin1Char('%'), QLatin1String("%%")));
    QTimer::singleShot(1000, this, [this, token] { updateTimeProgress(token); });
}

void LiveNestProgress::updateLabels(const StripNestResult& report, int kind, int placedCount) const
{
    Ui::PackwiseDialog& ui = *dialog->ui;
    if (kind > StripNestSeparate) dialog->statusText = PackwiseDialog::tr("Compressing");
    // A negative count means the report held no complete layout, and the placed label keeps its
    // last text.
    if (placedCount >= 0) {
        // Parts placed on earlier pages count too: 12 before and 8 here, out of 20, read 20 / 20
        // on page 2.
        const int n = std::min(placedCount + placedBefore, total);
        ui.lblPlaced->setText(page <= 1
                ? PackwiseDialog::tr("Placed: %1 / %2").arg(n).arg(total)
                : PackwiseDialog::tr("Placed: %1 / %2  \u2022  Page %3").arg(n).arg(total).arg(page));
    }
    if (referenceLength > 0.0f) {
        // A strip of 300 against a reference of 400 saves 25.0%; a strip longer than the reference
        // counts as 0.
        const double saved
            = std::max(0.0, (1.0 - double(report.stripWidth) / double(referenceLength)) * 100.0);
        ui.lblMaterialSaved->setText(PackwiseDialog::tr("Material saved: %1%").arg(saved, 0, 'f', 1));
    }
}

void PackwiseDialog::startRun(
    PageRun& run, const Preferences& prefs, const QList<Shape*>& remaining, float stripHeight)
{
    // A new search replaces the page's earlier one, which must have ended.
    if (run.search) {
        run.search->Stop();
        if (run.worker.joinable()) run.worker.join();
    }
    run.search = makeSearch(prefs, stripHeight, remaining, rotationStep());
    if (!run.search) return;
    // Set before the thread starts, since the worker's report compares against it without a lock.
    run.accepted = run.search->ItemCount();
    PackwiseSearch* search = run.search.get();
    QObject* context = run.context.get();
    // Next Page and Cancel stop the search without setting stopPressed, so a page ended by Next
    // Page keeps the search's own status, while Stop Nesting yields StripNestStopped.
    connect(this, &PackwiseDialog::nextPageRequested, context, [search] { search->Stop(); });
    connect(this, &PackwiseDialog::cancelRequested, context, [search] { search->Stop(); });
    connect(this, &PackwiseDialog::stopNestingRequested, context, [&run, search] {
        run.stopPressed = true;
        search->Stop();
    });
    timeBudget = ui->cmbOptimize->currentData().toInt();

    // On the worker: nothing here touches widgets or shapes.
    StripNester::Progress report = [&run, context](const StripNestResult& solution, int kind) {
        if (MayCarryCompleteLayout(kind) && PlacedCount(solution) == run.accepted) {
            // At most one preview from the worker waits at a time; complete layouts arriving
            // meanwhile are dropped, so a fast search cannot pile them up on the GUI thread.
            if (run.previewPending.exchange(true)) return;
            QMetaObject::invokeMethod(
                context, [&run, solution, kind] { run.preview(solution, kind); }, Qt::QueuedConnection);
            return;
        }
        QMetaObject::invokeMethod(
            context, [&run, solution, kind] { run.progress.updateLabels(solution, kind, -1); },
            Qt::QueuedConnection);
    };
    const int seconds = timeBudget;
    // The thread refers to the run on PerformLiveNesting's stack, which is why that method joins
    // it before returning.
    run.worker = std::thread([this, &run, search, context, report = std::move(report), seconds] {
        StripNestResult result = search->Run(report, seconds);
        QMetaObject::invokeMethod(
            context,
            [this, &run, result] {
                run.result = result;
                // The run's own layout is what the page gets: the window
                // ends on it, whichever report it showed last.
                if (result.status == StripNestDone) run.preview(result, StripNestFinal);
                accept();
            },
            Qt::QueuedConnection);
    });
}

StripNestResult PackwiseDialog::PerformLiveNesting(const Preferences& prefs, const NestData& data,
    const QList<Shape*>& remaining, QList<Shape*>& sources, QList<Matrix2>& liveTransforms,
    const Point2& origin, float containerHeight, float containerWidth, int page, int placedBefore, int total)
{
    // Locked rotation nests every part as it lies.
    if (!started) ui->cmbAllowedOrientations->setEnabled(!prefs.DockQuickNestLockRotation);
    ui->grpSettings->setVisible(!started);
    ui->grpProgress->setVisible(started);
    statusText = tr("Exploring...");
    ui->barProgress->setValue(0);
    ui->lblPlaced->setText(tr("Placed: -- / --"));
    ui->lblMaterialSaved->setText(tr("Material saved: --"));
    ui->pbStopNesting->setEnabled(true);
    ui->pbNextPage->setEnabled(prefs.NestMultisheet);
    runTimer.invalidate();

    PageRun run;
    run.progress = LiveNestProgress { this, containerWidth, page, placedBefore, total };
    // A layout is shown as the command will apply it: a part the strip holds
    // beyond the target is not placed on this page and is not counted.
    const DRect2 pageRect = PackwisePageRect(origin, containerWidth, containerHeight, prefs.DockPadding);
    run.preview = [&, pageRect](const StripNestResult& solution, int kind) {
        {
            const std::lock_guard lock(run.previewLock);
            ApplyTransforms(sources, liveTransforms);
            StripNestResult kept;
            const int inside
                = KeepInsidePage(solution, remaining, data, origin, pageRect, prefs.DockLockInner, kept);
            ShowPackWiseLayout(kept, remaining, data, origin, prefs.DockPadding, prefs.DockLockInner);
            run.progress.updateLabels(kept, kind, inside);
            sendLaserEvent(LE_REDRAW);
        }
        run.previewPending = false;
    };
    // The nester takes the parts in their shapes' own frames, where floats
    // hold them as drawn; the layouts move the copies alike.
    const QList<Shape*> framed = data.OwnFrames(remaining);
    sheetReach = data.sheetReach;
    // Later pages start their search before exec; its queued result waits for the dialog's event
    // loop, so accept cannot run before the dialog is open.
    if (started) {
        runTimer.start();
        updateTimeProgress(runTimer.msecsSinceReference());
        startRun(run, prefs, framed, containerHeight);
    } else {
        // The lambda captures locals by reference; the connection hangs on the run's context,
        // which is reset before this method returns.
        connect(this, &PackwiseDialog::startRequested, run.context.get(), [&] {
            started = true;
            startRun(run, prefs, framed, containerHeight);
        });
    }

    const bool accepted = exec() == QDialog::Accepted;
    StripNestResult result;
    if (run.search) {
        // Escape or the window's close button rejects without emitting cancelRequested, so the
        // search is stopped here too; otherwise the join would wait for the search to end by
        // itself.
        if (!accepted) run.search->Stop();
        if (run.worker.joinable()) run.worker.join();
        result = run.result;
        // Cancel outranks Stop, and Stop outranks the search's own status. After a cancel the
        // worker's result may never have been delivered, so run.result can still be in its initial
        // state.
        result.status = !accepted ? StripNestCancelled
            : run.stopPressed     ? StripNestStopped
                                  : run.result.status;
    } else {
        result.status = StripNestCancelled;
    }
    runTimer.invalidate();
    // The search goes before the context, which drops whatever the worker
    // queued for this page.
    run.search.reset();
    run.context.reset();
    return result;
}
