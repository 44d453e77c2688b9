#pragma once

#include <QList>

class CutSetting;
class TroubleShooterTool;

// The troubleshooter tool's dialog as the tool sees it: the list of
// operations with problems and the counts of the operation picked. The
// dialog implements it; the tool does not own it.
class TroubleshooterPanel
{
public:
    virtual void SetOperations(const QList<CutSetting*>& operations) = 0;
    // Self intersections, intersections, open shape ends.
    virtual void SetCounts(int selfIntersections, int intersections, int openEnds) = 0;
    // Null when the tool goes first.
    virtual void SetTool(TroubleShooterTool* tool) = 0;

protected:
    ~TroubleshooterPanel() = default;
};
