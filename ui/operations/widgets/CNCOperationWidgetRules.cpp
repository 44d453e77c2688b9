// The operation form's rules: enabling, the coupled fields, the chip load,
// the tool choice and the warnings beside the fields.
#include "ui/operations/widgets/CNCOperationWidget.h"

#include "cnc/CNCProjectSetup.h"
#include "cnc/CutSetting.h"
#include "cnc/OperationType.h"
#include "cnc/cncToolLibrary.h"
#include "controls/FieldWarning.h"
#include "controls/QNumEntry.h"
#include "controls/SmartDoubleSpinBox.h"
#include "core/AppContext.h"
#include "ui/operations/OperationEditorRules.h"
#include "ui/operations/widgets/OperationPictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QTransform>

namespace {

// Both depth checks compare with this one value, so they cannot disagree about where the stock
// ends. When the rules report no thickness, the MaxDepth of a default-built CNCProjectSetup stands
// in.
float stockThickness()
{
    return OperationEditorRules::StockThickness().value_or(CNCProjectSetup().MaxDepth);
}

} // namespace

// Tool path data 0 is the direct path, while 1 and 2 are the two trochoidal ones, as toolPathData
// encodes them, so one test for non-zero covers both.
bool CNCOperationWidget::trochoidalPath() const
{
    return comboData(cbToolPath) != 0;
}

// The width depends on the tool, the path choice and the loop diameter, so a change to one of them
// means the stepover has to be worked out again.
float CNCOperationWidget::cuttingWidth() const
{
    return OperationEditorRules::CuttingWidth(
        tool.diameter, trochoidalPath(), neTrochoidDiameter->value(UnitMillimetres, false));
}

float CNCOperationWidget::largestStepover() const
{
    return OperationEditorRules::LargestStepover(cuttingWidth(),
        neTrochoidStepSize->value(UnitMillimetres, false), comboData(cbClearingPattern), trochoidalPath());
}

// Works from the current field values and the kind rather than from what has just changed, so
// slots can call it freely and repeated calls give the same result.
void CNCOperationWidget::updateControls()
{
    const int pattern = comboData(cbClearingPattern);
    const bool raster = pattern == 1;
    const bool offset = pattern == 0;
    setRowEnabled(sbRasterAngle, raster);
    // Only a profile can lose this row, and only while its side data is 0; for other kinds the
    // first test already enables it.
    setRowEnabled(neStockToLeave, kind != OpType_Profile || comboData(cbSide) != 0);
    setRowEnabled(cbOutlinePass, raster);
    setRowEnabled(sbInitialFeedScale, cbUseInitialFeedScale->isChecked() && offset);
    cbUseInitialFeedScale->setEnabled(offset);
    // With a raster the direction matters only if there is an outline pass, and not for relief or
    // roughing: a raster pocket with outline data 1 gets the row, a raster relief does not.
    // Patterns other than 0 and 1 leave the row as it was.
    if (offset)
        setRowEnabled(cbCutDirection, true);
    else if (raster)
        setRowEnabled(cbCutDirection,
            comboData(cbOutlinePass) != 0 && kind != OpType_Relief && kind != OpType_Roughing);
    if (kind == OpType_Bore) {
        const QString tip = tr("Depth to plunge per helical revolution");
        setRowLabel(nePassDepth, tr("Depth Per Rev"));
        nePassDepth->setToolTip(tip);
        if (const RowInfo* info = rowInfo(nePassDepth); info && info->label) info->label->setToolTip(tip);
    }
    const int tabType = comboData(cbTabType);
    setRowEnabled(neTabHeight, gbTabs->isChecked() && (tabType == 1 || tabType == 2));
    // The combo value alone is not enough, because the kind must support trochoidal paths too. The
    // cut order row below takes the opposite state.
    const bool trochoidal = OperationEditorRules::HasTrochoidalPaths(kind) && trochoidalPath();
    setRowEnabled(neTrochoidDiameter, trochoidal);
    setRowEnabled(neTrochoidStepSize, trochoidal);
    setRowEnabled(cbCutOrder, !trochoidal);
}

