/*
 * Declares a pocket variant without fields of its own, which is why it has no CopyValues and
 * relies on the one in Cut_Pocket.
 */
#pragma once

#include "cnc/Cut_Pocket.h"

// 3D relief finishing; rasters by default.
class Cut_Relief : public Cut_Pocket
{
public:
    Cut_Relief();

    void ResetToDefaults() override;
    CutSetting* Clone() const override;
    bool CopyValuesFrom(const CutSetting& other) override;
    const DataPropertyMap& GetSchema() const override;
    int GetType() const override { return OpType_Relief; }
    void FilterShapes(QList<Shape*>& shapes) const override { DropBitmapsFromMixed(shapes); }

private:
    void ResetOwn();
};
