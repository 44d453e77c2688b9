#pragma once

#include "ui/operations/widgets/CNCOperationWidget.h"

// The page of V-carvings: an optional depth limit and an optional finish
// stepover, whose distance and percentage of the tool diameter follow each
// other. The inlay pages below share the finish stepover and add their
// depths and gaps instead of the depth limit.
class CNCOpWidget_VCarve : public CNCOperationWidget
{
    Q_OBJECT

public:
    explicit CNCOpWidget_VCarve(QWidget* parent = nullptr);

    void setupForKind(int kind) override;

    // Null on the inlay pages.
    QCheckBox* cbLimitMaxDepth = nullptr;
    QNumEntry* neMaxDepth = nullptr;
    FieldWarning* fwMaxDepth = nullptr;

    QCheckBox* cbUseFinishStepover = nullptr;
    QNumEntry* neFinishDistance = nullptr;
    QDoubleSpinBox* sbFinishPercent = nullptr;
    FieldWarning* fwFinishStepover = nullptr;

public slots:
    void onFinishStepoverDistanceChanged();
    void onFinishStepoverPercentChanged(double percent);

protected:
    CNCOpWidget_VCarve(QWidget* parent, bool depthLimit);

    void loadKindValues(CutSetting* operation) override;
    void storeKindValues(CutSetting* operation) override;
    void updateControls() override { }
    void updateKindControls() override;
    void afterValueEdited() override;
    void updatePreviewPictures() override;
    void validate() override;

    void addFinishStepoverRows(int kind);
    void setupFinishStepover();
    void validateFinishStepover();
    // The largest finish stepover: the diameter for raster clearing, the
    // radius for offset clearing.
    float largestFinishStepover() const;

private:
    void validateMaxDepth();
};

// The plug of a V-carved inlay: the inlay depth, the surface gap and the
// glue gap.
class CNCOpWidget_VCarveInlayPlug : public CNCOpWidget_VCarve
{
    Q_OBJECT

public:
    explicit CNCOpWidget_VCarveInlayPlug(QWidget* parent = nullptr);

    void setupForKind(int kind) override;

    QNumEntry* neInlayDepth = nullptr;
    FieldWarning* fwInlayDepth = nullptr;
    QNumEntry* neSurfaceGap = nullptr;
    FieldWarning* fwSurfaceGap = nullptr;
    QNumEntry* neGlueGap = nullptr;
    FieldWarning* fwGlueGap = nullptr;

protected:
    void loadKindValues(CutSetting* operation) override;
    void storeKindValues(CutSetting* operation) override;
    void updateKindControls() override;
    void validate() override;

private:
    void validateInlay();
};

// The pocket of a V-carved inlay: the inlay depth.
class CNCOpWidget_VCarveInlayPocket : public CNCOpWidget_VCarve
{
    Q_OBJECT

public:
    explicit CNCOpWidget_VCarveInlayPocket(QWidget* parent = nullptr);

    void setupForKind(int kind) override;

    QNumEntry* neInlayDepth = nullptr;
    FieldWarning* fwInlayDepth = nullptr;

protected:
    void loadKindValues(CutSetting* operation) override;
    void storeKindValues(CutSetting* operation) override;
    void updateKindControls() override;
    void validate() override;

private:
    void validateInlay();
};
