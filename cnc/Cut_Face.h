/*
 * Adds a clearance percentage to the pocket settings and replaces the pocket's inward offset with
 * an outward one.
 */
#pragma once

#include "cnc/Cut_Pocket.h"

// Faces the stock top, running past the boundary.
class Cut_Face : public Cut_Pocket
{
public:
    Cut_Face();

    // Percent of the tool radius, not the diameter; 0 leaves the offset at one radius.
    float faceClearancePcnt;

    void ResetToDefaults() override;
    CutSetting* Clone() const override;
    bool CopyValuesFrom(const CutSetting& other) override;
    const DataPropertyMap& GetSchema() const override;
    int GetType() const override { return OpType_Face; }
    float ToolCenterOffset() const override;
    static void CopyValues(Cut_Face& destination, const Cut_Face& source);

private:
    void ResetOwn();
};
