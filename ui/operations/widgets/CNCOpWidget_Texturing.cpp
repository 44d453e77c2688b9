/*
 * Edits a texturing cut: it adds rows for the depth and length limits, the variances and the ramp
 * to the depth and pattern groups of the common page, and moves their values to and from a
 * Cut_Texturing. The constructor creates and places the widgets, setupForKind gives them their
 * ranges, and only then can loadKindValues fill them; storeKindValues writes the same set of
 * fields back. The checks compare the limits with each other and the depths with the stock, and
 * only set warnings, so a value that fails them stays in its field.
 */
#include "ui/operations/widgets/CNCOpWidget_Texturing.h"

#include "cnc/CNCProjectSetup.h"
#include "cnc/Cut_Texturing.h"
#include "controls/FieldWarning.h"
#include "controls/QNumEntry.h"
#include "controls/SmartDoubleSpinBox.h"
#include "core/AppContext.h"
#include "core/widgets/SpinBoxValues.h"
#include "ui/operations/widgets/FluteShapeCombo.h"
#include "ui/operations/widgets/OperationPageHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSignalBlocker>

#include <algorithm>

using namespace OperationPage;

// Widgets are created before any row is placed, because a row needs both its entry and its
// warning. The parent group decides where a widget belongs: depths and stepover variance in
// gbDepths, everything about the strokes in gbClearingPattern.
CNCOpWidget_Texturing::CNCOpWidget_Texturing(QWidget* parent)
    : CNCOperationWidget(parent)
{
    neMinDepth = named(new QNumEntry(gbDepths), "neMinDepth");
    fwMinDepth = named(new FieldWarning(gbDepths), "fwMinDepth");
    neMaxDepth = named(new QNumEntry(gbDepths), "neMaxDepth");
    fwMaxDepth = named(new FieldWarning(gbDepths), "fwMaxDepth");
    sbStepoverVariance = named(new QDoubleSpinBox(gbDepths), "sbStepoverVariance");
    neMinLength = named(new QNumEntry(gbClearingPattern), "neMinLength");
    neMaxLength = named(new QNumEntry(gbClearingPattern), "neMaxLength");
    fwMaxLength = named(new FieldWarning(gbClearingPattern), "fwMaxLength");
    neDiscardBelow = named(new QNumEntry(gbClearingPattern), "neDiscardBelow");
    sbLineOverlap = named(new QDoubleSpinBox(gbClearingPattern), "sbLineOverlap");
    cbOffsetAlternate
        = named(new QCheckBox(tr("Offset Alternate Lines"), gbClearingPattern), "cbOffsetAlternate");
    cbDepthShape = named(new QComboBox(gbClearingPattern), "cbDepthShape");
    cbDepthShape->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    sbRampPercent = named(new QDoubleSpinBox(gbClearingPattern), "sbRampPercent");

    const quint64 texturing = only(OpType_Texturing);
    QGridLayout* depths = gridOf(gbDepths);
    // Each inserted row uses the one above as its anchor, so Min Depth has to be in the grid
    // before Max Depth can go below it. The result reads Start, Min, Max.
    insertRowAfter(neStartDepth, tr("Min Depth"), neMinDepth, depths, texturing, QString(), fwMinDepth);
    insertRowAfter(neMinDepth, tr("Max Depth"), neMaxDepth, depths, texturing, QString(), fwMaxDepth);
    addRow(appendRowIndex(depths), tr("Stepover Variance (%)"), sbStepoverVariance, depths, texturing);
    QGridLayout* pattern = gridOf(gbClearingPattern);
    addRow(appendRowIndex(pattern), tr("Min Length"), neMinLength, pattern, texturing);
    addRow(
        appendRowIndex(pattern), tr("Max Length"), neMaxLength, pattern, texturing, QString(), fwMaxLength);
    addRow(appendRowIndex(pattern), tr("Discard Below"), neDiscardBelow, pattern, texturing);
    addRow(appendRowIndex(pattern), tr("Line Overlap (%)"), sbLineOverlap, pattern, texturing);
    // The check box and the shape combo have no separate label, so they span both columns and go
    // straight into the grid. appendRowIndex is asked again for each row, which keeps them in the
    // order of these calls.
    pattern->addWidget(cbOffsetAlternate, appendRowIndex(pattern), 0, 1, 2);
    pattern->addWidget(cbDepthShape, appendRowIndex(pattern), 0, 1, 2);
    addRow(appendRowIndex(pattern), tr("Ramp % of line"), sbRampPercent, pattern, texturing);

    // The fields that validate compares report their edits, as does the depth shape. The other
    // fields added here have no connection and are simply read when storeKindValues runs.
    connect(cbDepthShape, &QComboBox::currentIndexChanged, this, &CNCOperationWidget::onCutValueEdited);
    for (QNumEntry* entry : { neMinDepth, neMaxDepth, neMinLength, neMaxLength })
        connect(entry, &QNumEntry::editingFinished, this, &CNCOperationWidget::onCutValueEdited);
}

