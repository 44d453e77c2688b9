#pragma once

#include "shapes/Prim.h"
#include "shapes/Vert.h"
#include "undo/UndoNode.h"

#include <QList>

class PathShape;

// Gaps between the ends of a path's open runs closed: ends closer than the
// tolerance (in world millimetres) are joined by lines, and at most one pair
// of coincident ends is merged into one vertex. The constructor does the
// scan; redo replays what it recorded.
class UndoClosePath : public UndoNode
{
public:
    struct InsertedLine
    {
        Prim line;
        qint32 position = 0;
    };

    UndoClosePath(PathShape* path, float tolerance);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    // Whether the scan changed anything; callers drop a step that did not.
    bool ChangedPath() const { return merged || !lines.isEmpty(); }

    // Ends nearer than this (mm) are one point.
    static constexpr float CoincidentDistance = 0.001f;

    bool merged = false;
    Vert removedCopy;
    Vert keptCopy;
    Prim mergedBefore;
    Prim mergedAfter;
    qint32 removedIndex = -1;
    qint32 mergedPrim = -1;
    PathShape* path = nullptr;
    float tolerance = 0.0f;
    QList<InsertedLine> lines;

private:
    void Scan();
    void RecordMerge(int j, int kept);
    void ApplyMerge();
};
