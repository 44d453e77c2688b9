#pragma once

#include <QList>

class ArrayShape;
class CutRegistry;
class CutSetting;
class Shape;

// What a deleted shape meant to the arrays: the array it was a source of, or,
// for an array itself, its sources with their operation assignments, so that
// undoing the delete rebuilds both sides.
struct ArrayMembershipRecord
{
    ArrayShape* array = nullptr;
    bool arrayRemoved = false;
    Shape* arrayAnchor = nullptr;
    QList<Shape*> sources;
    QList<QList<CutSetting*>> sourceOperations;

    void CaptureArrayMembership(Shape* shape, const CutRegistry* registry);
    void RestoreArrayMembership(Shape* shape, CutRegistry* registry) const;
};
