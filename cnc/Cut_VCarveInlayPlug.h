/*
 * Declares the plug side of an inlay as a V-carve with three more values.
 */
#pragma once

#include "cnc/Cut_VCarve.h"

// The plug of a V-carved inlay.
class Cut_VCarveInlayPlug : public Cut_VCarve
{
public:
    Cut_VCarveInlayPlug();

    float surfaceGap;
    // The inlay pocket has a field of the same name, but the two classes are siblings and nothing
    // here keeps the values equal.
    float inlayDepth;
    float glueGap;

    void ResetToDefaults() override;
    CutSetting* Clone() const override;
    bool CopyValuesFrom(const CutSetting& other) override;
    const DataPropertyMap& GetSchema() const override;
    int GetType() const override { return OpType_VCarveInlayPlug; }

    static void CopyValues(Cut_VCarveInlayPlug& destination, const Cut_VCarveInlayPlug& source);

private:
    void ResetOwn();
};
