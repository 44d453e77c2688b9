/*
 * Declares the pocket side of an inlay as a V-carve with one more value.
 */
#pragma once

#include "cnc/Cut_VCarve.h"

// The pocket of a V-carved inlay.
class Cut_VCarveInlayPocket : public Cut_VCarve
{
public:
    Cut_VCarveInlayPocket();

    float inlayDepth;

    void ResetToDefaults() override;
    CutSetting* Clone() const override;
    bool CopyValuesFrom(const CutSetting& other) override;
    const DataPropertyMap& GetSchema() const override;
    int GetType() const override { return OpType_VCarveInlayPocket; }

    // Takes this exact class on both sides, so a plug cannot be passed by mistake.
    static void CopyValues(Cut_VCarveInlayPocket& destination, const Cut_VCarveInlayPocket& source);

private:
    void ResetOwn();
};
