/*
 * Runs a nesting job from preparation to the finished layout and shows its figures and picture.
 * Start sets up a fresh session and hands it to a pool task; the watcher's finished signal leads
 * to onPrepared, which starts the search, and the search's snapshots land in onSnapshot. That
 * stores the latest one and marks changed layouts, and the timer turns the mark into a redraw.
 * m_preparing and m_running tell the phases apart, while m_serial, raised in retireSession,
 * separates the snapshots of one run from those of the next.
 */
#include "ui/nesting/FullNestProgressWidget.h"

#include "ui_FullNestProgressWidget.h"

#include "app/UiStyle.h"
#include "core/AppContext.h"
#include "nesting/FullNestEngine.h"
#include "nesting/FullNestJob.h"
#include "nesting/FullNestSession.h"
#include "nesting/Orientations.h"
#include "ui/nesting/FullNestOptionsWidget.h"

#include <QLocale>
#include <QTransform>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

FullNest::Layout EmptyLayout()
{
    return FullNest::Layout {};
}

// The contours turned as a placement says (mirror first), then moved; all in units.
FullNest::Contours Placed(
    const FullNest::Contours& in, double scale, double angle, bool mirrored, double xMm, double yMm)
{
    // QTransform applies these calls from last to first. With scale 100, angle 90, mirroring and a
    // shift of 5 mm in x, the point (10, 0) becomes (-10, 0), then (0, -10), then (500, -10).
    QTransform t;
    t.translate(xMm * scale, yMm * scale);
    t.rotate(angle);
    if (mirrored) t.scale(-1, 1);
    const auto ring = [&](const FullNest::Path64& path) {
        FullNest::Path64 out;
        out.reserve(path.size());
        for (const FullNest::Point64& p : path) {
            const QPointF q = t.map(QPointF(double(p.x), double(p.y)));
            out.push_back(FullNest::Point64(std::llround(q.x()), std::llround(q.y())));
        }
        return out;
    };
    FullNest::Contours out;
    out.reserve(in.size());
    for (const FullNest::Contour& c : in) {
        FullNest::Contour moved;
        moved.outer = ring(c.outer);
        for (const FullNest::Path64& hole : c.holes)
            moved.holes.push_back(ring(hole));
        out.push_back(std::move(moved));
    }
    return out;
}

FullNest::Contours Moved(const FullNest::Contours& in, std::int64_t dx, std::int64_t dy)
{
    FullNest::Contours out = in;
    const auto shift = [&](FullNest::Path64& path) {
        for (FullNest::Point64& p : path) {
            p.x += dx;
            p.y += dy;
        }
    };
    for (FullNest::Contour& c : out) {
        shift(c.outer);
        for (FullNest::Path64& hole : c.holes)
            shift(hole);
    }
    return out;
}

// Whether the preview would draw another layout. Once everything fits, a better
// layout differs only in how compact it is, so density and the last sheet's fill
// count as well as what was placed.
bool SameLayout(const FullNest::Layout& a, const FullNest::Layout& b)
{
    return a.container == b.container && a.stage == b.stage && a.placements.size() == b.placements.size()
        && a.sheets.size() == b.sheets.size() && a.fill == b.fill && a.score == b.score && a.last == b.last
        && a.density == b.density;
}

QRectF BoxMm(const FullNest::Box& box, double scale)
{
    return QRectF(QPointF(double(box.left) / scale, double(box.top) / scale),
        QPointF(double(box.right) / scale, double(box.bottom) / scale));
}

} // namespace

FullNestProgressWidget::FullNestProgressWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::FullNestProgressWidget>())
    , m_session(std::make_unique<FullNestSession>())
{
    ui->setupUi(this);
    m_snapshot.current = EmptyLayout();
    // A coarse timer may fire up to 5 % early, which would repaint a busy preview
    // more often than every 100 ms.
    m_tick.setTimerType(Qt::PreciseTimer);
    m_tick.setInterval(100);
    connect(&m_watcher, &QFutureWatcher<bool>::finished, this, &FullNestProgressWidget::onPrepared);
    connect(&m_tick, &QTimer::timeout, this, &FullNestProgressWidget::onTick);
    connect(ui->rbShowOriginals, &QRadioButton::toggled, this, &FullNestProgressWidget::refreshPreview);
    ui->lblWarning->hide();
    if (theApp.uiStyle)
        ui->lblWarning->setStyleSheet(theApp.uiStyle->styleSheet(QStringLiteral("LabelStatusWarning")));
    emit stateChanged();
}

