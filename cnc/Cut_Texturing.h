#pragma once

#include "cnc/Cut_Cnc.h"

// A surface of short strokes of random length and depth along raster lines.
class Cut_Texturing : public Cut_Cnc
{
public:
    Cut_Texturing();

    float stepOver;
    float rasterAngle;
    float stockToLeave;
    int depthShape; // a ramp shape
    float entryExitPercent;
    float maxDepth;
    float minDepth;
    float maxLength;
    float minLength;
    float discardBelow;
    float stepOverVariation; // percent, 0 to 100
    float overlapVariation; // percent, -95 to 95
    bool offsetAlternating;

    void ResetToDefaults() override;
    CutSetting* Clone() const override;
    bool CopyValuesFrom(const CutSetting& other) override;
    const DataPropertyMap& GetSchema() const override;
    int GetType() const override { return OpType_Texturing; }
    float ToolCenterOffset() const override { return -(ToolDef.diameter * 0.5f + stockToLeave); }
    void SetStepOver(float value) override { stepOver = value; }
    bool HasVariableDepth() const override { return true; }

    // The copy's final depth is its start depth plus its largest stroke depth.
    static void CopyValues(Cut_Texturing& destination, const Cut_Texturing& source);

private:
    void ResetOwn();
};
