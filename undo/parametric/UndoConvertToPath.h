#pragma once

#include "undo/UndoNode.h"

#include <QList>

class ArrayShape;
class CutSetting;
class GroupShape;
class Layer;
class PathShape;
class Shape;

// A shape replaced by the paths it draws, one per connected run: they take
// its place in its list and in the selection, its layer, operations and tabs,
// its text or crop link and its place among an array's sources.
class UndoConvertToPath : public UndoNode
{
public:
    explicit UndoConvertToPath(Shape* shape);
    ~UndoConvertToPath() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    // The shape's list: its group, or its page when parent is null.
    GroupShape* parent = nullptr;
    Shape* anchor = nullptr;
    Shape* shape = nullptr;
    Layer* layer = nullptr;
    QList<CutSetting*> operations;
    // The path the converted text followed.
    Shape* textPath = nullptr;
    // The text that followed the converted shape, or the bitmap it cropped.
    Shape* user = nullptr;
    ArrayShape* array = nullptr;
    QList<PathShape*> paths;
    bool ownsShape = false;
    bool ownsPaths = true;
    qint32 selectionIndex = -1;

private:
    void Insert(Shape* s, Shape* after);
    void Take(Shape* s);
};
