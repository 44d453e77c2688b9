#pragma once

#include "geometry/PolygonOffsetter.h"

#include <QList>
#include <cstdint>

class Layer;
class PathShape;
class PathTree;
class ProgressReporter;
class Shape;

// Grows or shrinks shapes by a distance into closed line paths. Flattened
// inputs, their containment tree and the loaded clipper are kept between calls,
// so offsetting the same shapes again at another distance only reruns the
// clipper. The iterating form makes the concentric levels 0, d, 2d, ... until
// nothing is left, each from the one before, with a containment tree over all of
// them.
class ShapeOffsetter
{
public:
    ShapeOffsetter();
    ~ShapeOffsetter();
    ShapeOffsetter(const ShapeOffsetter&) = delete;
    ShapeOffsetter& operator=(const ShapeOffsetter&) = delete;

    void Offset(bool coarseFlattening, bool refitArcs, QList<QList<int32_t>>* sourceIds = nullptr);
    void OffsetEach(bool coarseFlattening, bool refitArcs);
    void TakeResultShapes(QList<Shape*>& out);
    void Clear();

    float delta = 0.0f;
    float angle = -3.4028235e38f;
    int32_t joinMode = 0;
    QList<Shape*> inputs;
    bool iterate = false;
    float flatTolerance = -1.0f;
    QList<PathShape*> flatPaths;
    Shape* result = nullptr;
    ProgressReporter* progress = nullptr;
    int32_t progressMin = 0;
    int32_t progressMax = 0;
    bool coarse = false;
    bool fitArcs = false;
    bool skipNesting = false;
    bool outerOnly = false;
    bool dropVanishing = false;
    ClipperLib::PolygonOffsetter clipper;
    int32_t endType = ClipperLib::OpenRound;
    PathTree* levelTree = nullptr;
    QList<Shape*> levels;
    double scale = 2048.0;
    double arcTolerance = 0.0;
    int32_t joinType = ClipperLib::Round;
    int32_t addedJoinType = -1;
    bool addedOuterOnly = false;
    QList<int32_t> layerUse;
    float referenceArea = 0.01f;
    QList<Layer*> layers;
    PathTree* tree = nullptr;

    // Counts how often the inputs were flattened; repeated offsets reuse them.
    int flattenCount = 0;
    // The clipper arc tolerance of the last run, in integer units.
    double usedArcTolerance = 0.0;

private:
    bool Prepare();
    void AddShape(Shape* shape, int number);
    Layer* ResultLayer() const;
    Shape* BuildResult(const ClipperLib::Paths& solution, QList<QList<int32_t>>* sourceIds);
    // Level k of the iterating form from level k - 1 (whose paths it thins).
    void OffsetLevel(ClipperLib::Paths& previous, int k, ClipperLib::Paths& solution);
};
