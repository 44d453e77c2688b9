#include "undo/UndoManager.h"

#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/ShapeSelection.h"
#include "undo/UndoGroup.h"
#include "undo/UndoNode.h"
#include "undo/UndoShapeHost.h"

namespace {
UndoNode* asStep(MinNode* node)
{
    return static_cast<UndoNode*>(node);
}

// A step restores the selection it knew, if any; the selection may have
// changed since without a step (a tool's live pick, a dialog's), and a shape
// the step takes off the page must not stay selected, where the next command
// would reach it after the step that owns it deleted it.
void DropSelectedShapesOffThePages()
{
    UndoShapeHost* project = UndoShapeHost::Current();
    UndoSelectionHost* host = UndoSelectionHost::Current();
    if (!project || !host) return;
    QList<Shape*> kept = host->Selection().shapes;
    const qsizetype before = kept.size();
    project->KeepShapesInProject(kept);
    if (kept.size() != before) host->SetSelection(kept);
}

// The history lives as long as the application context it is published in;
// the context is constructed before every other static object.
UndoManager theHistory;
const bool historyPublished = (theApp.undoManager = &theHistory, true);
} // namespace

UndoManager& UndoManager::Instance()
{
    return theHistory;
}

UndoManager::~UndoManager()
{
    DeleteAll(openGroups);
    DeleteAll(redoList);
    DeleteAll(undoList);
    if (theApp.undoManager == this) theApp.undoManager = nullptr;
}

void UndoManager::DeleteAll(MinList& list)
{
    // Unlink first so that no step is linked anywhere while it is destroyed.
    while (list.head)
        delete list.Remove(list.head);
}

UndoGroup* UndoManager::InnermostGroup() const
{
    return static_cast<UndoGroup*>(openGroups.head);
}

void UndoManager::SetObserver(const void* owner, std::function<void()> changed)
{
    observerOwner = owner;
    observer = std::move(changed);
}

void UndoManager::RemoveObserver(const void* owner)
{
    if (observerOwner != owner) return;
    observerOwner = nullptr;
    observer = nullptr;
}

void UndoManager::Changed()
{
    if (observer) observer();
}

void UndoManager::Push(UndoNode* step)
{
    if (!step) return;
    DeleteAll(redoList);

    UndoGroup* group = InnermostGroup();
    MinList& target = group ? group->children : undoList;

    UndoNode* previous = asStep(target.head);
    if (step->TypeId() != 0 && previous && previous->TypeId() != 0) {
        if (step->CancelsPrevious(previous)) {
            step->Undo();
            previous->Undo();
            delete target.Remove(previous);
            delete step;
            DropSelectedShapesOffThePages();
            Changed();
            sendLaserEvent(LE_REDRAW);
            sendLaserEvent(LE_UNDO_CHANGED);
            return;
        }
        if (step->AbsorbPrevious(previous)) delete target.Remove(previous);
    }
    target.InsertAfter(nullptr, step);
    Changed();
    sendLaserEvent(LE_REDRAW);
    sendLaserEvent(LE_UNDO_CHANGED);
}

void UndoManager::BeginGroup()
{
    openGroups.InsertAfter(nullptr, new UndoGroup);
}

void UndoManager::SetGroupName(const QString& name)
{
    if (UndoGroup* group = InnermostGroup()) group->name = name;
}

void UndoManager::EndGroup()
{
    UndoGroup* group = InnermostGroup();
    if (!group) return; // callers pair this with BeginGroup; tolerate a stray call
    openGroups.Remove(group);
    if (group->children.count < 2) {
        UndoNode* only = asStep(group->children.head);
        if (only) group->children.Remove(only);
        delete group;
        Push(only);
        return;
    }
    if (group->name.isEmpty()) group->name = asStep(group->children.head)->DisplayName();
    Push(group);
}

void UndoManager::AppendToLast(UndoNode* step)
{
    if (!step) return;
    if (openGroups.head || !undoList.head) {
        Push(step);
        return;
    }
    UndoNode* head = asStep(undoList.head);
    UndoGroup* receiver = nullptr;
    if (head->TypeId() == UndoTypeId::Group) {
        receiver = static_cast<UndoGroup*>(head);
    } else {
        receiver = new UndoGroup(head->DisplayName());
        undoList.Remove(head);
        receiver->children.InsertAfter(nullptr, head);
        undoList.InsertAfter(nullptr, receiver);
    }
    receiver->children.InsertAfter(nullptr, step);
    Changed();
}

void UndoManager::CombineLastTwo()
{
    if (undoList.count < 2) return;
    UndoNode* a = asStep(undoList.Remove(undoList.head));
    UndoNode* b = asStep(undoList.Remove(undoList.head));
    if (b->TypeId() == UndoTypeId::Group) {
        static_cast<UndoGroup*>(b)->children.InsertAfter(nullptr, a);
        Push(b);
    } else if (a->TypeId() == UndoTypeId::Group) {
        MinList& children = static_cast<UndoGroup*>(a)->children;
        children.InsertAfter(children.tail, b);
        Push(a);
    } else {
        auto* group = new UndoGroup(b->DisplayName());
        group->children.InsertAfter(nullptr, b);
        group->children.InsertAfter(nullptr, a);
        Push(group);
    }
}

void UndoManager::Undo()
{
    if (!undoList.head) return;
    UndoNode* step = asStep(undoList.Remove(undoList.head));
    step->Undo();
    DropSelectedShapesOffThePages();
    redoList.InsertAfter(nullptr, step);
    lastKeepsToolState = step->KeepsToolState();
    Changed();
    sendLaserEvent(LE_REDRAW);
    sendLaserEvent(LE_UNDO_APPLIED);
}

void UndoManager::Redo()
{
    if (!redoList.head) return;
    UndoNode* step = asStep(redoList.head);
    step->Redo();
    DropSelectedShapesOffThePages();
    redoList.Remove(step);
    undoList.InsertAfter(nullptr, step);
    lastKeepsToolState = step->KeepsToolState();
    Changed();
    sendLaserEvent(LE_REDRAW);
    sendLaserEvent(LE_UNDO_APPLIED);
}

bool UndoManager::CanUndo() const
{
    return undoList.head != nullptr;
}

bool UndoManager::CanRedo() const
{
    return redoList.head != nullptr;
}

QString UndoManager::UndoText() const
{
    return undoList.head ? asStep(undoList.head)->DisplayName() : QString();
}

QString UndoManager::RedoText() const
{
    return redoList.head ? asStep(redoList.head)->DisplayName() : QString();
}

void UndoManager::Clear()
{
    const bool had = undoList.head || redoList.head;
    DeleteAll(undoList);
    DeleteAll(redoList);
    if (had) Changed();
}

void UndoManager::ClearRedo()
{
    if (!redoList.head) return;
    DeleteAll(redoList);
    Changed();
}

void UndoManager::ForgetShapes(const QSet<const Shape*>& shapes)
{
    if (shapes.isEmpty()) return;
    for (const MinList* list : { &undoList, &redoList, &openGroups }) {
        for (MinNode* n = list->head; n; n = n->next)
            asStep(n)->ForgetShapes(shapes);
    }
}

bool UndoManager::DiscardNewestOfType(qint32 typeId)
{
    for (MinList* list : { &undoList, &redoList }) {
        if (list->head && asStep(list->head)->TypeId() == typeId) {
            delete list->Remove(list->head);
            Changed();
            return true;
        }
    }
    return false;
}
