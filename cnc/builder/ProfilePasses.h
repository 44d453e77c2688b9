#pragma once

#include <QList>

class CutBuilder;
class Cut_Profile;
class PathShape;
class TabWalker;
class ToolpathWriter;
struct OP_INFO;
struct TabPassLine;

// Writes the toolpath of one profile path: the approach, every depth pass
// (plunged, ramped or spiralling down) lifted over the path's tabs, and the
// way out.
class ProfilePasses
{
public:
    ProfilePasses(CutBuilder& builder, OP_INFO& info, Cut_Profile& op, ToolpathWriter& writer);

    // first and last choose the travel heights before and after the path.
    void Cut(PathShape& path, QList<float>& tabs, bool first, bool last);

    // Tab positions of a path of the given length walked the other way round.
    static QList<float> Mirrored(const QList<float>& tabs, float length);

    // Level of pass i (1-based).
    float Level(int pass) const;

    int passCount = 0;
    float startLevel = 0.0f;
    float finalLevel = 0.0f;

private:
    void CutPlunged(PathShape& path, QList<float>& tabs);
    void CutSpiral(PathShape& path, const QList<float>& tabs);
    // One lap; returns the lowest height written at a primitive's end.
    float WalkLap(const PathShape& path, const QList<float>& tabs, TabWalker& walker, float passZ,
        const TabPassLine& line, bool spiralHeights);

    CutBuilder& builder;
    OP_INFO& info;
    Cut_Profile& op;
    ToolpathWriter& writer;
};