// Ranges come first, since loading values into a field that still has its default range could clip
// them: a QDoubleSpinBox starts at 0 to 99.99 and would turn a line overlap of -20 into 0.
void CNCOpWidget_Texturing::setupForKind(int newKind)
{
    setupLengthEntry(neMinDepth, 0.0f, 50.0f, 0.0f, 2.0f, 2);
    setupLengthEntry(neMaxDepth, 0.0f, 50.0f, 0.0f, 2.0f, 2);
    percentOfStock(neMinDepth);
    percentOfStock(neMaxDepth);
    setupLengthEntry(neMinLength, 0.0f, 600.0f, 0.0f, 24.0f, 1);
    setupLengthEntry(neMaxLength, 0.0f, 600.0f, 0.0f, 24.0f, 1);
    setupLengthEntry(neDiscardBelow, 0.0f, 300.0f, 0.0f, 12.0f, 1);
    SetSpinBoxValuesKeep(sbStepoverVariance, 0.0f, 100.0f, 1.0f, 1);
    SetSpinBoxValuesKeep(sbLineOverlap, -95.0f, 95.0f, 1.0f, 1);
    FillFluteShapeCombo(cbDepthShape, true);
    CNCOperationWidget::setupForKind(newKind);
    // Chosen after the base setup, so that nothing done there can replace the selection.
    setComboByData(cbClearingPattern, 1);
}

// A null operation or one of another type makes the cast null, and the fields then keep what they
// show. The common values go in first, so the raster angle, stepover and stock to leave set at the
// end have the last word.
void CNCOpWidget_Texturing::loadKindValues(CutSetting* operation)
{
    auto* texture = dynamic_cast<Cut_Texturing*>(operation);
    if (!texture) return;
    loadCommonValues(operation);
    setLength(neMinDepth, texture->minDepth);
    setLength(neMaxDepth, texture->maxDepth);
    sbStepoverVariance->setValue(texture->stepOverVariation);
    setLength(neMinLength, texture->minLength);
    setLength(neMaxLength, texture->maxLength);
    setLength(neDiscardBelow, texture->discardBelow);
    sbLineOverlap->setValue(texture->overlapVariation);
    cbOffsetAlternate->setChecked(texture->offsetAlternating);
    setComboByData(cbDepthShape, texture->depthShape);
    sbRampPercent->setValue(texture->entryExitPercent);
    sbRasterAngle->setValue(texture->rasterAngle);
    setLength(neStepoverDistance, texture->stepOver);
    setLength(neStockToLeave, texture->stockToLeave);
}

