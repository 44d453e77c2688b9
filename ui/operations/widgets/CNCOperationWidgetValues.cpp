// The operation form's values: filling the form from an operation and
// writing it back.
#include "ui/operations/widgets/CNCOperationWidget.h"

#include "app/widgets/LayerIcons.h"
#include "cnc/Cut_DogBoneSlot.h"
#include "cnc/Cut_Face.h"
#include "cnc/Cut_FemalePocket.h"
#include "cnc/Cut_MaleInlay.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Profile.h"
#include "cnc/Cut_RestPocket.h"
#include "cnc/OperationType.h"
#include "controls/QNumEntry.h"
#include "controls/SmartDoubleSpinBox.h"
#include "core/AppContext.h"
#include "ui/operations/OperationEditorRules.h"
#include "ui/operations/widgets/OperationHeader.h"
#include "ui/operations/widgets/VacuumAndCoolantWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// Both lengths are stored in millimetres whatever unit is shown. A combo with no current item
// gives 0 as the tab type, because an invalid QVariant converts to 0.
void storeTabs(
    CNCTabs& tabs, const QGroupBox* group, QNumEntry* size, QNumEntry* height, const QComboBox* type)
{
    tabs.enabled = group->isChecked();
    tabs.size = size->value(UnitMillimetres, false);
    tabs.thickness = height->value(UnitMillimetres, false);
    tabs.tabType = type->currentData().toInt();
}

// Packs two flags into one combo value: 0 direct, 1 trochoidal, 2 trochoidal with half circles.
// The half circle flag counts only with a trochoidal path, so a direct operation that has it set
// loads as 0 and is stored back with the flag cleared.
int toolPathData(bool trochoidal, bool halfCircle)
{
    return trochoidal ? (halfCircle ? 2 : 1) : 0;
}

} // namespace

// Stored rates are multiplied by this for display and divided by it when saved. With a scale of
// 60, a stored 25 shows as 1500, and 1500 is saved as 25. Both directions must use it, or rates
// would drift with each load and save.
float CNCOperationWidget::speedScale() const
{
    return theApp.controlUnits.speedScale;
}

// Lengths are read and compared in millimetres throughout the form, so the display unit does not
// enter into the rules.
float CNCOperationWidget::lengthOf(QNumEntry* entry) const
{
    return entry->value(UnitMillimetres, false);
}

void CNCOperationWidget::setLength(QNumEntry* entry, float millimetres)
{
    entry->setValue(millimetres, UnitMillimetres);
}

