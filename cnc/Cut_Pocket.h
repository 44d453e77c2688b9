/*
 * Defines the settings of area clearing and overrides the type, offset, cloning, copying, reset
 * and schema hooks, which its subclasses override in turn.
 */
#pragma once

#include "cnc/Cut_Cnc.h"

// Clears the area inside shapes; the base of the pocket family.
class Cut_Pocket : public Cut_Cnc
{
public:
    Cut_Pocket();

    float stepOver;
    float rasterAngle;
    // ToolCenterOffset moves the centre inward by this on top of the tool radius.
    float stockToLeave;
    float initialFeedScale;
    bool useInitialFeedScale;
    int pocketMethod; // 0 offset, 1 raster
    int outlinePass; // 0 none, 1 before, 2 after
    bool useTrochoidal;
    float trochoidDiameter;
    float trochoidStepSize;
    bool halfCircle;

    void ResetToDefaults() override;
    CutSetting* Clone() const override;
    bool CopyValuesFrom(const CutSetting& other) override;
    const DataPropertyMap& GetSchema() const override;
    int GetType() const override { return OpType_Pocket; }
    float ToolCenterOffset() const override;
    // Called by Cut_Cnc::ApplyToolFeeds with the tool's value, which the version in Cut_Cnc
    // ignores.
    void SetStepOver(float value) override { stepOver = value; }

    static void CopyValues(Cut_Pocket& destination, const Cut_Pocket& source);
    static QString MethodName(int method);

private:
    void ResetOwn();
};
