/*
 * Edits V-carvings and the plug and pocket of V-carved inlays, with one base page for the finish
 * stepover and two derived pages that add inlay depths and gaps. Constructors build the rows,
 * setupForKind sets ranges and tab order, and the load and store methods copy values to and from
 * the operation. The finish distance is the value that is stored; the percentage is worked out
 * from it and the tool diameter, and each field updates the other with signals blocked. The depth
 * limit fields are null on the inlay pages, so these replace the methods that use them without a
 * check.
 */
#include "ui/operations/widgets/CNCOpWidget_VCarve.h"

#include "cnc/Cut_VCarve.h"
#include "cnc/Cut_VCarveInlayPlug.h"
#include "cnc/Cut_VCarveInlayPocket.h"
#include "controls/FieldWarning.h"
#include "controls/QNumEntry.h"
#include "controls/SmartDoubleSpinBox.h"
#include "core/widgets/SpinBoxValues.h"
#include "ui/operations/widgets/OperationPageHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSignalBlocker>

#include <algorithm>

using namespace OperationPage;

namespace {

// An inlay page's length row with its indicator, below anchor.
QNumEntry* inlayRow(CNCOperationWidget* page, QWidget* anchor, const QString& label, const char* name,
    const char* warningName, FieldWarning*& warning, int kind)
{
    // The entry is returned and the warning comes back through the reference, so one call fills
    // both members of a page. The anchor must already have a row in the depth grid.
    auto* entry = named(new QNumEntry(page->gbDepths), name);
    warning = named(new FieldWarning(page->gbDepths), warningName);
    page->insertRowAfter(anchor, label, entry, gridOf(page->gbDepths), only(kind), QString(), warning);
    QObject::connect(entry, &QNumEntry::editingFinished, page, &CNCOperationWidget::onCutValueEdited);
    return entry;
}

// Sets severity and text even when the warning stays hidden, so the caller needs no separate
// branch for a value that is right again.
void showCritical(FieldWarning* warning, const QString& message, bool shown)
{
    warning->setCritical(true);
    warning->setMessage(message);
    warning->setShown(shown);
}

} // namespace

CNCOpWidget_VCarve::CNCOpWidget_VCarve(QWidget* parent)
    : CNCOpWidget_VCarve(parent, true)
{
}

// The flag lets the inlay pages derive from this one without its depth limit. They get none of the
// rows below and must call addFinishStepoverRows themselves, with their own kind and after their
// own rows.
CNCOpWidget_VCarve::CNCOpWidget_VCarve(QWidget* parent, bool depthLimit)
    : CNCOperationWidget(parent)
{
    if (!depthLimit) return;
    QGridLayout* grid = gridOf(gbDepths);
    cbLimitMaxDepth = named(new QCheckBox(tr("Limit Maximum Depth"), gbDepths), "cbLimitMaxDepth");
    grid->addWidget(cbLimitMaxDepth, appendRowIndex(grid), 0, 1, 2);
    neMaxDepth = named(new QNumEntry(gbDepths), "neMaxDepth");
    fwMaxDepth = named(new FieldWarning(gbDepths), "fwMaxDepth");
    addRow(
        appendRowIndex(grid), tr("Max Depth"), neMaxDepth, grid, only(OpType_VCarve), QString(), fwMaxDepth);
    addFinishStepoverRows(OpType_VCarve);

    connect(neMaxDepth, &QNumEntry::editingFinished, this, &CNCOperationWidget::onCutValueEdited);
    // Qt 6.4 has no checkStateChanged.
    connect(cbLimitMaxDepth, &QCheckBox::stateChanged, this, &CNCOperationWidget::onCutOptionChanged);
}