// The distance leads here and the percentage follows. The field is rewritten only when the
// distance exceeds the cap, so a value within range stays as the user typed it.
void CNCOperationWidget::onStepoverDistanceChanged()
{
    const float width = cuttingWidth();
    const float largest = largestStepover();
    const float distance = lengthOf(neStepoverDistance);
    const OperationEditorRules::Stepover stepover
        = OperationEditorRules::StepoverFromDistance(distance, width, largest);
    if (distance > largest) {
        const QSignalBlocker blocker(neStepoverDistance);
        setLength(neStepoverDistance, stepover.distance);
    }
    {
        // Without the blocker the new percentage could call onStepoverPercentChanged, which would
        // compute the distance again and overwrite what was entered.
        const QSignalBlocker blocker(sbStepoverPercent);
        sbStepoverPercent->setValue(stepover.percent);
    }
    validateStepover();
}

// The mirror of onStepoverDistanceChanged: the percentage leads, and the blocked distance field
// cannot send its own change back.
void CNCOperationWidget::onStepoverPercentChanged(double percent)
{
    const float distance = OperationEditorRules::StepoverDistanceFromPercent(
        float(percent), cuttingWidth(), largestStepover());
    {
        const QSignalBlocker blocker(neStepoverDistance);
        setLength(neStepoverDistance, distance);
    }
    validateStepover();
}

// The step is capped first because largestStepover reads it. The stepover percentage is then kept
// and its distance recomputed for the new cutting width.
void CNCOperationWidget::onTrochoidalDiameterChanged()
{
    onTrochoidalStepSizeChanged();
    if (OperationEditorRules::IsAreaClearing(kind)) onStepoverPercentChanged(sbStepoverPercent->value());
}

void CNCOperationWidget::onTrochoidalStepSizeChanged()
{
    // The step may not exceed the tool diameter plus the loop diameter: with a 6 mm tool and 4 mm
    // loops the limit is 10 mm, so an entry of 12 becomes 10.
    const float limit = tool.diameter + lengthOf(neTrochoidDiameter);
    if (lengthOf(neTrochoidStepSize) > limit) {
        const QSignalBlocker blocker(neTrochoidStepSize);
        setLength(neTrochoidStepSize, limit);
    }
}

void CNCOperationWidget::onToolPathToggled()
{
    // The index is negative when the entry is absent. Testing it both ways keeps "Helical" from
    // being added twice and from being removed when it is not there.
    const int helical = cbEntryType->findData(3);
    if (trochoidalPath()) {
        if (helical < 0) cbEntryType->addItem(tr("Helical"), 3);
    } else if (helical >= 0) {
        cbEntryType->removeItem(helical);
    }
    updateControls();
    // An operation loaded with a direct path has had no trochoidal ranges
    // yet: without them the fields would take any step, down to loops a
    // hair apart that no build can hold.
    updateTrochoidalLimits();
    // Comes last because the cutting width and the stepover cap depend on the path choice and the
    // trochoid fields.
    onStepoverDistanceChanged();
}

void CNCOperationWidget::onFeedsAndSpeedsChanged()
{
    validateSpindleSpeed();
    const bool scribe = tool.type == ToolKind_Scribe;
    const double spindle = sbSpindleSpeed->value();
    // This test precedes the one on the kind, so a stopped spindle is reported for drilling and
    // images as well. A scribe is dragged without turning, so zero is no error for it.
    if (spindle == 0.0) {
        lblChipLoad->setText(scribe ? QObject::tr("Drag") : tr("Invalid"));
        return;
    }
    if (kind == OpType_Drill || kind == OpType_Image || kind == OpType_None) return;
    const UnitInfo& units = theApp.controlUnits;
    // The feed rate is passed as displayed, so the rules must be told whether the current unit
    // type counts it per second or per minute.
    const bool perSecond = units.type == 0 || units.type == 2 || units.type == 4;
    const std::optional<double> load
        = OperationEditorRules::ChipLoad(sbFeedRate->value(), spindle, tool.fluteCount, perSecond);
    if (!load) {
        lblChipLoad->setText(scribe ? QObject::tr("Drag") : tr("Invalid"));
        return;
    }
    const QString suffix = QStringLiteral(" %1").arg(units.abbreviation) + QLatin1Char('/')
        + tr("tooth", "Tooth of a Cutting EndMill");
    // Four significant digits are kept: a load of 0.050812 with the abbreviation "mm" reads
    // "0.05081 mm/tooth" in English.
    lblChipLoad->setText(QString::asprintf("%1.4g", *load) + suffix);
}

