/*
 * Adds one allowance to the pocket settings and swaps in an offset that uses it.
 */
#pragma once

#include "cnc/Cut_Pocket.h"

// The pocket of an inlay.
class Cut_FemalePocket : public Cut_Pocket
{
public:
    Cut_FemalePocket();

    // A larger value makes the offset less negative, which brings the tool centre nearer the wall.
    float allowance;

    void ResetToDefaults() override;
    CutSetting* Clone() const override;
    bool CopyValuesFrom(const CutSetting& other) override;
    const DataPropertyMap& GetSchema() const override;
    int GetType() const override { return OpType_FemalePocket; }
    float ToolCenterOffset() const override;
    static void CopyValues(Cut_FemalePocket& destination, const Cut_FemalePocket& source);

private:
    void ResetOwn();
};
