/*
 * Declares the rest-pocket settings on top of the pocket's.
 */
#pragma once

#include "cnc/Cut_Pocket.h"

// Clears only what an earlier, larger tool could not reach.
class Cut_RestPocket : public Cut_Pocket
{
public:
    Cut_RestPocket();

    float clearDiameter;
    bool useClearedPocket;

    void ResetToDefaults() override;
    CutSetting* Clone() const override;
    bool CopyValuesFrom(const CutSetting& other) override;
    const DataPropertyMap& GetSchema() const override;
    int GetType() const override { return OpType_RestPocket; }
    // Hides the pocket's CopyValues, so that the KindCopy templates, which call Kind::CopyValues,
    // also copy the two fields above.
    static void CopyValues(Cut_RestPocket& destination, const Cut_RestPocket& source);

private:
    void ResetOwn();
};
