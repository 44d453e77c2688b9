#pragma once

#include "cnc/CNCTabs.h"
#include "cnc/Cut_Cnc.h"

// The part that fits an inlay pocket; the builder makes no toolpath for it.
class Cut_MaleInlay : public Cut_Cnc
{
public:
    Cut_MaleInlay();

    float allowance;
    CNCTabs tabs;

    void ResetToDefaults() override;
    CutSetting* Clone() const override;
    bool CopyValuesFrom(const CutSetting& other) override;
    const DataPropertyMap& GetSchema() const override;
    int GetType() const override { return OpType_MaleInlay; }
    float ToolCenterOffset() const override { return ToolDef.diameter * 0.5f - allowance; }

    static void CopyValues(Cut_MaleInlay& destination, const Cut_MaleInlay& source);

private:
    void ResetOwn();
};
