/*
 * Saves the array links of a shape being deleted and puts them back on undo.
 * CaptureArrayMembership fills either the sources side or the array side, and
 * RestoreArrayMembership picks its branch by which one was filled.
 */
#include "undo/ArrayMembershipRecord.h"

#include "core/CutRegistry.h"
#include "shapes/ArrayShape.h"

void ArrayMembershipRecord::CaptureArrayMembership(Shape* shape, const CutRegistry* registry)
{
    if (shape->GetType() == ShapeType::VirtualArray) {
        sources = static_cast<ArrayShape*>(shape)->Sources;
        // One list is appended per source, empty without a registry, so index k means the same
        // source in both lists.
        for (Shape* source : sources)
            sourceOperations.append(registry ? registry->CutsOf(source, false) : QList<CutSetting*>());
    } else if (shape->OwnerArray && shape->OwnerArray->GetType() == ShapeType::VirtualArray) {
        array = static_cast<ArrayShape*>(shape->OwnerArray);
    }
}

void ArrayMembershipRecord::RestoreArrayMembership(Shape* shape, CutRegistry* registry) const
{
    if (array) {
        array->AddSourceShape(shape, true, false);
        shape->OwnerArray = array;
        return;
    }
    // Sources are filled only from a virtual array, so a non-empty list makes the cast below
    // valid.
    if (sources.isEmpty()) return;
    auto* owner = static_cast<ArrayShape*>(shape);
    owner->AddSourceShapes(sources);
    for (qsizetype k = 0; k < sources.size() && registry; ++k) {
        for (CutSetting* op : sourceOperations.at(k))
            registry->AssignShape(sources.at(k), op);
    }
    owner->Rebuild(true);
}