// The three feeds are multiplied by the display scale, which storeCommonValues divides out again.
// The angle and the spindle speed are the same in every unit and go in unscaled.
void CNCOperationWidget::applyToolDefaults()
{
    const float scale = speedScale();
    sbFeedRate->setValue(tool.feedRate * scale);
    sbRampFeed->setValue(tool.rampRate * scale);
    sbPlunge->setValue(tool.plungeRate * scale);
    sbRampAngle->setValue(tool.rampAngle);
    sbSpindleSpeed->setValue(tool.spindleSpeed);
    setLength(nePassDepth, tool.passDepth);
    setLength(neStepoverDistance, tool.stepOver);
    // Derives the percentage for the tool's stepover and lowers the distance if it is over the
    // cap.
    onStepoverDistanceChanged();
}

void CNCOperationWidget::updateToolDisplay()
{
    // The labels keep their last contents, so each must be emptied or the details of an earlier
    // tool would remain beside the "no tool" text.
    if (!hasTool) {
        lblToolName->setText(tr("<no tool selected>"));
        lblToolName->setToolTip(QString());
        for (QLabel* label : { lblToolNumber, lblToolDiameter, lblToolLength, lblFluteCount })
            label->clear();
        lblToolPicture->setPixmap(QPixmap());
        return;
    }
    const UnitInfo& units = theApp.controlUnits;
    lblToolName->setText(tool.name);
    lblToolName->setToolTip(tool.name);
    lblToolLength->setText(QStringLiteral("%1 %2").arg(
        QString::number(tool.length * units.distanceScale, 'g', 4), units.abbreviation));
    lblToolNumber->setText(QString::number(tool.index));
    lblToolDiameter->setText(tool.DiameterText(false));
    lblFluteCount->setText(QString::number(tool.fluteCount));
    const QString path = ToolKindIconPath(tool.type);
    if (!path.isEmpty() && QFile::exists(path)) {
        const QPixmap icon = QPixmap(path).scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        lblToolPicture->setPixmap(icon.transformed(QTransform().rotate(270)));
    }
}

void CNCOperationWidget::updateTrochoidalLimits()
{
    if (!trochoidalPath()) return;
    const float limit = OperationEditorRules::TrochoidalLimit(kind, tool.diameter);
    neTrochoidDiameter->setMinMax(0.2f, limit, 0.1f, 1, UnitMillimetres);
    neTrochoidDiameter->setMinMax(0.01f, limit / 25.4f, 0.01f, 2, UnitInches);
    neTrochoidStepSize->setMinMax(0.1f, limit, 0.1f, 1, UnitMillimetres);
    neTrochoidStepSize->setMinMax(0.01f, limit / 25.4f, 0.01f, 2, UnitInches);
    neTrochoidDiameter->valueAsEntered(true);
    neTrochoidStepSize->valueAsEntered(true);
}

// The form changes only once a tool has been accepted and found. Until then the choice is held in
// a local copy, so cancelling or a failed lookup leaves the current tool and fields as they were.
void CNCOperationWidget::onPbSelectToolClicked()
{
    if (!toolPicker) return;
    ToolPickRequest request;
    request.excludedKinds = quint32(excludedToolKinds);
    // A project tool is handed over whole, while any other is identified to the picker by its
    // guid.
    if (tool.projectTool) {
        request.byTool = true;
        request.tool = tool;
    } else {
        request.guid = tool.EnsureGuid();
    }
    const ToolPickResult result = toolPicker(this, request);
    if (!result.accepted) return;

    cncToolDef chosen;
    if (result.outsideLibrary) {
        chosen = result.tool;
        chosen.UpdateHash();
    } else {
        const cncToolLibrary& library = theApp.toolLibrary ? *theApp.toolLibrary : cncToolLibrary::App();
        QString category = result.category;
        if (!library.FindTool(category, result.guid, chosen)) return;
        // The operation's copy must not pass for the library's tool.
        chosen.guid.clear();
        chosen.EnsureGuid();
        chosen.projectTool = true;
    }
    tool = chosen;
    // The steps below read the new tool, so it must be in place first: the defaults fill the
    // fields, the limits use its diameter and the warnings judge the result.
    tool.BuildDepthTable();
    hasTool = true;
    applyToolDefaults();
    updateToolDisplay();
    updateControls();
    validate();
    updateTrochoidalLimits();
    afterToolSelected();
    // Validated again because the afterToolSelected hook may have changed fields since the first
    // check.
    validate();
    emit toolSelected();
}