// Writes the parts that do not depend on the kind first, then picks the fields by the operation's
// own type. That type, not the form's kind, justifies the static casts below, so a case must cast
// to the class that its type is built from.
void CNCOperationWidget::storeToOperation(CutSetting* operation)
{
    if (!operation) return;
    operation->name = header->nameEdit->text();
    operation->doOutput = header->cbOutput->isChecked();
    operation->paintColor = header->color;
    // Layer settings exist only on Cut_Cnc operations, and others skip them. The index is narrowed
    // to eight bits, so it has to lie between 0 and 255.
    if (auto* cnc = dynamic_cast<Cut_Cnc*>(operation)) {
        cnc->doAutoUseLayer = header->cbAutoUseLayer->isChecked();
        cnc->autoUseLayer = quint8(header->layerIndex);
    }
    operation->vacuum = vacuumCoolant->cbVacuum->isChecked();
    operation->coolant = vacuumCoolant->cbCoolant->isChecked();
    operation->ToolDef = tool;

    switch (operation->GetType()) {
    case OpType_Profile: {
        auto* profile = static_cast<Cut_Profile*>(operation);
        storeCommonValues(profile);
        profile->whichSide = comboData(cbSide);
        profile->stockToLeave = lengthOf(neStockToLeave);
        profile->useTrochoidal = comboData(cbToolPath) != 0;
        profile->halfCircle = comboData(cbToolPath) == 2;
        profile->trochoidDiameter = lengthOf(neTrochoidDiameter);
        profile->trochoidStepSize = lengthOf(neTrochoidStepSize);
        storeTabs(profile->tabs, gbTabs, neTabSize, neTabHeight, cbTabType);
        break;
    }
    case OpType_RestPocket: {
        auto* rest = static_cast<Cut_RestPocket*>(operation);
        // While the pocket has a front link the field shows that operation's tool diameter, and
        // this is then the value stored.
        rest->clearDiameter = lengthOf(neClearToolDiameter);
        rest->useClearedPocket = cbUseClearedPocket->isChecked();
        storePocketValues(rest);
        break;
    }
    case OpType_Pocket:
    case OpType_Surfacing:
    case OpType_Relief:
    case OpType_Roughing:
    case OpType_VCarveClear:
        storePocketValues(static_cast<Cut_Pocket*>(operation));
        break;
    case OpType_DogBoneSlot: {
        auto* slot = static_cast<Cut_DogBoneSlot*>(operation);
        storeCommonValues(slot);
        slot->stepOver = lengthOf(neStepoverDistance);
        slot->style = comboData(cbStyle);
        break;
    }
    case OpType_FemalePocket: {
        auto* female = static_cast<Cut_FemalePocket*>(operation);
        // The allowance is this kind's own field; storePocketValues covers the rest, including the
        // common values.
        female->allowance = lengthOf(neAllowance);
        storePocketValues(female);
        break;
    }
    case OpType_MaleInlay: {
        auto* male = static_cast<Cut_MaleInlay*>(operation);
        storeCommonValues(male);
        male->allowance = lengthOf(neAllowance);
        storeTabs(male->tabs, gbTabs, neTabSize, neTabHeight, cbTabType);
        break;
    }
    case OpType_Face: {
        auto* face = static_cast<Cut_Face*>(operation);
        face->faceClearancePcnt = float(sbClearancePercent->value());
        storePocketValues(face);
        break;
    }
    case OpType_Bore: {
        // A bore is held as a Cut_Profile, but only its stock to leave is taken from the profile
        // fields.
        auto* bore = static_cast<Cut_Profile*>(operation);
        storeCommonValues(bore);
        bore->stockToLeave = lengthOf(neStockToLeave);
        break;
    }
    default:
        // Kinds without a case here rely on the storeKindValues hook for their own fields, as
        // loadKindValues does on the way in.
        storeCommonValues(operation);
        storeKindValues(operation);
        break;
    }
}

// Operations that are not a Cut_Cnc have none of these fields and are left unchanged.
void CNCOperationWidget::storeCommonValues(CutSetting* operation)
{
    auto* cnc = dynamic_cast<Cut_Cnc*>(operation);
    if (!cnc) return;
    // A depth the chain's primary holds for the operation is stored as
    // shown, in millimetres. The final depth a V-carve clearing is shown is
    // worked out from its partner when it is cut: the clearing keeps its own.
    if (linkedStartDepth) {
        cnc->startDepth = *linkedStartDepth;
        // A negative percentage marks the depth as a plain length: loadCommonValues then takes the
        // millimetres instead.
        cnc->startDepth_pcnt = -1.0f;
    } else if (!startDepthDictated) {
        // The length and the percentage are stored side by side, and on loading a percentage
        // within range wins. A depth that is dictated but has no linked value matches neither
        // branch, so the operation keeps its own.
        cnc->startDepth = lengthOf(neStartDepth);
        cnc->startDepth_pcnt = neStartDepth->value(UnitPercent, false);
    }
    if (linkedFinalDepth) {
        cnc->finalDepth = *linkedFinalDepth;
        cnc->finalDepth_pcnt = -1.0f;
    } else if (!finalDepthDictated) {
        cnc->finalDepth = lengthOf(neFinalDepth);
        cnc->finalDepth_pcnt = neFinalDepth->value(UnitPercent, false);
    }
    cnc->passDepth = lengthOf(nePassDepth);
    cnc->rampAngle = float(sbRampAngle->value());
    cnc->cutDirection = comboData(cbCutDirection);
    cnc->cutEntryType = comboData(cbEntryType);
    cnc->depthOrder = comboData(cbCutOrder);
    cnc->feedRate = float(sbFeedRate->value()) / speedScale();
    cnc->rampRate = float(sbRampFeed->value()) / speedScale();
    cnc->plungeRate = float(sbPlunge->value()) / speedScale();
    cnc->spindleSpeed = float(sbSpindleSpeed->value());
}