FullNestProgressWidget::~FullNestProgressWidget()
{
    // A preparation task may still be using the session, so it is handed over here and not
    // destroyed together with the page.
    retireSession();
}

FullNestPreviewWidget* FullNestProgressWidget::preview() const
{
    return ui->canPreview;
}

QString FullNestProgressWidget::statusText() const
{
    return ui->lblStatus->text();
}

int FullNestProgressWidget::outputMode() const
{
    if (ui->rbOutputRow->isChecked()) return 1;
    if (ui->rbOutputGrid->isChecked()) return 2;
    return 0;
}

void FullNestProgressWidget::setOutputMode(int mode)
{
    (mode == 1 ? ui->rbOutputRow : mode == 2 ? ui->rbOutputGrid : ui->rbOutputPages)->setChecked(true);
}

void FullNestProgressWidget::Start(const FullNestJob& job)
{
    // Comes first: the raised serial shuts out snapshots of the previous run before m_snapshot is
    // cleared, and Setup gets an unused session.
    retireSession();
    m_snapshot = FullNest::EngineSnapshot {};
    m_snapshot.current = EmptyLayout();
    ui->canPreview->clear();
    for (QLabel* label : { ui->lblElapsed, ui->lblEvaluations, ui->lblUtilization, ui->lblPlaced,
             ui->lblContainer, ui->lblRotation, ui->lblWarning })
        label->clear();
    ui->lblWarning->hide();
    ui->prgFill->setValue(0);

    const double step = job.EffectiveOptions().rotationStep;
    m_levels.clear();
    // A step of 0, or of a full turn or more, leaves the list empty, and updateLabels then shows
    // the label for step 0.
    if (step > 0 && step < 360)
        for (const double level :
            FullNest::rotationStepLadder(step, job.MakeEngineOptions().progressiveRotation))
            m_levels.append(level);

    QString message;
    if (!m_session->Setup(job, &message)) {
        ui->lblStatus->setText(message);
        emit stateChanged();
        return;
    }
    ui->lblStatus->setText(tr("Preparing shapes..."));
    // A range of 0 to 0 turns the bar into a busy indicator; onPrepared and Stop set it back to 0
    // to 100.
    ui->prgFill->setRange(0, 0);
    m_preparing = true;
    m_state = std::make_shared<PrepareState>();
    FullNestSession* session = m_session.get();
    std::shared_ptr<PrepareState> state = m_state;
    // The task captures the session pointer and the shared state but not the page, so the page can
    // go while it runs. retireSession keeps the session alive until the task ends, and the
    // shared_ptr does the same for the state. Exceptions become error text here, so onPrepared
    // sees a plain false.
    m_watcher.setFuture(QtConcurrent::run([session, state] {
        try {
            return PrepareNest(*session, &state->error, [state] { state->clustering.exchange(true); });
        } catch (const std::exception& e) {
            state->error = tr("Preparing the shapes failed: %1").arg(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            state->error = tr("Preparing the shapes failed.");
        }
        return false;
    }));
    m_tick.start();
    emit stateChanged();
}

void FullNestProgressWidget::onPrepared()
{
    // A stopped or retired preparation can still finish and signal; its result no longer matters.
    if (!m_preparing) return;
    m_preparing = false;
    ui->prgFill->setRange(0, 100);
    // The task has ended, so result() does not block, and error, a plain QString written by the
    // task, can be read without a lock.
    if (!m_watcher.future().result()) {
        ui->lblStatus->setText(m_state ? m_state->error : QString());
        m_tick.stop();
        emit stateChanged();
        return;
    }
    const int n = int(m_session->prepared.unplaceable.size());
    if (n > 0) {
        ui->lblWarning->setText(
            tr("%n part(s) are larger than every container and won't be placed.", nullptr, n));
        ui->lblWarning->show();
    } else {
        ui->lblWarning->clear();
        ui->lblWarning->hide();
    }
    ui->lblStatus->setText(tr("Nesting..."));
    m_running = true;
    m_elapsed.start();
    // The callback needs its own copy of the serial, since m_serial may have moved on by the time
    // a snapshot arrives.
    const quint64 serial = m_serial;
    m_session->Start(this, [this, serial](const FullNest::EngineSnapshot& s) { onSnapshot(s, serial); });
    refreshPreview();
    emit stateChanged();
}

void FullNestProgressWidget::onSnapshot(const FullNest::EngineSnapshot& s, quint64 serial)
{
    // A snapshot still queued from a retired run.
    if (serial != m_serial) return;
    // Must run before m_snapshot is replaced. It just sets a mark, because snapshots can come
    // faster than the preview should redraw; the drawing is left to onTick.
    if (s.finished.size() != m_snapshot.finished.size() || !SameLayout(s.current, m_snapshot.current))
        m_layoutChanged = true;
    m_snapshot = s;
    // Stop and endRunForApply clear m_running, so a late final snapshot is stored but does not
    // replace the status text.
    if (s.done && m_running) {
        m_running = false;
        // The oversize parts were never in the run: with them left out and everything
        // else placed, the warning above says what is missing.
        const int leftovers = int(s.unplaced.size());
        if (leftovers > 0)
            ui->lblStatus->setText(tr("Finished. %n part(s) did not fit.", nullptr, leftovers));
        else if (ui->lblWarning->text().isEmpty())
            ui->lblStatus->setText(tr("Finished. Every part was placed."));
        else
            ui->lblStatus->setText(tr("Finished."));
        updateLabels();
        // The timer is about to stop, so a pending change has to be drawn now.
        if (m_layoutChanged) {
            refreshPreview();
            m_layoutChanged = false;
        }
        m_tick.stop();
    }
    emit stateChanged();
}

void FullNestProgressWidget::onTick()
{
    // While preparing, the task works on the same session that updateLabels would read, so the
    // tick goes no further than the status text.
    if (m_preparing) {
        if (m_state && m_state->clustering.load())
            ui->lblStatus->setText(tr("Finding parts that nest well together..."));
        return;
    }
    if (m_running)
        ui->lblElapsed->setText(
            tr("%1 s").arg(QLocale().toString(double(m_elapsed.elapsed()) / 1000.0, 'f', 1)));
    else
        m_tick.stop();
    updateLabels();
    if (m_layoutChanged) {
        refreshPreview();
        m_layoutChanged = false;
    }
}

void FullNestProgressWidget::updateLabels()
{
    const QLocale locale;
    const FullNest::EngineSnapshot& s = m_snapshot;
    ui->lblEvaluations->setText(locale.toString(qulonglong(s.evaluations)));
    ui->lblPlaced->setText(tr("%1 of %2").arg(s.placed).arg(s.totalCopies));
    // A layout with its own sheets counts those. Otherwise the container being filled is added to
    // the finished ones until the run is done: two finished and one in progress show 3.
    if (!s.current.sheets.empty())
        ui->lblContainer->setText(QString::number(s.current.sheets.size()));
    else
        ui->lblContainer->setText(QString::number(s.finished.size() + (s.done ? 0 : 1)));

    const auto& containers = m_session->prepared.containers;
    const auto areaOf = [&](int k) {
        return k >= 0 && std::size_t(k) < containers.size() ? containers[std::size_t(k)].area : 0.0;
    };
    double used = 0, available = 0;
    // Adds a layout's score as used area against the area of its container or of its sheets.
    // Layouts without placements are left out, so a container just opened does not pull the figure
    // down. Scores of 60 and 45 on two containers of 100 give 52.5 %.
    const auto add = [&](const FullNest::Layout& r) {
        if (r.placements.empty() || r.container < 0) return;
        used += r.score;
        if (r.sheets.empty()) {
            available += areaOf(r.container);
        } else {
            for (const FullNest::SheetUse& sheet : r.sheets)
                available += areaOf(sheet.container);
        }
    };
    for (const FullNest::Layout& r : s.finished)
        add(r);
    add(s.current);
    if (available > 0)
        ui->lblUtilization->setText(tr("%1%").arg(locale.toString(100.0 * used / available, 'f', 1)));
    else
        ui->lblUtilization->clear();

    if (m_levels.isEmpty()) {
        ui->lblRotation->setText(FullNestOptionsWidget::RotationStepLabel(0));
    } else {
        // rotationLevel counts from 0 and the label from 1, so a value of 1 with three levels
        // reads as level 2 of 3. Clamping keeps a value beyond the ladder from reading past the
        // list.
        const int i = std::clamp(s.rotationLevel, 0, int(m_levels.size()) - 1);
        const QString text = FullNestOptionsWidget::RotationStepLabel(m_levels[i]);
        ui->lblRotation->setText(
            m_levels.size() < 2 ? text : tr("%1 (level %2 of %3)").arg(text).arg(i + 1).arg(m_levels.size()));
    }
    double fill = s.current.fill;
    if (!s.current.sheets.empty()) fill = s.current.last;
    ui->prgFill->setValue(int(std::lround(100.0 * std::clamp(fill, 0.0, 1.0))));
}

void FullNestProgressWidget::Stop()
{
    // An unfinished preparation has no layout to show, so its session is retired. A search keeps
    // its session, because the best layout so far stays on show and can still be applied.
    if (m_preparing) {
        retireSession();
        ui->prgFill->setRange(0, 100);
        ui->lblStatus->setText(tr("Stopped."));
        m_tick.stop();
    } else {
        m_session->Stop();
        const bool wasRunning = m_running;
        m_running = false;
        if (wasRunning) ui->lblStatus->setText(tr("Stopped. The best arrangement found is shown."));
        onTick();
    }
    emit stateChanged();
}

void FullNestProgressWidget::endRunForApply()
{
    m_running = false;
    m_tick.stop();
}

// Swaps the session without waiting for a running preparation. A new one takes its place at once,
// since session() and the drawing code dereference m_session without a check, and the detached
// thread becomes the owner of the old one. Raising the serial makes onSnapshot drop what the old
// run still delivers.
void FullNestProgressWidget::retireSession()
{
    m_preparing = false;
    m_running = false;
    ++m_serial;
    m_session->Stop();
    FullNestSession* old = m_session.release();
    m_session = std::make_unique<FullNestSession>();
    QFuture<bool> task = m_watcher.future();
    // The preparation may still use the old session: it goes once that ends.
    std::thread([task, old]() mutable {
        task.waitForFinished();
        delete old;
    }).detach();
}

void FullNestProgressWidget::addLockedShapes(int container, const QPointF& offset)
{
    const FullNest::PreparedNest& p = m_session->prepared;
    if (container < 0 || std::size_t(container) >= p.containers.size()) return;
    const FullNest::Contours outline = ui->rbShowOriginals->isChecked()
        ? m_session->LockedOutline(container)
        : p.containers[std::size_t(container)].obstacles;
    ui->canPreview->addPaths(outline, FullNestPreviewWidget::LockedKind, p.options.scale, offset);
}

void FullNestProgressWidget::addParts(const FullNest::Layout& result, const QList<QPointF>& sheetOffsets)
{
    const FullNest::PreparedNest& p = m_session->prepared;
    const double scale = p.options.scale;
    const auto offsetOfSheet = [&](int sheet) {
        return sheet >= 0 && sheet < sheetOffsets.size() ? sheetOffsets[sheet] : sheetOffsets.value(0);
    };
    if (ui->rbShowOriginals->isChecked()) {
        std::vector<FullNest::ResultPlacement> placed;
        p.expandLayout(result, placed);
        for (const FullNest::ResultPlacement& r : placed) {
            if (r.part < 0 || std::size_t(r.part) >= m_session->partOutlines.size()) continue;
            int sheet = 0;
            // Finds the sheet a part lies on. The placement names the session's container and a
            // copy number, so the prepared entries are matched through pc.container. Without a
            // match, as in a layout that has no sheets, the index stays 0.
            for (std::size_t k = 0; k < result.sheets.size(); ++k) {
                const FullNest::PreparedContainer& pc = p.containers[std::size_t(result.sheets[k].container)];
                if (pc.container == r.container && result.sheets[k].copy == r.sheet) sheet = int(k);
            }
            ui->canPreview->addPaths(
                Placed(m_session->partOutlines[std::size_t(r.part)], scale, r.angle, r.mirrored, r.x, r.y),
                FullNestPreviewWidget::PlacedKind, scale, offsetOfSheet(sheet));
        }
        return;
    }
    for (const FullNest::Placement& q : result.placements) {
        // Contours of an orientation need no further turning, so a whole-number shift in engine
        // units is enough and nothing is rounded.
        const FullNest::Geometry& g = p.geometries[std::size_t(q.geometry)];
        const FullNest::Orientation& o = g.orientations[std::size_t(q.orientation)];
        ui->canPreview->addPaths(
            Moved(o.contours, q.x, q.y), FullNestPreviewWidget::PlacedKind, scale, offsetOfSheet(q.sheet));
    }
}

void FullNestProgressWidget::refreshPreview()
{
    if (!m_session->isPrepared() || m_session->prepared.containers.empty()) return;
    const FullNest::PreparedNest& p = m_session->prepared;
    FullNest::Layout result = m_snapshot.current;
    // Falls back from the current layout to the last finished one, and failing that to container
    // 0, so that the index used below is not negative.
    if (result.container < 0) {
        if (!m_snapshot.finished.empty() && m_snapshot.finished.back().container >= 0)
            result = m_snapshot.finished.back();
        else
            result.container = 0;
    }
    if (!result.sheets.empty()) {
        showAllSheets(result);
        return;
    }
    ui->canPreview->clear();
    const double scale = p.options.scale;
    const FullNest::PreparedContainer& pc = p.containers[std::size_t(result.container)];
    const FullNest::Contours& outline = m_session->containers[std::size_t(pc.container)].contours;
    ui->canPreview->addPaths(outline, FullNestPreviewWidget::ContainerKind, scale, QPointF());
    addLockedShapes(result.container, QPointF());
    addParts(result, { QPointF() });
    const FullNest::Box box = FullNest::ContoursBox(outline);
    if (!box.IsEmpty()) ui->canPreview->setBounds(BoxMm(box, scale));
}

// Lays the sheets out in a nearly square grid: five sheets give ceil(2.24) = 3 columns and so two
// rows. The largest width and height, plus 5 %, make one common cell, so boxes of different sizes
// do not overlap.
void FullNestProgressWidget::showAllSheets(const FullNest::Layout& result)
{
    const FullNest::PreparedNest& p = m_session->prepared;
    const double scale = p.options.scale;
    const int n = int(result.sheets.size());
    const int columns = int(std::ceil(std::sqrt(double(n))));
    double cellW = 0, cellH = 0;
    QList<QRectF> boxes;
    for (const FullNest::SheetUse& sheet : result.sheets) {
        const QRectF box = BoxMm(p.containers[std::size_t(sheet.container)].box, scale);
        boxes.append(box);
        cellW = std::max(cellW, box.width());
        cellH = std::max(cellH, box.height());
    }
    cellW *= 1.05;
    cellH *= 1.05;
    QList<QPointF> offsets;
    QRectF all;
    for (int i = 0; i < n; ++i) {
        // Rows go towards negative y, which is down in an unmirrored view. With 3 columns and
        // cells of 105 by 52.5, index 4 falls in column 1, row 1 and gets the origin (105, -52.5).
        const QPointF origin((i % columns) * cellW, -(i / columns) * cellH);
        const QPointF offset = origin - boxes[i].topLeft();
        offsets.append(offset);
        all = all.united(boxes[i].translated(offset));
    }
    ui->canPreview->clear();
    // Containers go in before the parts, because the preview paints items in the order they were
    // added and later ones cover earlier ones.
    for (int i = 0; i < n; ++i) {
        const int k = result.sheets[std::size_t(i)].container;
        const FullNest::PreparedContainer& pc = p.containers[std::size_t(k)];
        ui->canPreview->addPaths(m_session->containers[std::size_t(pc.container)].contours,
            FullNestPreviewWidget::ContainerKind, scale, offsets[i]);
        addLockedShapes(k, offsets[i]);
    }
    addParts(result, offsets);
    ui->canPreview->setBounds(all);
}
