/*
 * Edits drilling operations, with the drill type deciding which fields count. The constructor adds
 * rows to the common groups and connects them once; setupForKind fills the boxes and sets units
 * and ranges. Loading and storing convert between the operation's values and the units on display.
 * A change of type affects which rows are enabled, the preview picture, the peck warning and what
 * is stored, while a change of feed or spindle speed recalculates the feed per revolution.
 */
#include "ui/operations/widgets/CNCOpWidget_Drill.h"

#include "cnc/CNCProjectSetup.h"
#include "cnc/Cut_Drill.h"
#include "controls/FieldWarning.h"
#include "controls/QNumEntry.h"
#include "controls/SmartDoubleSpinBox.h"
#include "core/AppContext.h"
#include "core/widgets/SpinBoxValues.h"
#include "ui/operations/widgets/OperationPageHelpers.h"
#include "ui/operations/widgets/OperationPictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSignalBlocker>

using namespace OperationPage;

namespace {

// These numbers serve as item data in the type box and are written unchanged to drillEntryType, so
// renumbering them would alter the meaning of operations that already exist.
enum DrillType
{
    Plunge = 0,
    Peck = 1,
    Spot = 2,
    Countersink = 3
};

} // namespace

CNCOpWidget_Drill::CNCOpWidget_Drill(QWidget* parent)
    : CNCOperationWidget(parent)
{
    nePeckDepth = named(new QNumEntry(gbDepths), "nePeckDepth");
    fwPeckDepth = named(new FieldWarning(gbDepths), "fwPeckDepth");
    sbDwellTime = named(new QDoubleSpinBox(gbDepths), "sbDwellTime");
    cbRetractType = named(new QComboBox(gbDepths), "cbRetractType");
    sbRetractRate = named(new QDoubleSpinBox(gbDepths), "sbRetractRate");
    neRetractDistance = named(new QNumEntry(gbDepths), "neRetractDistance");
    neHoleDiameter = named(new QNumEntry(gbDepths), "neHoleDiameter");
    cbDrillType = named(new QComboBox(gbClearingPattern), "cbDrillType");
    cbUseBitTip = named(new QCheckBox(gbClearingPattern), "cbUseBitTip");
    fwUseBitTip = named(new FieldWarning(gbClearingPattern), "fwUseBitTip");
    lblFeedPerRev = named(new QLabel(gbFeeds), "lblFeedPerRev");

    const quint64 drill = only(OpType_Drill);
    // Adds a row below the last one of the group's grid, marked for drilling alone, so the order
    // of the calls below is the order on the page.
    const auto append = [this, drill](QGroupBox* group, const QString& text, QWidget* field,
                            const QString& tip = QString(), QWidget* extra = nullptr) {
        QGridLayout* grid = gridOf(group);
        addRow(appendRowIndex(grid), text, field, grid, drill, tip, extra);
    };
    append(gbDepths, tr("Depth Per Peck"), nePeckDepth, QString(), fwPeckDepth);
    append(gbDepths, tr("Dwell Time"), sbDwellTime);
    append(gbDepths, tr("Retract Type"), cbRetractType);
    append(gbDepths, tr("Retract Rate"), sbRetractRate);
    append(gbDepths, tr("Retract Distance"), neRetractDistance);
    append(gbDepths, tr("Hole Diameter"), neHoleDiameter);
    append(gbClearingPattern, tr("Operation Type"), cbDrillType);
    append(gbClearingPattern, tr("Measure depth from tip"), cbUseBitTip,
        tr("Use the bit's tip instead of the shoulder to measure depth from."), fwUseBitTip);
    append(gbFeeds, tr("Feed Per Revolution"), lblFeedPerRev);

    // Both boxes decide which other fields apply, so they report an option change; the peck depth
    // and the tip box report an edited value.
    connect(cbDrillType, &QComboBox::currentIndexChanged, this, &CNCOperationWidget::onCutOptionChanged);
    connect(cbRetractType, &QComboBox::currentIndexChanged, this, &CNCOperationWidget::onCutOptionChanged);
    connect(nePeckDepth, &QNumEntry::editingFinished, this, &CNCOperationWidget::onCutValueEdited);
    // Qt 6.4 has no checkStateChanged.
    connect(cbUseBitTip, &QCheckBox::stateChanged, this, &CNCOperationWidget::onCutValueEdited);
}