void CNCOperationWidget::onTabsToggled()
{
    updateControls();
}

void CNCOperationWidget::onCbTabTypeChanged(int)
{
    updateControls();
}

void CNCOperationWidget::onCbUseInitialFeedScaleClicked()
{
    updateControls();
}

void CNCOperationWidget::onCutOptionChanged(int)
{
    updateControls();
    updatePreviewPictures();
    updateKindControls();
}

void CNCOperationWidget::onClearingPatternChanged(int)
{
    // The stepover cap depends on the pattern, so the distance is brought within it before the
    // controls and pictures are refreshed.
    onStepoverDistanceChanged();
    updateControls();
    updatePreviewPictures();
    updateKindControls();
}

void CNCOperationWidget::onCutValueEdited()
{
    validate();
    afterValueEdited();
}

void CNCOperationWidget::onRadiusClearancePercentChanged()
{
    updateControls();
}

// The start depth is checked for every kind. The switch then adds the checks that apply, so a kind
// that falls to the default gets no others.
void CNCOperationWidget::validate()
{
    validateStartDepth();
    switch (kind) {
    case OpType_Profile:
        validateSide();
        validateFinalDepth();
        validatePassDepth();
        validateSpindleSpeed();
        break;
    case OpType_MaleInlay:
    case OpType_Bore:
        validateFinalDepth();
        validatePassDepth();
        validateSpindleSpeed();
        break;
    case OpType_Chamfer:
        validatePassDepth();
        validateSpindleSpeed();
        break;
    case OpType_Pocket:
    case OpType_RestPocket:
    case OpType_DogBoneSlot:
    case OpType_FemalePocket:
    case OpType_Surfacing:
    case OpType_Face:
    case OpType_Relief:
    case OpType_Roughing:
    case OpType_VCarve:
    case OpType_VCarveClear:
    case OpType_VCarveInlayPlug:
    case OpType_VCarveInlayPocket:
        validateFinalDepth();
        validatePassDepth();
        validateStepover();
        validateSpindleSpeed();
        break;
    default:
        break;
    }
}

void CNCOperationWidget::validateSide()
{
    fwSide->setShown(comboData(cbSide) == -1);
}

void CNCOperationWidget::validateStartDepth()
{
    fwStartDepth->setMessage(tr("The start depth is below the bottom of your workpiece"));
    fwStartDepth->setCritical(false);
    fwStartDepth->setShown(lengthOf(neStartDepth) > stockThickness());
}

void CNCOperationWidget::validateFinalDepth()
{
    const float start = lengthOf(neStartDepth);
    const float final = lengthOf(neFinalDepth);
    // Equal depths count as reversed, since nothing would be cut: start 3 and final 3 is critical.
    // This case takes precedence over reaching through the stock, which is only a plain warning,
    // as with start 0 and final 20 in 18 mm stock.
    const bool reversed = start >= final;
    if (reversed) {
        fwFinalDepth->setMessage(tr("The final depth is less or the same as the start depth."));
        fwFinalDepth->setCritical(true);
    } else {
        fwFinalDepth->setMessage(tr("The bit is set to reach below the bottom of your workpiece"));
        fwFinalDepth->setCritical(false);
    }
    fwFinalDepth->setShown(reversed || final > stockThickness());
}

void CNCOperationWidget::validatePassDepth()
{
    fwPassDepth->setShown(nePassDepth->valueAsEntered(false) == 0.0f);
}

void CNCOperationWidget::validateStepover()
{
    // The small excess over 0.1 makes a percentage of exactly 0.1 count as too low in spite of
    // rounding.
    fwStepover->setShown(lengthOf(neStepoverDistance) <= 0.0f || sbStepoverPercent->value() <= 0.100001);
}

void CNCOperationWidget::validateSpindleSpeed()
{
    // The float 0.1 widened to double is slightly above 0.1, so a box showing 0.1 still counts as
    // low. For a scribe that is normal, and the warning is hidden.
    const bool low = sbSpindleSpeed->value() <= double(0.1f);
    if (low && tool.type == ToolKind_Scribe) {
        lblChipLoad->setText(QObject::tr("Drag"));
        fwSpindleSpeed->setShown(false);
        return;
    }
    fwSpindleSpeed->setShown(low);
}
