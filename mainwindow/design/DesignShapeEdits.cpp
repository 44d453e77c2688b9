// The shape edits made directly as undo steps (closing paths, the text's
// path and backup path, the image's crop path and its file), Select All,
// stepping the selection with Tab, and the array commands.

#include "mainwindow/design/DesignCommands.h"

#include "core/AppContext.h"
#include "editor/ToolMode.h"
#include "mainwindow/commands/ArraySelection.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/ArrayShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/text/TextShape.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoDuplicateArray.h"
#include "undo/UndoEditArray.h"
#include "undo/UndoManager.h"
#include "undo/bitmap/UndoApplyCropToImage.h"
#include "undo/path/UndoClosePath.h"
#include "undo/text/UndoApplyPathToText.h"
#include "undo/text/UndoRemoveBackupPath.h"

#include <QCoreApplication>

namespace {

// Gaps closer than this are closed by Close Path.
constexpr float ClosePathTolerance = 0.5f;

void Push(UndoNode* step)
{
    if (theApp.undoManager)
        theApp.undoManager->Push(step);
    else
        delete step;
}

// The current page's shapes one can select: a dialog's preview and a new
// text being typed are not.
QList<Shape*> TopLevelShapes(const Project* project)
{
    QList<Shape*> shapes;
    const ProjectPage* page = project ? project->CurrentPage() : nullptr;
    if (!page) return shapes;
    for (MinNode* node = page->shapes.head; node; node = node->next)
        if (!static_cast<Shape*>(node)->IsOutsideHistory()) shapes.append(static_cast<Shape*>(node));
    return shapes;
}

bool OnHiddenLayer(const Shape* shape)
{
    const Layer* layer = shape->GetLayer();
    return layer && layer->hide;
}

bool IsType(const Shape* shape, ShapeType type)
{
    return shape && shape->GetType() == type;
}

// The first and the last selected shape, the one of the given type first:
// the other may be either, whichever order the user picked them in.
bool PickPair(const QList<Shape*>& selected, ShapeType type, Shape*& typed, Shape*& other)
{
    if (selected.isEmpty()) return false;
    Shape* first = selected.first();
    Shape* last = selected.last();
    if (IsType(last, type)) {
        typed = last;
        other = first;
    } else if (IsType(first, type)) {
        typed = first;
        other = last;
    } else {
        return false;
    }
    return other && other != typed;
}

} // namespace

void DesignCommands::SelectAllShapes()
{
    if (TopLevelShapes(host.designProject()).isEmpty()) return;
    // The tool's edit ends first: a new text left empty leaves the page.
    host.cancelDesignTool();
    host.setDesignToolMode(ToolMode_Select);
    const QList<Shape*> pageShapes = TopLevelShapes(host.designProject());
    if (pageShapes.isEmpty()) return;
    QList<Shape*> shown;
    for (Shape* shape : pageShapes)
        if (!OnHiddenLayer(shape)) shown.append(shape);
    Push(new UndoChangeSelection(shown));
}

void DesignCommands::on_actionClose_Path_triggered()
{
    if (!theApp.undoManager) return;
    UndoManager& history = *theApp.undoManager;
    history.BeginGroup();
    history.SetGroupName(QCoreApplication::translate("MainWindow", "Close paths"));
    for (Shape* shape : std::as_const(selection.shapes)) {
        if (!IsType(shape, ShapeType::Path) || shape->IsLocked()) continue;
        auto* step = new UndoClosePath(static_cast<PathShape*>(shape), ClosePathTolerance);
        if (step->ChangedPath())
            history.Push(step);
        else
            delete step;
    }
    // A group left empty adds nothing to the history.
    history.EndGroup();
    host.refreshSelectionUi();
}

void DesignCommands::on_actionRemove_Backup_Path_triggered()
{
    if (!theApp.undoManager) return;
    UndoManager& history = *theApp.undoManager;
    history.BeginGroup();
    history.SetGroupName(QCoreApplication::translate("MainWindow", "Convert to Text"));
    for (Shape* shape : std::as_const(selection.shapes))
        if (IsType(shape, ShapeType::Text) && static_cast<TextShape*>(shape)->BackupPath)
            history.Push(new UndoRemoveBackupPath(static_cast<TextShape*>(shape)));
    history.EndGroup();
}

