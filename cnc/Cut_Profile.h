/*
 * Holds the settings of a profile cut as public fields; the numbers and flags have no
 * initialisers, so they are undefined until the constructor assigns them.
 */
#pragma once

#include "cnc/CNCTabs.h"
#include "cnc/Cut_Cnc.h"

class Cut_Profile : public Cut_Cnc
{
public:
    Cut_Profile();

    int whichSide; // -1 not set, 0 on the line, 1 inside, 2 outside
    float stockToLeave;
    CNCTabs tabs;
    bool useTrochoidal;
    float trochoidDiameter;
    float trochoidStepSize;
    bool halfCircle;
    float reliefDist;
    bool reliefPass;

    void ResetToDefaults() override;
    CutSetting* Clone() const override;
    bool CopyValuesFrom(const CutSetting& other) override;
    const DataPropertyMap& GetSchema() const override;
    int GetType() const override { return OpType_Profile; }
    float ToolCenterOffset() const override;

    static void CopyValues(Cut_Profile& destination, const Cut_Profile& source);
    static QString SideName(int side);

private:
    // Not virtual, so a call here cannot reach a derived class's version.
    void ResetOwn();
};
