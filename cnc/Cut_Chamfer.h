/*
 * Extends the Cut_Cnc settings with the side, tip offset, width and starting choice of a bevel,
 * and reports OpType_Chamfer. The fields carry no initialisers here, so the constructor has to set
 * them.
 */
#pragma once

#include "cnc/Cut_Cnc.h"

// A bevel along shape edges, cut with a V-shaped bit.
class Cut_Chamfer : public Cut_Cnc
{
public:
    Cut_Chamfer();

    int whichSide; // 1 inside, 2 outside
    float tipOffset;
    float chamferWidth;
    bool startFromEdge;

    void ResetToDefaults() override;
    CutSetting* Clone() const override;
    bool CopyValuesFrom(const CutSetting& other) override;
    const DataPropertyMap& GetSchema() const override;
    int GetType() const override { return OpType_Chamfer; }
    float ToolCenterOffset() const override;

    static void CopyValues(Cut_Chamfer& destination, const Cut_Chamfer& source);

private:
    void ResetOwn();
};