// The shared part for kinds built on Cut_Pocket. It stores the common values itself, so callers
// add only the fields that are their own.
void CNCOperationWidget::storePocketValues(Cut_Pocket* pocket)
{
    storeCommonValues(pocket);
    pocket->pocketMethod = comboData(cbClearingPattern);
    pocket->stepOver = lengthOf(neStepoverDistance);
    pocket->rasterAngle = float(sbRasterAngle->value());
    pocket->stockToLeave = lengthOf(neStockToLeave);
    pocket->outlinePass = comboData(cbOutlinePass);
    pocket->useInitialFeedScale = cbUseInitialFeedScale->isChecked();
    pocket->initialFeedScale = float(sbInitialFeedScale->value());
    // Undoes toolPathData: data 2 sets both flags, 1 only the first and 0 neither.
    pocket->useTrochoidal = comboData(cbToolPath) != 0;
    pocket->halfCircle = comboData(cbToolPath) == 2;
    pocket->trochoidDiameter = lengthOf(neTrochoidDiameter);
    pocket->trochoidStepSize = lengthOf(neTrochoidStepSize);
}

// Fills the form in a fixed order: the tool, the header, the fields of the kind, and last the
// values and states derived from them. The tool comes first because the stepover and the
// trochoidal limits are worked out from its diameter.
void CNCOperationWidget::loadFromOperation(CutSetting* operation)
{
    if (!operation) return;
    const int toolKind = operation->ToolDef.type;
    // Each bit of the mask stands for one tool kind. The range test keeps the shift within 32
    // bits, and a kind outside it counts as not excluded.
    const bool excluded = toolKind >= 0 && toolKind < 32 && (excludedToolKinds >> toolKind) & 1;
    // Only a nameless tool of an excluded kind counts as no tool. With mask 8, a nameless tool of
    // kind 3 is rejected, while a named one of the same kind is still shown.
    hasTool = !operation->ToolDef.name.isEmpty() || !excluded;

    tool = operation->ToolDef;
    tool.BuildDepthTable();
    updateToolDisplay();

    auto* cnc = dynamic_cast<Cut_Cnc*>(operation);
    header->color = operation->paintColor;
    // An operation that is not a Cut_Cnc has no layer of its own and shows layer 0.
    header->layerIndex = cnc ? cnc->autoUseLayer : 0;
    header->pbColor->setIcon(OperationHeader::colorIcon(header->color));
    header->cbAutoUseLayer->setChecked(cnc && cnc->doAutoUseLayer);
    header->nameEdit->setText(operation->name);
    header->cbOutput->setChecked(operation->doOutput);
    header->pbLayer->setIconSize(QSize(30, 20));
    header->pbLayer->setIcon(LayerIcon(header->layerIndex));

    vacuumCoolant->cbVacuum->setChecked(operation->vacuum);
    vacuumCoolant->cbCoolant->setChecked(operation->coolant);

    switch (operation->GetType()) {
    case OpType_Profile: {
        auto* profile = static_cast<Cut_Profile*>(operation);
        loadCommonValues(profile);
        setComboByData(cbSide, profile->whichSide);
        setLength(neStockToLeave, profile->stockToLeave);
        setComboByData(cbToolPath, toolPathData(profile->useTrochoidal, profile->halfCircle));
        setLength(neTrochoidDiameter, profile->trochoidDiameter);
        setLength(neTrochoidStepSize, profile->trochoidStepSize);
        // "Helical" exists only once the path is trochoidal.
        setComboByData(cbEntryType, profile->cutEntryType);
        setLength(neTabSize, profile->tabs.size);
        setLength(neTabHeight, profile->tabs.thickness);
        setComboByData(cbTabType, profile->tabs.tabType);
        gbTabs->setChecked(profile->tabs.enabled);
        break;
    }
    case OpType_RestPocket: {
        auto* rest = static_cast<Cut_RestPocket*>(operation);
        loadPocketValues(rest);
        cbUseClearedPocket->setChecked(rest->useClearedPocket);
        // With a front link the earlier tool's diameter is known, so it is shown and locked;
        // otherwise the stored diameter can be edited.
        if (rest->frontLink) {
            neClearToolDiameter->setEnabled(false);
            setLength(neClearToolDiameter, rest->frontLink->ToolDef.diameter);
        } else {
            setLength(neClearToolDiameter, rest->clearDiameter);
        }
        // Must follow loadPocketValues, which fills the depth fields from the operation itself and
        // would overwrite the primary's depths.
        showLinkedDepths(rest);
        break;
    }
    case OpType_DogBoneSlot: {
        auto* slot = static_cast<Cut_DogBoneSlot*>(operation);
        loadCommonValues(slot);
        setLength(neStepoverDistance, slot->stepOver);
        setComboByData(cbStyle, slot->style);
        break;
    }
    case OpType_FemalePocket: {
        auto* female = static_cast<Cut_FemalePocket*>(operation);
        setLength(neAllowance, female->allowance);
        loadPocketValues(female);
        break;
    }
    case OpType_Pocket:
    case OpType_Surfacing:
    case OpType_Relief:
        loadPocketValues(static_cast<Cut_Pocket*>(operation));
        break;
    case OpType_MaleInlay: {
        auto* male = static_cast<Cut_MaleInlay*>(operation);
        loadCommonValues(male);
        setLength(neAllowance, male->allowance);
        setLength(neTabSize, male->tabs.size);
        setLength(neTabHeight, male->tabs.thickness);
        setComboByData(cbTabType, male->tabs.tabType);
        gbTabs->setChecked(male->tabs.enabled);
        break;
    }
    case OpType_Face: {
        auto* face = static_cast<Cut_Face*>(operation);
        {
            // Keeps slots connected to this field from running while the rest of the form still
            // holds old values.
            const QSignalBlocker blocker(sbClearancePercent);
            sbClearancePercent->setValue(face->faceClearancePcnt);
        }
        loadPocketValues(face);
        break;
    }
    case OpType_Bore: {
        auto* bore = static_cast<Cut_Profile*>(operation);
        loadCommonValues(bore);
        setLength(neStockToLeave, bore->stockToLeave);
        break;
    }
    case OpType_Roughing: {
        // For roughing the same field and the same stockToLeave member are used, but the row is
        // named as a depth.
        setRowLabel(neStockToLeave, tr("Depth to Leave"));
        loadPocketValues(static_cast<Cut_Pocket*>(operation));
        showLinkedDepths(operation);
        break;
    }
    case OpType_VCarveClear:
        loadVCarveClearValues(operation);
        break;
    default:
        loadCommonValues(operation);
        loadKindValues(operation);
        break;
    }

    // Everything here reads several fields at once, so it waits until all are loaded. The
    // percentage is not loaded but derived from the distance, and a distance over the cap is
    // lowered in the form.
    onStepoverDistanceChanged();
    updateControls();
    updatePreviewPictures();
    updateTrochoidalLimits();
    validate();
    onFeedsAndSpeedsChanged();
}