void CNCOpWidget_Drill::setupForKind(int newKind)
{
    const UnitInfo& units = theApp.controlUnits;
    const int mode = units.type > 1 ? UnitInches : UnitMillimetres;
    QNumEntry::setUnitsOfChildren({ nePassDepth, nePeckDepth, neRetractDistance, neHoleDiameter }, mode,
        QStringLiteral(" %1").arg(units.abbreviation));

    // Signals are blocked during the refill, since clear and the first addItem change the index
    // and would run onCutOptionChanged with half-filled boxes.
    const auto fill = [](QComboBox* combo, std::initializer_list<std::pair<QString, int>> items) {
        const QSignalBlocker blocker(combo);
        combo->clear();
        for (const auto& [text, data] : items)
            combo->addItem(text, data);
    };
    fill(cbDrillType,
        { { tr("Plunge"), Plunge }, { tr("Peck"), Peck }, { tr("Spot"), Spot },
            { tr("Countersink"), Countersink } });
    fill(cbRetractType, { { tr("Above Material"), 0 }, { tr("Distance"), 1 } });

    {
        const QSignalBlocker blocker(sbDwellTime);
        SetSpinBoxValuesKeep(sbDwellTime, 0.0f, 99.99f, 1.0f, 2);
    }
    for (QNumEntry* entry : { neRetractDistance, neHoleDiameter, nePeckDepth })
        setupLengthEntry(entry, 0.0f, 100.0f, 0.0f, 4.0f, 2);
    percentOfStock(nePeckDepth);
    units.SetSpeedSpinBox(sbRetractRate, 0.1f, 1000.0f, 5.0f, 2);
    {
        const QSignalBlocker blocker(sbRetractRate);
        sbRetractRate->setSuffix(QStringLiteral(" %1").arg(units.shortSpeedUnit));
    }
    // The base set-up runs last, when the page's own boxes have their items and its entries have
    // their ranges.
    CNCOperationWidget::setupForKind(newKind);
}

void CNCOpWidget_Drill::loadKindValues(CutSetting* operation)
{
    auto* drill = dynamic_cast<Cut_Drill*>(operation);
    if (!drill) return;
    setComboByData(cbDrillType, drill->drillEntryType);
    setComboByData(cbRetractType, drill->drillRetractType);
    cbUseBitTip->setChecked(drill->useBitTip);
    sbDwellTime->setValue(drill->dwellTime);
    // Shown as the stored rate times the scale, and divided by it again on storing: at a scale of
    // 60, a rate of 5 shows as 300 and is saved as 5.
    sbRetractRate->setValue(drill->retractRate * speedScale());
    setLength(neRetractDistance, drill->retractDistance);
    setLength(neHoleDiameter, drill->holeDiameter);
    // For drilling, the operation's pass depth is the depth per peck, so it goes into nePeckDepth
    // and not into the common pass depth field.
    setLength(nePeckDepth, drill->passDepth);
}

void CNCOpWidget_Drill::storeKindValues(CutSetting* operation)
{
    auto* drill = dynamic_cast<Cut_Drill*>(operation);
    if (!drill) return;
    drill->drillEntryType = comboData(cbDrillType);
    drill->drillRetractType = comboData(cbRetractType);
    drill->useBitTip = cbUseBitTip->isChecked();
    // Tests the type written just above, so the new choice counts and not the one the operation
    // had before.
    if (drill->drillEntryType == Spot) {
        // A spot mark has a fixed shape, whatever the depth fields hold.
        drill->startDepth = 0.0f;
        drill->finalDepth = 0.5f;
        drill->passDepth = 0.5f;
        drill->startDepth_pcnt = -1.0f;
        drill->finalDepth_pcnt = -1.0f;
    } else {
        // Covers plunge and countersink as well as peck: the entry's value is saved even while its
        // row is disabled.
        drill->passDepth = lengthOf(nePeckDepth);
    }
    drill->dwellTime = float(sbDwellTime->value());
    drill->holeDiameter = lengthOf(neHoleDiameter);
    drill->retractDistance = lengthOf(neRetractDistance);
    drill->retractRate = float(sbRetractRate->value()) / speedScale();
}

// Takes over the plunge rate, spindle speed and pass depth of the tool, the last as the peck
// depth. The base version is not called, so nothing else on the page changes here.
void CNCOpWidget_Drill::applyToolDefaults()
{
    sbPlunge->setValue(tool.plungeRate * speedScale());
    sbSpindleSpeed->setValue(tool.spindleSpeed);
    setLength(nePeckDepth, tool.passDepth);
}