// Has to run once in the constructor of each page, since setup, loading, storing and validation
// use these four widgets without a null check.
void CNCOpWidget_VCarve::addFinishStepoverRows(int kind)
{
    QGridLayout* grid = gridOf(gbDepths);
    cbUseFinishStepover = named(new QCheckBox(tr("Use Finish Stepover"), gbDepths), "cbUseFinishStepover");
    grid->addWidget(cbUseFinishStepover, appendRowIndex(grid), 0, 1, 2);
    neFinishDistance = named(new QNumEntry(gbDepths), "neFinishDistance");
    sbFinishPercent = named(new QDoubleSpinBox(gbDepths), "sbFinishPercent");
    fwFinishStepover = named(new FieldWarning(gbDepths), "fwFinishStepover");
    addPairRow(tr("Finish Stepover"), neFinishDistance, sbFinishPercent, grid, only(kind), QString(),
        fwFinishStepover);

    connect(cbUseFinishStepover, &QCheckBox::stateChanged, this, &CNCOperationWidget::onCutOptionChanged);
    // The percentage reacts to each change of value, including one made by code, which is why
    // onFinishStepoverDistanceChanged blocks this box before writing to it. The distance reacts
    // only when its editing is finished.
    connect(sbFinishPercent, &QDoubleSpinBox::valueChanged, this,
        &CNCOpWidget_VCarve::onFinishStepoverPercentChanged);
    connect(neFinishDistance, &QNumEntry::editingFinished, this,
        &CNCOpWidget_VCarve::onFinishStepoverDistanceChanged);
}

// Shared by the three pages, each calling it before the base setup. Needs the widgets from
// addFinishStepoverRows.
void CNCOpWidget_VCarve::setupFinishStepover()
{
    setupLengthEntry(neFinishDistance, 0.0f, 100.0f, 0.0f, 4.0f, 2);
    SetSpinBoxValuesKeep(sbFinishPercent, 0.1f, 100.0f, 5.0f, 2);
    // Keeps a change of the box's text from reaching the percentage slot and rewriting the
    // distance.
    const QSignalBlocker blocker(sbFinishPercent);
    sbFinishPercent->setSuffix(QStringLiteral(" %"));
}

// Only for the page with the depth limit, as it uses neMaxDepth and cbLimitMaxDepth unchecked; the
// inlay pages call the setup of CNCOperationWidget directly.
void CNCOpWidget_VCarve::setupForKind(int newKind)
{
    setupLengthEntry(neMaxDepth, 0.0f, 300.0f, 0.0f, 12.0f, 2);
    percentOfStock(neMaxDepth);
    setupFinishStepover();
    CNCOperationWidget::setupForKind(newKind);
    // Each call puts its second widget right after its first, so the chain has to be built from
    // front to back.
    setTabOrder(sbStepoverPercent, cbLimitMaxDepth);
    setTabOrder(cbLimitMaxDepth, neMaxDepth);
    setTabOrder(neMaxDepth, cbUseFinishStepover);
    setTabOrder(cbUseFinishStepover, neFinishDistance);
    setTabOrder(neFinishDistance, sbFinishPercent);
}

// For a tool of diameter 6, a clearing pattern with data 0 allows 3 and any other allows 6.
float CNCOpWidget_VCarve::largestFinishStepover() const
{
    return comboData(cbClearingPattern) != 0 ? tool.diameter : tool.diameter / 2.0f;
}

// Caps the distance, then derives the percentage. With a tool of diameter 6 and offset clearing,
// an entry of 4 is cut to 3 and shows 50 %, while 1.5 is kept and shows 25 %.
void CNCOpWidget_VCarve::onFinishStepoverDistanceChanged()
{
    const float largest = largestFinishStepover();
    float distance = lengthOf(neFinishDistance);
    if (distance > largest) {
        const QSignalBlocker blocker(neFinishDistance);
        setLength(neFinishDistance, largest);
        distance = largest;
    }
    {
        // A diameter of zero would divide by zero, so 100 % is shown instead. The clamp below
        // keeps to the range of the box: a distance of 0 shows 0.1 %, which validateFinishStepover
        // reports.
        const float percent = tool.diameter > 0.0f ? distance / tool.diameter * 100.0f : 100.0f;
        const QSignalBlocker blocker(sbFinishPercent);
        sbFinishPercent->setValue(std::clamp(percent, 0.1f, 100.0f));
    }
    validateFinishStepover();
}