void CNCOperationWidget::loadCommonValues(CutSetting* operation)
{
    auto* cnc = dynamic_cast<Cut_Cnc*>(operation);
    if (!cnc) return;
    const auto depth = [this](QNumEntry* entry, float percent, float millimetres) {
        // A percentage from 0 to 100 takes precedence over the length. The slight excess lets a
        // 100 that was rounded upwards still count, while the stored -1 falls through to
        // millimetres.
        if (percent >= 0.0f && percent <= 100.001f)
            entry->setValue(percent, UnitPercent);
        else
            setLength(entry, millimetres);
    };
    depth(neStartDepth, cnc->startDepth_pcnt, cnc->startDepth);
    depth(neFinalDepth, cnc->finalDepth_pcnt, cnc->finalDepth);
    setLength(nePassDepth, cnc->passDepth);
    sbRampAngle->setValue(cnc->rampAngle);
    setComboByData(cbCutDirection, cnc->cutDirection);
    setComboByData(cbEntryType, cnc->cutEntryType);
    setComboByData(cbCutOrder, cnc->depthOrder);
    sbFeedRate->setValue(cnc->feedRate * speedScale());
    sbRampFeed->setValue(cnc->rampRate * speedScale());
    sbPlunge->setValue(cnc->plungeRate * speedScale());
    sbSpindleSpeed->setValue(cnc->spindleSpeed);
}

