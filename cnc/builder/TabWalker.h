#pragma once

#include "core/Point2.h"

#include <QList>

class Cut_Profile;
class PathShape;
class ToolpathWriter;
struct OP_INFO;

// The height of one depth pass along a path: flat at a level, or the spiral
// descent from start by drop over the path's length.
struct TabPassLine
{
    bool spiral = false;
    float level = 0.0f;
    float start = 0.0f;
    float drop = 0.0f;
    float length = 0.0f;

    static TabPassLine Flat(float level);
    static TabPassLine Spiral(float length, float drop, float start, float level);
    float ZAt(double distance) const;
};

// The primitive a pass is walking: its ends and where along the path it begins.
struct WalkedPrimitive
{
    Point2 start {};
    Point2 end {};
    double startDistance = 0.0;
    double length = 0.0;

    Point2 At(double distance) const;
};

// Lifts one depth pass over the tabs of a path. Tabs are positions along the
// path; each is crossed by a rising side, a top and a falling side in the
// plane of distance and height.
class TabWalker
{
public:
    enum Phase
    {
        NoTab = -1,
        Before = 0,
        Rising = 1,
        Top = 2,
        Falling = 3,
        Past = 4
    };

    void Reset();
    // Starts a pass; raises entryZ when the path starts inside a tab and may
    // add the seam copies of a tab to the list (once, kept by wrapped).
    void BeginPass(QList<float>& tabs, const OP_INFO& info, Cut_Profile& op, const PathShape& path,
        float& entryZ, bool& wrapped, const TabPassLine& line);
    void LoadTab(const QList<float>& tabs, const TabPassLine& line);
    // Cuts the tabs met before endDistance. Points go to the writer; walked
    // and remainder follow the pass along the primitive (remainder 0 when
    // the primitive's end has been written here).
    void WalkPrimitive(const QList<float>& tabs, Cut_Profile& op, float passZ, double endDistance,
        double& walked, double& remainder, const WalkedPrimitive& prim, ToolpathWriter& writer,
        const TabPassLine& line);

    bool HasTab() const { return tabIndex >= 0 && loadedIndex == tabIndex; }

    int phase = NoTab;
    float topStart = -1.0f;
    float topEnd = -1.0f;
    float entry = -1.0f;
    float exit = -1.0f;
    int tabIndex = -1;
    int loadedIndex = -1;
    float tabTopZ = 0.0f;
    float floorZ = 0.0f;
    float halfWidth = 0.0f;
    float tabStart = 0.0f;
    float tabEnd = 0.0f;
    float pathLength = 0.0f;

    // Steps after which one primitive's tab loop gives up.
    static constexpr int MaxSteps = 90000;

private:
    void NoMoreTabs();
    float RisingZAt(double distance) const;
    float FallingZAt(double distance) const;
    int tabType = 0;
    float toolDiameter = 0.0f;
    float tabSize = 0.0f;
};