void CNCOpWidget_Drill::onFeedsAndSpeedsChanged()
{
    // The base goes first, so that the texts set below replace whatever it wrote to the same
    // labels.
    CNCOperationWidget::onFeedsAndSpeedsChanged();
    const double spindle = sbSpindleSpeed->value();
    // Guards the division below. A still spindle makes both figures invalid, whereas a plunge rate
    // of 0 further down affects the feed per revolution alone.
    if (spindle == 0.0) {
        lblFeedPerRev->setText(tr("Invalid"));
        lblChipLoad->setText(tr("Invalid"));
        return;
    }
    const UnitInfo& units = theApp.controlUnits;
    const bool perSecond = units.type == 0 || units.type == 2 || units.type == 4;
    // The spindle speed is per minute and has to match the time unit of the plunge rate. With a
    // rate per second, 12000 rpm is 200 turns a second, so a plunge of 5 gives 5 / 200 = 0.025 per
    // revolution.
    const double revolutions = perSecond ? spindle / 60.0 : spindle;
    const double plunge = sbPlunge->value();
    if (plunge == 0.0) {
        lblFeedPerRev->setText(tr("Invalid"));
        return;
    }
    // Prints four significant digits, so 300 / 18000 appears as 0.01667.
    lblFeedPerRev->setText(QString::asprintf("%1.4g", plunge / revolutions) + QStringLiteral(" ")
        + units.abbreviation + QLatin1Char('/') + tr("rev", "Revolution of the Spindle"));
}

void CNCOpWidget_Drill::updateControls()
{
    // Called first, so the drill type has the last word on the rows below.
    CNCOperationWidget::updateControls();
    const int type = comboData(cbDrillType);
    // Plunge leaves the final depth open, peck adds its own five rows, and countersink has the
    // hole diameter instead. A spot mark enables none of these, as storing gives it fixed depths.
    setRowEnabled(neFinalDepth, type == Plunge || type == Peck);
    setRowEnabled(neHoleDiameter, type == Countersink);
    for (QWidget* row : std::initializer_list<QWidget*> {
             nePeckDepth, cbRetractType, sbDwellTime, sbRetractRate, neRetractDistance })
        setRowEnabled(row, type == Peck);
    cbUseBitTip->setEnabled(type != Countersink);
}

void CNCOpWidget_Drill::updateKindControls()
{
    // The warning depends on the drill type as well as on the depth, so it has to follow a change
    // of type too.
    validatePeckDepth();
}

void CNCOpWidget_Drill::afterValueEdited()
{
    validate();
}

void CNCOpWidget_Drill::updatePreviewPictures()
{
    const int type = comboData(cbDrillType);
    // A type outside the list falls back to the plunge picture.
    const QString key = type == Peck ? QStringLiteral("Drill_Peck")
        : type == Spot               ? QStringLiteral("Drill_Spot")
        : type == Countersink        ? QStringLiteral("Drill_Countersink")
                                     : QStringLiteral("Drill_Plunge");
    lblPatternPicture->setPixmap(loadOperationPicture(key, devicePixelRatioF()));
}

void CNCOpWidget_Drill::validate()
{
    validateStartDepth();
    validateFinalDepth();
    validatePeckDepth();
    validateSpindleSpeed();
}

void CNCOpWidget_Drill::validatePeckDepth()
{
    // A peck depth of 0 would never advance, but it matters for peck drilling alone, so other
    // types hide the warning.
    fwPeckDepth->setShown(comboData(cbDrillType) == Peck && nePeckDepth->valueAsEntered(false) == 0.0f);
}

void CNCOpWidget_Drill::validateFinalDepth()
{
    const float start = lengthOf(neStartDepth);
    // Compares the depth the bit really reaches, which depends on the tool and on whether depth is
    // measured from its tip, and not simply the number entered.
    const float bottom = cncToolDef::DepthWithTip(tool, lengthOf(neFinalDepth), cbUseBitTip->isChecked());
    // Equal depths count as reversed, since nothing would be drilled: start 3 and bottom 3 is
    // critical. This case takes precedence over the message about passing through the workpiece.
    const bool reversed = start >= bottom;
    if (reversed) {
        fwFinalDepth->setMessage(tr("The final depth is less or the same as the start depth."));
        fwFinalDepth->setCritical(true);
    } else {
        fwFinalDepth->setMessage(tr("The bit is set to reach below the bottom of your workpiece"));
        fwFinalDepth->setCritical(false);
    }
    // Without a known stock the limit is the MaxDepth of a default project set-up.
    const float thickness = OperationEditorRules::StockThickness().value_or(CNCProjectSetup().MaxDepth);
    // Reaching the underside exactly is accepted: on a 12 mm stock a bottom of 12 shows nothing,
    // while 12.5 brings the milder warning.
    fwFinalDepth->setShown(reversed || bottom > thickness);
}

void CNCOpWidget_Drill::validateSpindleSpeed()
{
    // 0.1f widened to double is slightly more than 0.1, so a box showing exactly 0.1 still gets
    // the warning; a plain 0.1f to double comparison keeps that limit in one place.
    fwSpindleSpeed->setShown(sbSpindleSpeed->value() <= double(0.1f));
}
