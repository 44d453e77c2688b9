#pragma once

#include <QList>
#include <QMap>
#include <QSet>

#include <memory>

class CutSetting;
class Shape;

// The project's operations in job order and the many-to-many assignment of
// shapes to them. Owns the registered operations, never the shapes. Only leaf
// shapes are ever assigned: handing in a group assigns its leaves.
class CutRegistry
{
public:
    CutRegistry() = default;
    ~CutRegistry();

    CutRegistry(const CutRegistry&) = delete;
    CutRegistry& operator=(const CutRegistry&) = delete;

    void AddCut(CutSetting* cut);
    void InsertCut(CutSetting* cut, int index);
    void RemoveCut(CutSetting* cut);
    void MoveCut(int from, int to);
    void PlaceCuts(const QList<int>& indices, const QList<CutSetting*>& cuts);
    void Clear();
    void InvalidateToolpaths();

    void Assign(const QList<Shape*>& shapes, const QList<CutSetting*>& cuts);
    void AssignShape(Shape* shape, CutSetting* cut);
    void AssignShapes(const QList<Shape*>& shapes, CutSetting* cut);
    void AssignShape(Shape* shape, const QList<CutSetting*>& cuts);

    void RemoveShapeFromCut(CutSetting* cut, Shape* shape);
    void UnassignShape(Shape* shape, CutSetting* cut);
    void RemoveShape(Shape* shape);
    void ReplaceShape(Shape* oldShape, Shape* newShape);

    // The project counted the leaf delta more times (ChangeShapeRefCounts):
    // every operation it is assigned to follows. With the assignments kept
    // below, an operation's use count is always the sum of what the project
    // counts of each shape assigned to it, in whatever order the shape came
    // onto a page and to the operation.
    void ShapeUsesChanged(Shape* leaf, int delta);

    QList<Shape*> ShapesOf(CutSetting* cut) const;
    QList<CutSetting*> CutsOf(const Shape* shape, bool includeLayerCuts = true) const;
    // The first of CutsOf(shape), found without a list where the shape has
    // one operation or none: asked of every shape a change marks.
    CutSetting* FirstCutOf(const Shape* shape) const;

    const QList<CutSetting*>& Cuts() const { return cuts; }
    bool IsRegistered(CutSetting* cut) const { return cutSet.contains(cut); }

    // The same operations in the same order with the same assignments, for
    // one job to leave shapes out of: the copy does not own the operations,
    // so that destroying it leaves them to the source.
    static std::unique_ptr<CutRegistry> WorkingCopy(const CutRegistry& source);

private:
    static void ClearResultsOf(const QList<CutSetting*>& changed);
    // The shape gained (sign +1) or lost (-1) its assignment to the operation.
    void CountAssignment(const Shape* shape, CutSetting* cut, int sign) const;
    static void ChangeUseCount(CutSetting* cut, int delta);

    QMap<Shape*, QSet<CutSetting*>> shapeCuts;
    QMap<CutSetting*, QSet<Shape*>> cutShapes;
    QList<CutSetting*> cuts;
    QSet<CutSetting*> cutSet;
    // The registry that owns the operations keeps their use counts; a
    // working copy's edits are one job's and leave the counts alone.
    bool ownsCuts = true;
};
