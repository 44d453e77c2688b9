#pragma once

#include "cnc/Cut_Cnc.h"

// Drills holes at shape positions.
class Cut_Drill : public Cut_Cnc
{
public:
    Cut_Drill();

    float dwellTime; // seconds; kept by a reset
    int drillEntryType; // 0 plunge, 1 peck, 2 spot, 3 countersink
    int drillRetractType; // 0 above material, 1 above cut
    float retractRate;
    float retractDistance;
    float holeDiameter;
    bool useBitTip;

    void ResetToDefaults() override;
    CutSetting* Clone() const override;
    bool CopyValuesFrom(const CutSetting& other) override;
    const DataPropertyMap& GetSchema() const override;
    int GetType() const override { return OpType_Drill; }
    bool IsDrilling() const override { return true; }
    static QString EntryTypeName(int value);

    static void CopyValues(Cut_Drill& destination, const Cut_Drill& source);

private:
    void ResetOwn();
};
