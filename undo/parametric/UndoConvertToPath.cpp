/*
 * Replaces a shape by the paths it draws and puts it back on undo. The constructor builds detached
 * paths once; Redo and Undo then only exchange the two sides in the list, operations, links, array
 * sources and selection. The side that is out of the project belongs to the step, as ownsShape and
 * ownsPaths record, and the destructor deletes it. Both directions insert after anchor, the
 * shape's former predecessor.
 */
#include "undo/parametric/UndoConvertToPath.h"

#include "core/CutRegistry.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/ShapeSelection.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeContext.h"
#include "shapes/text/TextShape.h"
#include "undo/UndoShapeHost.h"
#include "undo/UndoShapeRules.h"

#include <QCoreApplication>

namespace {

bool isText(const Shape* s)
{
    return s && s->GetType() == ShapeType::Text;
}

// An expanded variable text is what the paths must show.
class EvaluatedText
{
public:
    // Switches the global EvaluateVariableText on for this object's lifetime. For anything but a
    // variable text the text member stays null and the destructor does nothing.
    explicit EvaluatedText(Shape* shape)
    {
        if (!isText(shape) || static_cast<TextShape*>(shape)->VariableType == 0) return;
        text = shape;
        previous = EvaluateVariableText;
        EvaluateVariableText = true;
        // The flag alone does not renew the shape, so its geometry is reported changed after the
        // switch, here and in the destructor.
        text->GeometryChanged();
    }
    ~EvaluatedText()
    {
        if (!text) return;
        EvaluateVariableText = previous;
        text->GeometryChanged();
    }
    EvaluatedText(const EvaluatedText&) = delete;
    EvaluatedText& operator=(const EvaluatedText&) = delete;

private:
    Shape* text = nullptr;
    bool previous = false;
};

} // namespace

UndoConvertToPath::UndoConvertToPath(Shape* converted)
    : parent(converted->Parent)
    , anchor(static_cast<Shape*>(converted->prev))
    , shape(converted)
    , layer(converted->GetLayer())
{
    if (const CutRegistry* registry = ShapeContext::Registry()) operations = registry->CutsOf(shape, false);
    if (isText(shape)) textPath = UndoShapeRules::UsedShapeOf(shape);
    user = UndoShapeRules::UserOf(shape);
    {
        // The enclosing block ends before Redo, so evaluation is on only while the paths are made.
        EvaluatedText evaluated(shape);
        if (PathShape* form = shape->GetPath()) {
            const QList<Point2> tabs = shape->GetTabs(false);
            const bool tabsOn = shape->HasFlag(Shape::ManualTabMode) ? shape->HasFlag(Shape::ManualTabsSet)
                                                                     : shape->HasFlag(Shape::AutoTabsSet);
            // Tabs go onto the form before it is split or cloned. When GetPath returns the shape
            // itself, they are its own already.
            if (form != shape) form->SetTabs(tabs, tabsOn && !tabs.isEmpty());
            form->MarkModified();
            if (form->IsCompound()) {
                form->SplitSubPaths(paths);
            } else {
                paths.append(static_cast<PathShape*>(form->Clone(nullptr)));
            }
        }
    }
    for (PathShape* path : std::as_const(paths)) {
        // A path made from the shape's form could carry over its group, links or selected state,
        // none of which hold for a path that is in no list yet.
        path->Parent = nullptr;
        path->UsedBy = nullptr;
        path->SetFlag(uint16_t(Shape::IsUsedBy | Shape::UsesShape | Shape::Selected), false);
        // The model's outline is drawn in the model's own frame.
        if (shape->GetType() == ShapeType::Model) path->Transform = shape->Transform;
    }
    Redo();
}

UndoConvertToPath::~UndoConvertToPath()
{
    if (ownsShape) delete shape;
    if (ownsPaths) qDeleteAll(paths);
}

QString UndoConvertToPath::DisplayName() const
{
    return QCoreApplication::translate("UndoConvertToPath", "Convert to Path");
}

void UndoConvertToPath::Insert(Shape* s, Shape* after)
{
    // A group takes precedence over the project; without either, nothing is inserted.
    if (parent) {
        parent->InsertChild(s, after, true);
        return;
    }
    if (UndoShapeHost* project = UndoShapeHost::Current()) project->InsertShapeAfter(s, true, after);
}

