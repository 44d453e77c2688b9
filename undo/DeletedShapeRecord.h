#pragma once

#include "undo/ArrayMembershipRecord.h"

#include <QList>
#include <QSet>

class CutRegistry;
class CutSetting;
class Shape;

// A shape a delete step took out: where it stood, the shapes linked to it,
// its operations and its selection, all given back by undo.
struct DeletedShapeRecord : ArrayMembershipRecord
{
    Shape* anchor = nullptr;
    Shape* shape = nullptr;
    // The text that follows this shape or the bitmap it crops.
    Shape* user = nullptr;
    // The path this text follows or this bitmap's crop boundary.
    Shape* partner = nullptr;
    QList<CutSetting*> operations;
    bool selected = false;

    // Takes every assignment, so that undo gives all of them back.
    void Capture(Shape* deleted, const CutRegistry* registry);
    // Parts the shape from its user and partner; Relink joins them again.
    void Unlink();
    void Relink();
    void AssignOperations(CutRegistry* registry) const;
    // Adds the shape and the array it took with it to those to delete.
    void AddDoomed(QSet<Shape*>& doomed) const;
};

// Deletes each shape once: an array can be one of the shapes and also leave
// with its last source.
void DeleteShapesOnce(const QSet<Shape*>& doomed);

// The shapes of the records and the arrays they took with them, deleted once.
template<typename Records> void DeleteRecordedShapes(const Records& records)
{
    QSet<Shape*> doomed;
    for (const DeletedShapeRecord& r : records)
        r.AddDoomed(doomed);
    DeleteShapesOnce(doomed);
}