// Mirrors loadKindValues field by field; a field added to one has to be added to the other or its
// edits are lost.
void CNCOpWidget_Texturing::storeKindValues(CutSetting* operation)
{
    auto* texture = dynamic_cast<Cut_Texturing*>(operation);
    if (!texture) return;
    storeCommonValues(operation);
    texture->minDepth = lengthOf(neMinDepth);
    texture->maxDepth = lengthOf(neMaxDepth);
    // The clamp repeats the limits given to the spin box in setupForKind, here and for the line
    // overlap, so the operation keeps to them whatever the box holds.
    texture->stepOverVariation = std::clamp(float(sbStepoverVariance->value()), 0.0f, 100.0f);
    texture->minLength = lengthOf(neMinLength);
    texture->maxLength = lengthOf(neMaxLength);
    texture->discardBelow = lengthOf(neDiscardBelow);
    texture->overlapVariation = std::clamp(float(sbLineOverlap->value()), -95.0f, 95.0f);
    texture->offsetAlternating = cbOffsetAlternate->isChecked();
    texture->depthShape = comboData(cbDepthShape);
    texture->entryExitPercent = float(sbRampPercent->value());
    texture->rasterAngle = float(sbRasterAngle->value());
    texture->stepOver = lengthOf(neStepoverDistance);
    texture->stockToLeave = lengthOf(neStockToLeave);
}

// The raster angle applies to a texture whatever else is chosen, so its row is enabled without a
// condition.
void CNCOpWidget_Texturing::updateControls()
{
    setRowEnabled(sbRasterAngle, true);
}

void CNCOpWidget_Texturing::afterValueEdited()
{
    validate();
}

void CNCOpWidget_Texturing::updatePreviewPictures()
{
    onRasterAngleChanged();
}

// The start, final depth and spindle checks come from the base page; the two in between cover the
// fields of this one.
void CNCOpWidget_Texturing::validate()
{
    validateStartDepth();
    validateFinalDepth();
    validateDepths();
    validateLengths();
    validateSpindleSpeed();
}

// Min and Max Depth are measured from the start depth. Limits in the wrong order are critical and
// marked on both rows; reaching through the stock is only a plain warning, judged for each row.
void CNCOpWidget_Texturing::validateDepths()
{
    const float start = lengthOf(neStartDepth);
    const float minimum = lengthOf(neMinDepth);
    const float maximum = lengthOf(neMaxDepth);
    if (minimum > maximum) {
        for (FieldWarning* warning : { fwMinDepth, fwMaxDepth }) {
            warning->setCritical(true);
            warning->setMessage(tr("The Max Depth is less than the Min Depth"));
            warning->setShown(true);
        }
        // Leaving here keeps the stock checks from overwriting the message just set on both rows.
        return;
    }
    // Without a known stock thickness, the MaxDepth of a default project setup stands in.
    const float thickness = OperationEditorRules::StockThickness().value_or(CNCProjectSetup().MaxDepth);
    // Severity and text are set again on each pass, since an earlier one may have left the
    // critical message about the order. With a start of 2, limits of 5 and 17 and a stock of 18,
    // the minimum reaches 7 and stays quiet, while the maximum reaches 19 and warns. Reaching
    // exactly 18 does not warn.
    fwMinDepth->setCritical(false);
    fwMinDepth->setMessage(tr("The Min Depth reaches below the bottom of your workpiece"));
    fwMinDepth->setShown(start + minimum > thickness);
    fwMaxDepth->setCritical(false);
    fwMaxDepth->setMessage(tr("The Max Depth reaches below the bottom of your workpiece"));
    fwMaxDepth->setShown(start + maximum > thickness);
}

// One warning serves two faults, and the order of the limits wins: 10 and 0 give the first
// message, 0 and 0 the second. Equal limits above zero pass, which gives strokes of one length.
void CNCOpWidget_Texturing::validateLengths()
{
    const float minimum = neMinLength->valueAsEntered(false);
    const float maximum = neMaxLength->valueAsEntered(false);
    fwMaxLength->setCritical(true);
    fwMaxLength->setMessage(minimum > maximum ? tr("The Max Length is less than the Min Length")
                                              : tr("The Max Length must be greater than zero"));
    fwMaxLength->setShown(minimum > maximum || maximum <= 0.0f);
}