// The order matters: the pattern goes in before the stepover that it limits, and the trochoid
// sizes before the path choice that makes use of them.
void CNCOperationWidget::loadPocketValues(Cut_Pocket* pocket)
{
    loadCommonValues(pocket);
    setComboByData(cbClearingPattern, pocket->pocketMethod);
    setLength(neStepoverDistance, pocket->stepOver);
    sbRasterAngle->setValue(pocket->rasterAngle);
    setLength(neStockToLeave, pocket->stockToLeave);
    setComboByData(cbOutlinePass, pocket->outlinePass);
    cbUseInitialFeedScale->setChecked(pocket->useInitialFeedScale);
    sbInitialFeedScale->setValue(pocket->initialFeedScale);
    {
        // The two sizes limit each other through onTrochoidalStepSizeChanged. Blocking both keeps
        // a new value from being capped against one left from before.
        const QSignalBlocker diameter(neTrochoidDiameter);
        const QSignalBlocker step(neTrochoidStepSize);
        setLength(neTrochoidDiameter, pocket->trochoidDiameter);
        setLength(neTrochoidStepSize, pocket->trochoidStepSize);
    }
    setComboByData(cbToolPath, toolPathData(pocket->useTrochoidal, pocket->halfCircle));
    // "Helical" exists only once the path is trochoidal.
    setComboByData(cbEntryType, pocket->cutEntryType);
}

// Shows the primary's depths in locked fields and remembers them. The linked values let
// storeCommonValues write the exact numbers of the primary rather than reading them back from the
// fields.
void CNCOperationWidget::showLinkedDepths(CutSetting* operation)
{
    const CutSetting* primary = operation->LinkPrimary();
    // The chain's primary sets its own depths.
    if (!primary || primary == operation) return;
    const auto* source = dynamic_cast<const Cut_Cnc*>(primary);
    if (!source) return;
    neStartDepth->setEnabled(false);
    neFinalDepth->setEnabled(false);
    setLength(neStartDepth, source->startDepth);
    setLength(neFinalDepth, source->finalDepth);
    startDepthDictated = true;
    finalDepthDictated = true;
    linkedStartDepth = source->startDepth;
    linkedFinalDepth = source->finalDepth;
}

// Unlike showLinkedDepths, this sets the dictated flags without linked values, so saving leaves
// the clearing's own depths untouched and what the fields show is for display only.
void CNCOperationWidget::loadVCarveClearValues(CutSetting* operation)
{
    loadPocketValues(static_cast<Cut_Pocket*>(operation));
    const CutSetting* primary = operation->LinkPrimary();
    if (primary && primary != operation) {
        if (const auto* source = dynamic_cast<const Cut_Cnc*>(primary)) {
            neStartDepth->setEnabled(false);
            setLength(neStartDepth, source->startDepth);
            startDepthDictated = true;
        }
        neFinalDepth->setEnabled(false);
        finalDepthDictated = true;
        // If the rules dictate no depth, the locked field keeps the value loaded from the
        // operation.
        const OperationEditorRules::DictatedDepth depth = OperationEditorRules::ClearingFinalDepth(*primary);
        if (depth.dictated) {
            // An unconverted value is already meant for display and must not pass through the
            // millimetre conversion.
            if (depth.unconverted)
                neFinalDepth->setDisplayValue(depth.value);
            else
                setLength(neFinalDepth, depth.value);
            neFinalDepth->setToolTip(depth.tooltip);
        }
    }
    // Locked for every V-carve clearing, linked or not; updateControls does not enable this combo
    // again.
    cbClearingPattern->setEnabled(false);
}