// The reverse direction: 25 % of a diameter of 6 gives 1.5. The result is capped like a typed
// distance.
void CNCOpWidget_VCarve::onFinishStepoverPercentChanged(double percent)
{
    const float distance = std::min(float(percent) / 100.0f * tool.diameter, largestFinishStepover());
    {
        const QSignalBlocker blocker(neFinishDistance);
        // The floor keeps a tiny percentage from giving a distance of almost nothing: 0.1 % of 6
        // is 0.006 and becomes 0.01.
        setLength(neFinishDistance, std::max(distance, 0.01f));
    }
    validateFinishStepover();
}

// Also the first step of loading on the inlay pages, hence the test for the depth limit widgets.
void CNCOpWidget_VCarve::loadKindValues(CutSetting* operation)
{
    auto* carve = dynamic_cast<Cut_VCarve*>(operation);
    if (!carve) return;
    loadCommonValues(operation);
    if (cbLimitMaxDepth) {
        cbLimitMaxDepth->setChecked(carve->useMaxDepth);
        setLength(neMaxDepth, carve->maxDepth);
    }
    cbUseFinishStepover->setChecked(carve->useFinishStepover);
    setLength(neStepoverDistance, carve->stepOver);
    setLength(neFinishDistance, carve->finishStepOver);
    // Called by hand to cap the loaded distance and fill in the percentage, which the operation
    // does not hold. It uses the tool and clearing pattern as they stand after loadCommonValues.
    onFinishStepoverDistanceChanged();
    // The form's own refresh after loading leaves the page's rows alone.
    updateKindControls();
}

// Values of greyed rows are stored too, so a depth or stepover that is switched off is still there
// when switched on again.
void CNCOpWidget_VCarve::storeKindValues(CutSetting* operation)
{
    auto* carve = dynamic_cast<Cut_VCarve*>(operation);
    if (!carve) return;
    storeCommonValues(operation);
    if (cbLimitMaxDepth) {
        carve->useMaxDepth = cbLimitMaxDepth->isChecked();
        carve->maxDepth = lengthOf(neMaxDepth);
    }
    carve->useFinishStepover = cbUseFinishStepover->isChecked();
    carve->stepOver = lengthOf(neStepoverDistance);
    carve->finishStepOver = lengthOf(neFinishDistance);
}

// The finish stepover depends on the depth limit: with the limit off, its check box and both
// fields are greyed, yet the check mark stays. The call from loadKindValues is virtual, so an
// inlay page runs its own version and never gets here with a null cbLimitMaxDepth.
void CNCOpWidget_VCarve::updateKindControls()
{
    const bool limit = cbLimitMaxDepth->isChecked();
    const bool finish = cbUseFinishStepover->isChecked();
    neMaxDepth->setEnabled(limit);
    cbUseFinishStepover->setEnabled(limit);
    setRowEnabled(neFinishDistance, limit && finish);
    setRowEnabled(sbFinishPercent, limit && finish);
    validateMaxDepth();
}

void CNCOpWidget_VCarve::afterValueEdited()
{
    validate();
}

void CNCOpWidget_VCarve::updatePreviewPictures()
{
    onRasterAngleChanged();
}

// The inlay pages replace this list, putting validateInlay in place of the depth limit check.
void CNCOpWidget_VCarve::validate()
{
    validateStartDepth();
    validateFinalDepth();
    validateSpindleSpeed();
    validateFinishStepover();
    validateMaxDepth();
}

void CNCOpWidget_VCarve::validateFinishStepover()
{
    // The percentage is compared with a value just above 0.1, the bottom of its range, so that a
    // box resting there counts as zero in spite of rounding.
    fwFinishStepover->setShown(lengthOf(neFinishDistance) <= 0.0f || sbFinishPercent->value() <= 0.100001);
}

