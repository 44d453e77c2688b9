/*
 * Decides which commands the design view's context menu offers for a selection and returns them as
 * plain entries; no menu or action is touched here. The entries are appended strictly in display
 * order, so moving a block of code moves its commands in the menu. Facts about crops, model trees
 * and arrays come from the helpers in ShapeCommandRules.
 */
#include "mainwindow/ContextMenuRules.h"

#include "mainwindow/ShapeCommandRules.h"
#include "shapes/Shape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/text/TextShape.h"

namespace {

// The type is tested first because the cast to TextShape is only valid for text; other shapes
// answer false without being cast.
bool HasBackupPath(Shape* s)
{
    return s->GetType() == ShapeType::Text && static_cast<TextShape*>(s)->BackupPath != nullptr;
}

} // namespace

QList<ContextMenuEntry> ContextMenuEntries(const QList<Shape*>& selection, int pageCount, bool canCropImage)
{
    QList<ContextMenuEntry> menu;
    auto add = [&](const char* name, int enabled = -1) {
        menu.append({ ContextMenuEntry::Action, name, enabled });
    };
    auto separator = [&] { menu.append({ ContextMenuEntry::Separator, nullptr, -1 }); };

    add("actionCut");
    add("actionCopy");
    add("actionPaste");
    add("actionPaste_in_place");
    add("actionDuplicate");
    separator();
    add("actionDelete");
    separator();
    add("actionSelect_All");
    add("actionGroup");
    add("actionUngroup");

    bool anyLocked = false, anyUnlocked = false;
    // The conditional picks which of the two flags is set. A mixed selection sets both and gets
    // both commands, and an empty one gets neither.
    for (Shape* s : selection)
        (s->IsLocked() ? anyLocked : anyUnlocked) = true;
    if (anyUnlocked) add("actionLock_Selected_Shapes");
    if (anyLocked) add("actionUnlock_Selected_Shapes");

    if (pageCount > 1 && !selection.isEmpty()) menu.append({ ContextMenuEntry::MoveToPage, nullptr, -1 });
    separator();

    const int count = int(selection.size());
    Shape* only = count == 1 ? selection.first() : nullptr;
    // Path is only a filler for when there is no single shape, so each test of onlyType must also
    // test only.
    const ShapeType onlyType = only ? only->GetType() : ShapeType::Path;
    if (!(only && onlyType == ShapeType::Model)) add("actionConvert_to_Path");
    add("actionConvert_to_Bitmap");

    if (count == 2) {
        Shape* a = selection[0];
        Shape* b = selection[1];
        const bool aText = a->GetType() == ShapeType::Text;
        const bool bText = b->GetType() == ShapeType::Text;
        // Needs exactly one text among the two shapes, in either order, and a path on both. The
        // command is shown but disabled when the text already has a backup path.
        if (aText != bText && a->GetPath() && b->GetPath())
            add("actionApply_Path_to_Text", HasBackupPath(aText ? a : b) ? 0 : 1);
    }

    if (only) {
        if (onlyType == ShapeType::BarCode)
            add("actionEdit_BarCode");
        else if (onlyType == ShapeType::Braille)
            add("actEditBraille");
        else if (onlyType == ShapeType::Model)
            add("actionEdit_Model_3D");
    }
    if (AllModelTrees(selection)) add("actionGenerate_Model_Outline");
    if (only && onlyType == ShapeType::Text) add("actionEdit_Text", HasBackupPath(only) ? 0 : 1);
    // One text with a backup path is enough, and the break keeps the command from appearing once
    // per text.
    for (Shape* s : selection) {
        if (HasBackupPath(s)) {
            add("actionRemove_Backup_Path");
            break;
        }
    }

    if (canCropImage) add("actionApply_Crop_Path_to_Image", 1);
    const BitmapShape* bitmap = CropCommandBitmap(selection);
    if (bitmap && bitmap->CropShape) {
        add("actionRemove_Crop_from_Image", 1);
        add("actionFlatten_Image_Crop", 1);
    }

    const QList<Shape*> arrays = ArraysFedBy(selection);
    const bool oneArray = arrays.size() == 1;
    // True when at least one selected shape belongs to no array; such a shape is what could be
    // added to one.
    bool othersToo = false;
    for (Shape* s : selection)
        if (!s->OwnerArray) othersToo = true;
    if (oneArray) {
        add("actionEdit_Array", 1);
        add("actionDuplicate_Array", 1);
        add("actionFlatten_Array", 1);
    }
    // With one array and a free shape, the add command is enabled. With two arrays the target
    // would be ambiguous, so it is shown disabled, and the edit, duplicate, flatten and exit
    // commands are left out.
    if (!arrays.isEmpty() && othersToo) add("actionAdd_To_Array", oneArray ? 1 : 0);
    if (!arrays.isEmpty() && !othersToo) add("actionRemove_From_Array", 1);
    if (oneArray) add("actionExit_Array", 1);

    separator();
    add("actionPreview");
    if (only && onlyType == ShapeType::Bitmap) add("actionTrace_Image");
    separator();
    add("actionShow_Properties");
    return menu;
}
