/*
 * Declares the drilling page, which adds its own fields to the common operation page and overrides
 * the steps for loading, storing, enabling, checking and previewing them.
 */
#pragma once

#include "ui/operations/widgets/CNCOperationWidget.h"

// The page of drilling operations: plunge, peck, spot or countersink holes,
// with the peck, dwell and retract settings and the feed per revolution.
class CNCOpWidget_Drill : public CNCOperationWidget
{
    Q_OBJECT

public:
    explicit CNCOpWidget_Drill(QWidget* parent = nullptr);

    void setupForKind(int kind) override;

    // Holds the operation's pass depth under the name of depth per peck.
    QNumEntry* nePeckDepth = nullptr;
    FieldWarning* fwPeckDepth = nullptr;
    QDoubleSpinBox* sbDwellTime = nullptr;
    QComboBox* cbRetractType = nullptr;
    QDoubleSpinBox* sbRetractRate = nullptr;
    QNumEntry* neRetractDistance = nullptr;
    QNumEntry* neHoleDiameter = nullptr;
    QComboBox* cbDrillType = nullptr;
    QCheckBox* cbUseBitTip = nullptr;
    FieldWarning* fwUseBitTip = nullptr;
    // Calculated from plunge rate and spindle speed for display; it is never stored.
    QLabel* lblFeedPerRev = nullptr;

public slots:
    // Extends the base slot, so the inherited figures are still updated.
    void onFeedsAndSpeedsChanged() override;

protected:
    void loadKindValues(CutSetting* operation) override;
    void storeKindValues(CutSetting* operation) override;
    void applyToolDefaults() override;
    void updateControls() override;
    void updateKindControls() override;
    void afterValueEdited() override;
    void updatePreviewPictures() override;
    void validate() override;
    void validateFinalDepth() override;
    void validateSpindleSpeed() override;

private:
    // Not virtual: it is called from validate and from updateKindControls, as both the depth and
    // the drill type affect it.
    void validatePeckDepth();
};