// A depth of zero matters only while the limit is switched on; unticking the box hides the
// warning.
void CNCOpWidget_VCarve::validateMaxDepth()
{
    if (!cbLimitMaxDepth) return;
    showCritical(fwMaxDepth, tr("The Max Depth must be greater than zero."),
        cbLimitMaxDepth->isChecked() && neMaxDepth->valueAsEntered(false) <= 0.0f);
}

// The glue gap is anchored to the surface gap, so that row has to exist first. The finish stepover
// goes to the end of the grid, after the inlay rows.
CNCOpWidget_VCarveInlayPlug::CNCOpWidget_VCarveInlayPlug(QWidget* parent)
    : CNCOpWidget_VCarve(parent, false)
{
    const int kind = OpType_VCarveInlayPlug;
    neInlayDepth
        = inlayRow(this, neStartDepth, tr("Inlay Depth"), "neInlayDepth", "fwInlayDepth", fwInlayDepth, kind);
    neSurfaceGap
        = inlayRow(this, nePassDepth, tr("Surface Gap"), "neSurfaceGap", "fwSurfaceGap", fwSurfaceGap, kind);
    neGlueGap = inlayRow(this, neSurfaceGap, tr("Glue Gap"), "neGlueGap", "fwGlueGap", fwGlueGap, kind);
    addFinishStepoverRows(kind);
}

