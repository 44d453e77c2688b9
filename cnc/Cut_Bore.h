#pragma once

#include "cnc/Cut_Profile.h"

// A circular hole cut from the inside. Its side, tabs and path style stay
// at the constructor's values; only the depth settings and the stock to
// leave are stored.
class Cut_Bore : public Cut_Profile
{
public:
    Cut_Bore();

    void ResetToDefaults() override;
    CutSetting* Clone() const override;
    bool CopyValuesFrom(const CutSetting& other) override;
    const DataPropertyMap& GetSchema() const override;
    int GetType() const override { return OpType_Bore; }
    float ToolCenterOffset() const override;

private:
    void ResetOwn();
};
