/*
 * Keeps an ordered list of shapes together with the node picks that refer to them, and reaches the
 * shapes only through the hooks of ShapeServices. The slot decides what leaving the list means: in
 * slot 1 Clear and Remove destroy the shape, in other slots they only take its selected mark away.
 * Dropping a node pick also withdraws nodeSelectionValid. The selection record is not refreshed by
 * these changes, only by a call of UpdateInfo.
 */
#include "core/ShapeSelection.h"

#include "core/AppContext.h"
#include "core/ShapeServices.h"

// A flag, not a count, so at most one selection per slot may exist at a time.
bool SelectionSlotInUse[2] = { false, false };

namespace {

void MarkSelected(Shape* shape, bool on)
{
    const ShapeServices& s = ShapeServices::Get();
    // A null shape or a hook that is not installed makes this a no-op, so callers need no check.
    if (shape && s.setSelected) s.setSelected(shape, on);
}

// The design selection leaves shapes without an undo step of their own
// alone (a dialog's preview, a new text being typed): whatever selected one
// would record it in the history, which must never hand it back after it
// has been deleted without a step.
bool Refused(int slot, const Shape* shape)
{
    const ShapeServices& s = ShapeServices::Get();
    // Null is refused in every slot, the history test applies to slot 0 only. Without the hook no
    // shape counts as outside the history.
    return !shape || (slot == 0 && s.outsideHistory && s.outsideHistory(shape));
}

void DestroyShape(Shape* shape)
{
    const ShapeServices& s = ShapeServices::Get();
    if (shape && s.destroy) s.destroy(shape);
}

} // namespace

ShapeSelection::ShapeSelection(int slot)
    : slot(slot)
{
    // Other slot numbers have no flag; the test keeps the index inside the array.
    if (slot == 0 || slot == 1) SelectionSlotInUse[slot] = true;
}

ShapeSelection::~ShapeSelection()
{
    Clear();
    if (slot == 0 || slot == 1) SelectionSlotInUse[slot] = false;
}

bool ShapeSelection::Add(Shape* shape)
{
    // Only Add looks for duplicates; Set and InsertAt leave that to the caller.
    if (Refused(slot, shape) || shapes.contains(shape)) return false;
    shapes.append(shape);
    if (slot == 0) MarkSelected(shape, true);
    return true;
}

bool ShapeSelection::Contains(const Shape* shape) const
{
    return shapes.contains(const_cast<Shape*>(shape));
}

void ShapeSelection::Clear()
{
    // The list is emptied first so that a shape's destructor never finds
    // itself in a half-cleared selection.
    const QList<Shape*> old = shapes;
    shapes.clear();
    nodeSelections.clear();
    nodeSelectionValid = false;
    for (Shape* s : old) {
        if (!s) continue;
        if (slot == 1)
            DestroyShape(s);
        else
            MarkSelected(s, false);
    }
}

void ShapeSelection::Set(const QList<Shape*>& list)
{
    // The picks are saved before Clear wipes them. Those of shapes absent from the new list are
    // dropped, and the valid flag survives only if none was: three picks with one dropped leave
    // two and false.
    NodeSelection kept;
    for (const NodeRef& n : std::as_const(nodeSelections)) {
        if (list.contains(n.shape)) kept.append(n);
    }
    const bool valid = nodeSelectionValid && kept.size() == nodeSelections.size();
    // In slot 1 this destroys the old shapes, so the new list must not contain them; nor may it be
    // this object's own shapes member, which is emptied here.
    Clear();
    nodeSelections = kept;
    nodeSelectionValid = valid;
    for (Shape* s : list) {
        if (Refused(slot, s)) continue;
        shapes.append(s);
        if (slot == 0) MarkSelected(s, true);
    }
}

bool ShapeSelection::Remove(Shape* shape)
{
    const qsizetype at = shapes.indexOf(shape);
    if (at < 0) return false;
    // The picks and the list entry go before the shape is destroyed, so its destructor finds no
    // trace of it here.
    DropNodeSelections(shape);
    shapes.removeAt(at);
    if (slot == 1)
        DestroyShape(shape);
    else
        MarkSelected(shape, false);
    return true;
}

// Unlike Remove, this does not destroy the shape in slot 1 either; the caller has to take charge
// of it.
bool ShapeSelection::RemoveAt(int index)
{
    if (index < 0 || index >= shapes.size()) return false;
    Shape* shape = shapes[index];
    DropNodeSelections(shape);
    MarkSelected(shape, false);
    shapes.removeAt(index);
    return true;
}

bool ShapeSelection::InsertAt(int index, Shape* shape)
{
    // An index equal to the size is valid and appends.
    if (Refused(slot, shape) || index < 0 || index > shapes.size()) return false;
    shapes.insert(index, shape);
    MarkSelected(shape, true);
    return true;
}

// The new shape takes over the old one's position without passing Refused. The old one is unmarked
// but not destroyed, whatever the slot.
void ShapeSelection::ReplaceShape(Shape* oldShape, Shape* newShape)
{
    const qsizetype at = shapes.indexOf(oldShape);
    if (at < 0) return;
    DropNodeSelections(oldShape);
    shapes[at] = newShape;
    MarkSelected(oldShape, false);
    MarkSelected(newShape, true);
}

void ShapeSelection::DropNodeSelections(const Shape* shape)
{
    // Runs backwards so that a removal does not shift entries still to be visited.
    for (qsizetype i = nodeSelections.size() - 1; i >= 0; --i) {
        if (nodeSelections[i].shape == shape) {
            nodeSelections.removeAt(i);
            nodeSelectionValid = false;
        }
    }
}

Rect2 ShapeSelection::GetBounds() const
{
    const ShapeServices& s = ShapeServices::Get();
    bool have = false;
    Rect2 r;
    if (!s.bounds) return r;
    for (Shape* shape : shapes) {
        if (!shape) continue;
        const Rect2 b = s.bounds(shape);
        if (have) {
            r.Unite(b);
        } else {
            // The first bounds replace the default rectangle; uniting with it would pull in the
            // origin, so a shape from x = 10 to 20 would report 0 to 20.
            r = b;
            have = true;
        }
    }
    return r;
}

void ShapeSelection::UpdateInfo() const
{
    const ShapeServices& s = ShapeServices::Get();
    // Without the shape model no shape can have been selected.
    if (s.selectionInfo)
        s.selectionInfo(*this, theApp.selectionInfo);
    else
        theApp.selectionInfo = SelectionInfo();
}