// Goes past CNCOpWidget_VCarve::setupForKind, whose depth limit widgets this page lacks, and so
// has to call setupFinishStepover itself.
void CNCOpWidget_VCarveInlayPlug::setupForKind(int newKind)
{
    setupLengthEntry(neInlayDepth, 0.0f, 300.0f, 0.0f, 12.0f, 2);
    setupLengthEntry(neSurfaceGap, 0.0f, 25.0f, 0.0f, 1.0f, 2);
    setupLengthEntry(neGlueGap, 0.0f, 25.0f, 0.0f, 1.0f, 2);
    for (QNumEntry* entry : { neInlayDepth, neSurfaceGap, neGlueGap })
        percentOfStock(entry);
    setupFinishStepover();
    CNCOperationWidget::setupForKind(newKind);
    // The list gives the order of the Tab key, linked pair by pair; a new field needs a place in
    // it.
    const QList<QWidget*> order { neStartDepth, neInlayDepth, nePassDepth, neSurfaceGap, neGlueGap,
        cbEntryType, sbRampAngle, sbStepoverPercent, cbUseFinishStepover, neFinishDistance, sbFinishPercent };
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// The shared part comes first, then the three lengths that only a plug has. An operation that is
// no plug leaves those entries as they were.
void CNCOpWidget_VCarveInlayPlug::loadKindValues(CutSetting* operation)
{
    CNCOpWidget_VCarve::loadKindValues(operation);
    if (auto* plug = dynamic_cast<Cut_VCarveInlayPlug*>(operation)) {
        setLength(neInlayDepth, plug->inlayDepth);
        setLength(neSurfaceGap, plug->surfaceGap);
        setLength(neGlueGap, plug->glueGap);
    }
}

void CNCOpWidget_VCarveInlayPlug::storeKindValues(CutSetting* operation)
{
    CNCOpWidget_VCarve::storeKindValues(operation);
    if (auto* plug = dynamic_cast<Cut_VCarveInlayPlug*>(operation)) {
        plug->inlayDepth = lengthOf(neInlayDepth);
        plug->surfaceGap = lengthOf(neSurfaceGap);
        plug->glueGap = lengthOf(neGlueGap);
    }
}

// With no depth limit here, the finish stepover can always be chosen, and only its own check box
// governs the two fields.
void CNCOpWidget_VCarveInlayPlug::updateKindControls()
{
    const bool finish = cbUseFinishStepover->isChecked();
    cbUseFinishStepover->setEnabled(true);
    setRowEnabled(neFinishDistance, finish);
    setRowEnabled(sbFinishPercent, finish);
    validateInlay();
}

void CNCOpWidget_VCarveInlayPlug::validate()
{
    validateStartDepth();
    validateFinalDepth();
    validateSpindleSpeed();
    validateFinishStepover();
    validateInlay();
}

// The glue gap is checked against the inlay depth: at a depth of 5, a gap of 0.5 passes and a gap
// of 5 is reported. A depth of 0 therefore marks the glue gap as well, whatever it is.
void CNCOpWidget_VCarveInlayPlug::validateInlay()
{
    const float depth = neInlayDepth->valueAsEntered(false);
    const float surface = neSurfaceGap->valueAsEntered(false);
    const float glue = neGlueGap->valueAsEntered(false);
    showCritical(fwInlayDepth, tr("The Inlay Depth must be greater than zero."), depth <= 0.0f);
    showCritical(fwSurfaceGap, tr("The Surface Gap must be greater than zero."), surface <= 0.0f);
    showCritical(fwGlueGap, tr("The Glue Gap must be greater than zero, and less than the Inlay Depth."),
        glue <= 0.0f || glue >= depth);
}

CNCOpWidget_VCarveInlayPocket::CNCOpWidget_VCarveInlayPocket(QWidget* parent)
    : CNCOpWidget_VCarve(parent, false)
{
    const int kind = OpType_VCarveInlayPocket;
    neInlayDepth
        = inlayRow(this, neStartDepth, tr("Inlay Depth"), "neInlayDepth", "fwInlayDepth", fwInlayDepth, kind);
    addFinishStepoverRows(kind);
}

// Like the plug, it calls the common setup directly and configures the finish stepover itself;
// only the inlay depth is its own.
void CNCOpWidget_VCarveInlayPocket::setupForKind(int newKind)
{
    setupLengthEntry(neInlayDepth, 0.0f, 300.0f, 0.0f, 12.0f, 2);
    percentOfStock(neInlayDepth);
    setupFinishStepover();
    CNCOperationWidget::setupForKind(newKind);
    const QList<QWidget*> order { neStartDepth, neInlayDepth, nePassDepth, cbUseFinishStepover,
        neFinishDistance, sbFinishPercent };
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void CNCOpWidget_VCarveInlayPocket::loadKindValues(CutSetting* operation)
{
    CNCOpWidget_VCarve::loadKindValues(operation);
    if (auto* pocket = dynamic_cast<Cut_VCarveInlayPocket*>(operation))
        setLength(neInlayDepth, pocket->inlayDepth);
}

void CNCOpWidget_VCarveInlayPocket::storeKindValues(CutSetting* operation)
{
    CNCOpWidget_VCarve::storeKindValues(operation);
    if (auto* pocket = dynamic_cast<Cut_VCarveInlayPocket*>(operation))
        pocket->inlayDepth = lengthOf(neInlayDepth);
}

// The same rule as on the plug: the finish stepover needs no depth limit.
void CNCOpWidget_VCarveInlayPocket::updateKindControls()
{
    const bool finish = cbUseFinishStepover->isChecked();
    cbUseFinishStepover->setEnabled(true);
    setRowEnabled(neFinishDistance, finish);
    setRowEnabled(sbFinishPercent, finish);
    validateInlay();
}

void CNCOpWidget_VCarveInlayPocket::validate()
{
    validateStartDepth();
    validateFinalDepth();
    validateSpindleSpeed();
    validateFinishStepover();
    validateInlay();
}

// A pocket has no gaps, so the depth need only be above zero.
void CNCOpWidget_VCarveInlayPocket::validateInlay()
{
    showCritical(fwInlayDepth, tr("The Inlay Depth must be greater than zero."),
        neInlayDepth->valueAsEntered(false) <= 0.0f);
}