void DesignCommands::on_actionApply_Path_to_Text_triggered()
{
    Shape* text = nullptr;
    Shape* path = nullptr;
    if (!PickPair(selection.shapes, ShapeType::Text, text, path)) return;
    if (IsType(path, ShapeType::Bitmap) || IsType(path, ShapeType::Group) || IsType(path, ShapeType::Text))
        return;
    Push(new UndoApplyPathToText(static_cast<TextShape*>(text), path));
    host.refreshSelectionUi();
}

void DesignCommands::on_actionApply_Crop_Path_to_Image_triggered()
{
    Shape* bitmap = nullptr;
    Shape* mask = nullptr;
    if (!PickPair(selection.shapes, ShapeType::Bitmap, bitmap, mask)) return;
    if (IsType(mask, ShapeType::Bitmap) || IsType(mask, ShapeType::BarCode)) return;
    Push(new UndoApplyCropToImage(static_cast<BitmapShape*>(bitmap), mask));
    host.refreshSelectionUi();
}

BitmapShape* DesignCommands::FirstSelectedBitmap() const
{
    Shape* first = selection.shapes.isEmpty() ? nullptr : selection.shapes.first();
    return IsType(first, ShapeType::Bitmap) ? static_cast<BitmapShape*>(first) : nullptr;
}

void DesignCommands::on_actionRefresh_Image_triggered()
{
    if (BitmapShape* bitmap = FirstSelectedBitmap())
        bitmap->ReplaceImageFromFile(bitmap->SourcePath, true, false);
}

void DesignCommands::on_actionReplace_Image_triggered()
{
    BitmapShape* bitmap = FirstSelectedBitmap();
    if (!bitmap) return;
    const QString path = host.askDesignImageFile();
    if (!path.isEmpty()) bitmap->ReplaceImageFromFile(path, true, false);
}

void DesignCommands::on_actionReplace_Image_To_Fit_triggered()
{
    BitmapShape* bitmap = FirstSelectedBitmap();
    if (!bitmap) return;
    const QString path = host.askDesignImageFile();
    if (!path.isEmpty()) bitmap->ReplaceImageFromFile(path, true, true);
}

void DesignCommands::SelectNeighbour(bool next)
{
    const QList<Shape*> shapes = TopLevelShapes(host.designProject());
    if (shapes.isEmpty()) return;
    Shape* target = nullptr;
    if (selection.shapes.isEmpty()) {
        target = next ? shapes.first() : shapes.last();
    } else if (next) {
        // After the selected shape nearest to the end of the page's list.
        qsizetype at = -1;
        for (qsizetype i = shapes.size() - 1; i >= 0 && at < 0; --i)
            if (selection.Contains(shapes[i])) at = i;
        target = shapes.value(at + 1, shapes.first());
    } else {
        qsizetype at = -1;
        for (qsizetype i = 0; i < shapes.size() && at < 0; ++i)
            if (selection.Contains(shapes[i])) at = i;
        target = at > 0 ? shapes[at - 1] : shapes.last();
    }
    Push(new UndoChangeSelection(target));
}

void DesignCommands::on_actionAdd_To_Array_triggered()
{
    const ArraySelectionClass found = ClassifyArraySelection(selection.shapes);
    if (!found.canAdd) return;
    Push(new UndoEditArray(found.array, found.shapes, false));
    host.refreshSelectionUi();
}

void DesignCommands::on_actionRemove_From_Array_triggered()
{
    const ArraySelectionClass found = ClassifyArraySelection(selection.shapes);
    if (!found.canRemove) return;
    Push(new UndoEditArray(found.array, found.shapes, true));
    host.refreshSelectionUi();
}

void DesignCommands::on_actionDuplicate_Array_triggered()
{
    const ArraySelectionClass found = ClassifyArraySelection(selection.shapes);
    if (!found.canRemove) return;
    Push(new UndoDuplicateArray(found.array));
    host.refreshSelectionUi();
}

void DesignCommands::on_actionExit_Array_triggered()
{
    const ArraySelectionClass found = ClassifyArraySelection(selection.shapes);
    if (!found.oneArray) return;
    // Without sources the array dissolves; its shapes stay on the page.
    const QList<Shape*> sources = found.array->Sources;
    Push(new UndoEditArray(found.array, sources, true));
    host.refreshSelectionUi();
}
