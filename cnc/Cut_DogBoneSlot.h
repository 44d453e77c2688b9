#pragma once

#include "cnc/Cut_Cnc.h"

// Slots with relieved corners, cut in passes across their width.
class Cut_DogBoneSlot : public Cut_Cnc
{
public:
    Cut_DogBoneSlot();

    float stepOver;
    int style; // 0 inline, 1 side, 2 minimal

    void ResetToDefaults() override;
    CutSetting* Clone() const override;
    bool CopyValuesFrom(const CutSetting& other) override;
    const DataPropertyMap& GetSchema() const override;
    int GetType() const override { return OpType_DogBoneSlot; }
    float ToolCenterOffset() const override;
    void SetStepOver(float value) override { stepOver = value; }

    static void CopyValues(Cut_DogBoneSlot& destination, const Cut_DogBoneSlot& source);

private:
    void ResetOwn();
};
