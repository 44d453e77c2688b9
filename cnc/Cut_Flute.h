#pragma once

#include "cnc/Cut_Cnc.h"
#include "cnc/RampProfile.h"

// Grooves along paths whose depth ramps in at the start and out at the end.
class Cut_Flute : public Cut_Cnc
{
public:
    Cut_Flute();

    RampSettings entry;
    RampSettings exit;

    void ResetToDefaults() override;
    CutSetting* Clone() const override;
    bool CopyValuesFrom(const CutSetting& other) override;
    const DataPropertyMap& GetSchema() const override;
    int GetType() const override { return OpType_Flute; }
    bool HasVariableDepth() const override { return true; }

    void BuildRampProfile(double runLength, float depth, QList<DPoint2>& out) const;

    // Side view of the groove's bottom (depth preview) and top view of its
    // half-width (width preview) as the tool sweeps along a ramp profile.
    // scale is raster columns per millimetre; verticalScale sets how finely
    // sloped segments are split and each section is stamped. An empty
    // profile leaves out as it is.
    static void GenerateFluteDepthPreview(const cncToolDef& tool, const QList<DPoint2>& profile,
        QList<DPoint2>& out, float scale, float verticalScale);
    static void GenerateFluteWidthPreview(const cncToolDef& tool, const QList<DPoint2>& profile,
        QList<DPoint2>& out, float scale, float verticalScale);

    static void CopyValues(Cut_Flute& destination, const Cut_Flute& source);

private:
    void ResetOwn();
};
