/*
 * Declares a pocket operation that differs from its base in type only.
 */
#pragma once

#include "cnc/Cut_Pocket.h"

// Surfaces up to the shape boundary.
class Cut_Surfacing : public Cut_Pocket
{
public:
    Cut_Surfacing();

    void ResetToDefaults() override;
    CutSetting* Clone() const override;
    bool CopyValuesFrom(const CutSetting& other) override;
    const DataPropertyMap& GetSchema() const override;
    // CopyKindFrom compares this value, so a plain pocket is refused as a source.
    int GetType() const override { return OpType_Surfacing; }

private:
    void ResetOwn();
};
