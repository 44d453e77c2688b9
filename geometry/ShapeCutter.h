#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class CutSetting;
class Layer;
class PathShape;
class Shape;
class ShapeCommandUndo;

using ShapeCropPair = QPair<Shape*, Shape*>; // (bitmap copy, crop shape)

// Splits shapes along the outline of one closed cutter into what lies inside
// and what lies outside it. Works on placed copies (top-level, with the
// sources' world transforms) and owns them until the command takes them; the
// project is untouched. Pocket-assigned closed shapes are cut by booleans per
// operation so that they stay pockets on both sides.
class ShapeCutter
{
public:
    ShapeCutter() = default;
    ~ShapeCutter();
    ShapeCutter(const ShapeCutter&) = delete;
    ShapeCutter& operator=(const ShapeCutter&) = delete;

    // The shapes to cut are the selection without its last shape, the cutter.
    void Setup(const QList<Shape*>& selection);
    void Run();
    void CutShape(Shape* s);
    void CutBitmap(Shape* b);
    void FinishFills();
    // Takes every result list over: the caller owns what they held.
    void Release();

    QList<Shape*> inside;
    QList<Shape*> outside;
    QList<Shape*> insidePieces;
    QList<Shape*> outsidePieces;
    QList<ShapeCropPair> insideBitmaps;
    QList<ShapeCropPair> outsideBitmaps;
    QList<Shape*> shapes;
    PathShape* cutter = nullptr; // world coordinates, owned
    bool cutterQuickTest = false;
    QList<Shape*> fillShapes;
    // Bitmaps that already carry a crop boundary: left as they are.
    QList<Shape*> skippedBitmaps;
    // Where the crop shapes of cut bitmaps go (the crop layer).
    Layer* cropLayer = nullptr;

private:
    void CutRecursive(Shape* s);
};

// Repeatedly joins two paths of the list whose ends meet, until none do; the
// joined paths replace their parts, which are deleted.
void JoinTouchingRuns(QList<PathShape*>& list);

// Attaches the shape, or every leaf of a group, to the operation.
void AssignToOperation(Shape* shape, CutSetting* operation);

// The Cut Shapes command over the selection (the last shape is the cutter):
// one undo group "Cut Shapes" that deletes the selection and adds the groups
// "Outside" and "Inside". warn shows a message to the user. False when
// nothing was done.
bool CutShapesCommand(const QList<Shape*>& selection, ShapeCommandUndo& undo, Layer* cropLayer,
    const std::function<void(const QString&)>& warn);
