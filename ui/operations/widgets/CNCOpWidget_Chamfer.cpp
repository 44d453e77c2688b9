/*
 * Adds the chamfer's reference edge, width and tip offset to the common operation page. The
 * constructor places the fields in the depth group, setupForKind gives them units, ranges and
 * items, and the load and store methods then copy values between an operation and the page. An
 * edit leads to validate, which runs the inherited checks.
 */
#include "ui/operations/widgets/CNCOpWidget_Chamfer.h"

#include "cnc/Cut_Chamfer.h"
#include "controls/QNumEntry.h"
#include "core/AppContext.h"
#include "ui/operations/widgets/OperationPageHelpers.h"
#include "ui/operations/widgets/OperationPictures.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>

using namespace OperationPage;

CNCOpWidget_Chamfer::CNCOpWidget_Chamfer(QWidget* parent)
    : CNCOperationWidget(parent)
{
    cbMeasuredFrom = named(new QComboBox(gbDepths), "cbMeasuredFrom");
    neChamferWidth = named(new QNumEntry(gbDepths), "neChamferWidth");
    neTipOffset = named(new QNumEntry(gbDepths), "neTipOffset");
    QGridLayout* grid = gridOf(gbDepths);
    const quint64 chamfer = only(OpType_Chamfer);
    // Inserted directly below the start depth because it says what that depth refers to; the other
    // two rows go to the end of the group.
    insertRowAfter(neStartDepth, tr("Measured From"), cbMeasuredFrom, grid, chamfer);
    addRow(appendRowIndex(grid), tr("Chamfer Width"), neChamferWidth, grid, chamfer);
    addRow(appendRowIndex(grid), tr("Tip Offset"), neTipOffset, grid, chamfer);
}

void CNCOpWidget_Chamfer::setupForKind(int newKind)
{
    const UnitInfo& units = theApp.controlUnits;
    QNumEntry::setUnitsOfChildren({ neChamferWidth, neTipOffset },
        units.type > 1 ? UnitInches : UnitMillimetres, QStringLiteral(" %1").arg(units.abbreviation));
    // Each entry gets two ranges, one per unit mode, so both are ready whichever mode was chosen
    // above. The inch step 0.03125 is 1/32.
    neChamferWidth->setMinMax(0.0f, 50.0f, 0.25f, 2, UnitMillimetres);
    neChamferWidth->setMinMax(0.0f, 2.0f, 0.03125f, 5, UnitInches);
    neTipOffset->setMinMax(0.0f, 12.0f, 0.25f, 2, UnitMillimetres);
    neTipOffset->setMinMax(0.0f, 0.5f, 0.03125f, 5, UnitInches);
    {
        // Clearing and refilling changes the current index, which must not pass for a choice by
        // the user.
        const QSignalBlocker blocker(cbMeasuredFrom);
        cbMeasuredFrom->clear();
        cbMeasuredFrom->addItem(tr("Bit Tip"), 0);
        cbMeasuredFrom->addItem(tr("Contact Edge"), 1);
    }
    CNCOperationWidget::setupForKind(newKind);
    // Set after the base set-up, so that this choice is the one that stands.
    setComboByData(cbClearingPattern, 1);
}

void CNCOpWidget_Chamfer::loadKindValues(CutSetting* operation)
{
    auto* chamfer = dynamic_cast<Cut_Chamfer*>(operation);
    // An operation of another kind leaves the page as it is; storeKindValues likewise leaves such
    // an operation unchanged.
    if (!chamfer) return;
    loadCommonValues(operation);
    setComboByData(cbSide, chamfer->whichSide);
    // The flag is turned into the item data 1 or 0, and storing turns any value but 0 back into
    // true.
    setComboByData(cbMeasuredFrom, chamfer->startFromEdge ? 1 : 0);
    setLength(neChamferWidth, chamfer->chamferWidth);
    setLength(neTipOffset, chamfer->tipOffset);
}

void CNCOpWidget_Chamfer::storeKindValues(CutSetting* operation)
{
    auto* chamfer = dynamic_cast<Cut_Chamfer*>(operation);
    if (!chamfer) return;
    storeCommonValues(operation);
    chamfer->whichSide = comboData(cbSide);
    chamfer->startFromEdge = comboData(cbMeasuredFrom) != 0;
    chamfer->chamferWidth = lengthOf(neChamferWidth);
    chamfer->tipOffset = lengthOf(neTipOffset);
}

void CNCOpWidget_Chamfer::afterValueEdited()
{
    validate();
}

void CNCOpWidget_Chamfer::updatePreviewPictures()
{
    const int side = comboData(cbSide);
    // Any side other than 1 or 2 shows the picture for a side not yet chosen.
    const QString key = side == 1 ? QStringLiteral("Chamfer_Inside")
        : side == 2               ? QStringLiteral("Chamfer_Outside")
                                  : QStringLiteral("Profile_SideNotSet");
    lblPatternPicture->setPixmap(loadOperationPicture(key, devicePixelRatioF()));
}

void CNCOpWidget_Chamfer::validate()
{
    validateStartDepth();
    validateFinalDepth();
    validateSpindleSpeed();
}
