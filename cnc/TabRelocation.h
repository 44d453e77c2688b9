#pragma once

#include "core/Point2.h"
#include "core/Rect2.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QStringList>

#include <cstdint>
#include <memory>

class PathRTree;
class PathShape;
class Shape;

// One tab of a relocation: on a result path (primitive index, parameter along
// it, relocated point) or on its source path (source index, distance to the
// relocated point, source point).
struct TabRecord
{
    int32_t index = 0;
    float value = 0.0f;
    Point2 pos {};
};

// Result path index -> pairs of records: the relocated record, then its source record.
using TabRelocationMap = QMap<int, QList<TabRecord>>;
using PathTreeMap = QHash<const Shape*, std::shared_ptr<PathRTree>>;

// An R-tree over the primitives of a path, each entered by its chord (a
// Bezier by the legs of its control polygon), with the primitive index as id.
std::shared_ptr<PathRTree> BuildPrimitiveTree(const PathShape& path);

// Moves the tabs of the source paths onto the nearest points of the offset
// result paths, which then carry exactly the relocated tabs. Origin tags name
// the source path (high 16 bits) and primitive (low 16 bits) of every result
// primitive; they only steer consistency checks here.
void RelocateTabs(QStringList& warnings, float offset, float tolerance, const QList<Shape*>& sources,
    const QList<Shape*>& results, QList<QList<int32_t>>& originTags, TabRelocationMap* mapOut = nullptr,
    PathTreeMap* sourceTrees = nullptr, PathTreeMap* resultTrees = nullptr);

// The point of the path's primitives inside rect nearest to query; true when
// it is strictly nearer than bestSq, which is then lowered. direction, exclude
// and signedDirection narrow the candidates; the relocation passes none.
bool FindNearestOnPath(const Point2& query, const Rect2& rect, const PathRTree& tree, const PathShape& path,
    float& bestSq, TabRecord& record, const Point2* direction = nullptr, const Point2* exclude = nullptr,
    bool signedDirection = false);

// Gives every result path named in the map the relocated points as its tabs.
void ApplyRelocatedTabs(const QList<Shape*>& results, const TabRelocationMap& map);

// Where each result primitive made from source path a starts on that source
// (primitive index plus parameter, into positions), and the tags' primitive
// halves rewritten to match. False when a projection does not lie d away.
bool correctIndex(int a, float d, const QList<Shape*>& sources, const QList<Shape*>& results,
    QList<QList<int32_t>>& originTags, QList<QList<double>>& positions);
