#pragma once

#include "core/Matrix2.h"

#include <QList>
#include <cstdint>

class PathShape;
class Shape;

struct HatchCrossing
{
    float x = 0.0f;
    int32_t shape = 0;
    int32_t prim : 28 = 0;
    // 1 when the primitive rises from p0 to p1.
    uint8_t dir : 2 = 0;
    // From the primitive's lower end (0) to its upper end (1).
    float t = 0.0f;
};

using HatchRow = QList<HatchCrossing>;

// Fills closed paths with parallel rows at a spacing and an angle and strings
// the row pieces together in zigzag order, linking pieces along the boundary so
// the tool stays down between rows. Works in the paths' own coordinates.
class ScanlineHatch
{
public:
    ScanlineHatch() = default;
    ~ScanlineHatch();
    ScanlineHatch(const ScanlineHatch&) = delete;
    ScanlineHatch& operator=(const ScanlineHatch&) = delete;

    void HatchConnected(float rowSpacing, float degrees);
    void HatchLines(float rowSpacing, float degrees, bool rotateBack);

    void Prepare();
    void CollectCrossings();
    void AddCrossing(float x, float t, int row, int shape, int prim, int dir);
    void BuildConnected();
    void BuildLines();
    int WalkToNextRow(const PathShape& copy, int row, double rowY, int start, int& targetRow, int& vertical);
    void RotateBack();
    void Clear();
    // After a hatch, before its output is taken: the stretches of the
    // boundary around parts of the area that no row crosses (slivers lying
    // wholly between two rows, such as a narrow band under an island) and
    // that the output leaves farther than a row spacing from any cut. Open
    // paths, or closed when a whole loop is missed, in the sources'
    // coordinates; the caller owns them. With them every point of the area
    // lies within a row spacing of a cut.
    QList<PathShape*> MissedBoundary() const;

    QList<Shape*> sources;
    QList<PathShape*> work;
    QList<PathShape*> output;
    float spacing = 0.0f;
    float angle = 0.0f;
    float yMin = 0.0f;
    float yMax = 0.0f;
    int step = 0;
    int walkDir = 0;
    Matrix2 rotation {};
    Matrix2 rotationBack {};
    QList<HatchRow> rows;

private:
    int RepairOddRows();
    void Build(bool connect);
    double RowY(int r) const { return double(spacing) * r + yMin; }
};
