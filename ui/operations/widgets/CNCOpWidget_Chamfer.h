#pragma once

#include "ui/operations/widgets/CNCOperationWidget.h"

// The page of chamfers: a bevel along shape edges, its width measured from
// the bit's tip or from its contact edge, and the tip's offset.
class CNCOpWidget_Chamfer : public CNCOperationWidget
{
    Q_OBJECT

public:
    explicit CNCOpWidget_Chamfer(QWidget* parent = nullptr);

    void setupForKind(int kind) override;

    QComboBox* cbMeasuredFrom = nullptr;
    QNumEntry* neChamferWidth = nullptr;
    QNumEntry* neTipOffset = nullptr;

protected:
    void loadKindValues(CutSetting* operation) override;
    void storeKindValues(CutSetting* operation) override;
    void updateControls() override { }
    void afterValueEdited() override;
    void updatePreviewPictures() override;
    void validate() override;
};
