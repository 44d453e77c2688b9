#pragma once

#include "cnc/Cut_Pocket.h"

// Clears the flat areas of a V-carving; uses the pocket schema itself.
class Cut_VCarveClear : public Cut_Pocket
{
public:
    Cut_VCarveClear();

    void ResetToDefaults() override;
    CutSetting* Clone() const override;
    bool CopyValuesFrom(const CutSetting& other) override;
    const DataPropertyMap& GetSchema() const override;
    int GetType() const override { return OpType_VCarveClear; }

private:
    void ResetOwn();
};