void UndoConvertToPath::Take(Shape* s)
{
    // Reads the parent of the given shape, not the step's own field, so it removes from wherever
    // the shape sits now.
    if (GroupShape* group = s->Parent) {
        group->RemoveChild(s, true);
        return;
    }
    if (UndoShapeHost* project = UndoShapeHost::Current()) project->RemoveShape(s, true);
}

void UndoConvertToPath::Redo()
{
    CutRegistry* registry = ShapeContext::Registry();
    UndoSelectionHost* window = UndoSelectionHost::Current();

    // The new paths join the operations before the project counts them, and
    // the shape leaves the project before it leaves its operations, so that
    // the use counts follow both.
    for (PathShape* path : std::as_const(paths)) {
        path->SetLayer(layer);
        if (registry)
            for (CutSetting* op : std::as_const(operations))
                registry->AssignShape(path, op);
        path->InvalidateAll();
    }
    if (textPath) UndoShapeRules::Unlink(shape, textPath);
    if (user) {
        UndoShapeRules::Unlink(user, shape);
        // A text is linked to the result only if there is exactly one path; with two or more it is
        // left without one. Undo tests the same condition.
        if (isText(user) && paths.size() == 1) UndoShapeRules::Link(user, paths.first());
        user->InvalidateAll();
    }
    // Reset on each run, so that Undo touches an array only if this Redo found one.
    array = nullptr;
    if (shape->OwnerArray && shape->OwnerArray->GetType() == ShapeType::VirtualArray) {
        array = static_cast<ArrayShape*>(shape->OwnerArray);
        array->RemoveSourceShape(shape, true);
        shape->OwnerArray = nullptr;
        for (PathShape* path : std::as_const(paths))
            array->AddSourceShape(path, true, false);
        UndoShapeRules::MarkCopiesDirty(array);
    }

    QList<Shape*> selection = window ? window->Selection().shapes : QList<Shape*>();
    // Stays -1 when the shape was not selected, and then neither direction adds to the selection.
    selectionIndex = int(selection.indexOf(shape));
    if (selectionIndex >= 0) selection.removeAt(selectionIndex);
    Shape* after = anchor;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        Insert(paths[i], after);
        // Each path goes in after the one before it, which keeps their order.
        after = paths[i];
        // With S selected in A, S, B, the index is 1, and two paths give A, P1, P2, B.
        if (selectionIndex >= 0) selection.insert(std::min(selection.size(), selectionIndex + i), paths[i]);
    }
    Take(shape);
    if (registry) registry->UnassignShape(shape, nullptr);
    // The shape is now out of the project and the paths are in it, so ownership swaps.
    ownsShape = true;
    ownsPaths = false;
    if (window) window->SetSelection(selection);
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
    sendLaserEvent(LE_SELECTION_CHANGED);
}

void UndoConvertToPath::Undo()
{
    CutRegistry* registry = ShapeContext::Registry();
    UndoSelectionHost* window = UndoSelectionHost::Current();

    // Keeps the order Redo uses: the side coming in joins its operations before it is inserted,
    // and the side going out is taken from the project before it is unassigned.
    if (registry)
        for (CutSetting* op : std::as_const(operations))
            registry->AssignShape(shape, op);
    Insert(shape, anchor);
    QList<Shape*> selection = window ? window->Selection().shapes : QList<Shape*>();
    for (PathShape* path : std::as_const(paths)) {
        selection.removeAll(path);
        Take(path);
        if (registry) registry->UnassignShape(path, nullptr);
        if (array) {
            array->RemoveSourceShape(path, true);
            path->OwnerArray = nullptr;
        }
        path->InvalidateAll();
    }
    // The selection may be shorter by now than when the index was recorded, so the position is
    // capped at its end.
    if (selectionIndex >= 0) selection.insert(std::min(selection.size(), qsizetype(selectionIndex)), shape);
    if (textPath) UndoShapeRules::Link(shape, textPath);
    if (user) {
        // Only the link that Redo made is released, before the user is tied to the shape again.
        if (isText(user) && paths.size() == 1) UndoShapeRules::Unlink(user, paths.first());
        UndoShapeRules::Link(user, shape);
        user->InvalidateAll();
    }
    if (array) {
        // By now the loop above has taken the paths out of the array's sources.
        array->AddSourceShape(shape, true, false);
        UndoShapeRules::MarkCopiesDirty(array);
    }
    ownsShape = false;
    ownsPaths = true;
    if (window) window->SetSelection(selection);
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
    sendLaserEvent(LE_SELECTION_CHANGED);
}
