#pragma once

#include "ui/operations/widgets/CNCOperationWidget.h"

// The page of textures: short strokes along the raster angle whose lengths
// and depths vary between limits, each ramped over a share of its length.
class CNCOpWidget_Texturing : public CNCOperationWidget
{
    Q_OBJECT

public:
    explicit CNCOpWidget_Texturing(QWidget* parent = nullptr);

    void setupForKind(int kind) override;

    QNumEntry* neMinDepth = nullptr;
    FieldWarning* fwMinDepth = nullptr;
    QNumEntry* neMaxDepth = nullptr;
    FieldWarning* fwMaxDepth = nullptr;
    QDoubleSpinBox* sbStepoverVariance = nullptr;
    QNumEntry* neMinLength = nullptr;
    QNumEntry* neMaxLength = nullptr;
    FieldWarning* fwMaxLength = nullptr;
    QNumEntry* neDiscardBelow = nullptr;
    QDoubleSpinBox* sbLineOverlap = nullptr;
    QCheckBox* cbOffsetAlternate = nullptr;
    QComboBox* cbDepthShape = nullptr;
    QDoubleSpinBox* sbRampPercent = nullptr;

protected:
    void loadKindValues(CutSetting* operation) override;
    void storeKindValues(CutSetting* operation) override;
    void updateControls() override;
    void afterValueEdited() override;
    void updatePreviewPictures() override;
    void validate() override;

private:
    void validateDepths();
    void validateLengths();
};
