// The shape commands of the Arrange and Tools menus: grouping by nesting,
// joining, conversion to paths, booleans, weld, cut, clean-up, the hull
// outline, bitmaps of models and renders, crops, arrays, locking and deleting.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/Preferences.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/ShapeServices.h"
#include "editor/ToolMode.h"
#include "editor/UITool.h"
#include "editor/widgets/EditWindow.h"
#include "geometry/ConvexHull.h"
#include "geometry/DeleteOverlappingLines.h"
#include "geometry/JoinShapes.h"
#include "geometry/ShapeBoolean.h"
#include "geometry/ShapeCutter.h"
#include "geometry/ShapeOffsetter.h"
#include "geometry/raster/BitmapRenderSettings.h"
#include "geometry/raster/RenderShapesToImage.h"
#include "geometry/widgets/DialogProgress.h"
#include "geometry/widgets/DialogProgressSource.h"
#include "mainwindow/ShapeCommandRules.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/model/ModelShape.h"
#include "undo/UndoAddNewShapes.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoChangeShapeLocks.h"
#include "undo/UndoChangeShapeProperties.h"
#include "undo/UndoDeleteListOfShapes.h"
#include "undo/UndoDeleteShapes.h"
#include "undo/UndoGroupShapes.h"
#include "undo/UndoImportShape.h"
#include "undo/UndoManager.h"
#include "undo/UndoReplaceShapes.h"
#include "undo/UndoShapeCommands.h"
#include "undo/UndoUngroupShapes.h"
#include "undo/bitmap/UndoFlattenImageCrop.h"
#include "undo/bitmap/UndoRemoveCropFromImage.h"
#include "undo/parametric/UndoConvertToPath.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDialog>
#include <QLabel>
#include <QProgressDialog>
#include <QSet>

namespace {

// The property that UnlockShapes sets to 0 to clear a shape's lock.
constexpr int LockProperty = 1;

UndoManager& History()
{
    return UndoManager::Instance();
}

// Leaves the group open. The caller must reach EndGroup on every path after this, and the commands
// pushed in between then undo as one step under the given name.
void BeginNamedGroup(const QString& name)
{
    History().BeginGroup();
    History().SetGroupName(name);
}

} // namespace

// Collects the page's linked shapes into a list of borrowed pointers. The list is a snapshot, so
// callers can change the page while they walk it. Without a project or a current page it is empty.
QList<Shape*> MainWindow::CurrentPageShapes() const
{
    QList<Shape*> list;
    if (!m_project || !m_project->CurrentPage()) return list;
    for (MinNode* n = m_project->CurrentPage()->shapes.head; n; n = n->next)
        list.append(static_cast<Shape*>(n));
    return list;
}

// An empty selection stands for the whole current page, so commands built on this act on
// everything when nothing is selected.
QList<Shape*> MainWindow::SelectionOrPage() const
{
    return selection.shapes.isEmpty() ? CurrentPageShapes() : selection.shapes;
}

// Goes in a pair with ResumeAfterLongCommand. A return between the two would leave the autosave
// timer stopped and the tick suspended.
void MainWindow::SuspendForLongCommand()
{
    StopAutoSaveTimer();
    tickSuspended = true;
}

void MainWindow::ResumeAfterLongCommand()
{
    tickSuspended = false;
    // An interval of 0 means autosave is off, so the timer must stay stopped then.
    if (m_preferences->AutoSaveSeconds > 0) StartAutoSaveTimer();
}

// ---- Grouping by nesting, joining and conversion to paths.

void MainWindow::on_actionAuto_Group_triggered()
{
    AutoGroup();
}

// The lists are worked out first, under a progress dialog, and the history is touched only once
// there is something to group. An empty answer therefore leaves no undo step.
void MainWindow::AutoGroup()
{
    if (!m_project) return;
    const QSet<Shape*> selected(selection.shapes.cbegin(), selection.shapes.cend());
    std::unique_ptr<QProgressDialog> dialog(DialogProgress::CreateNestingDialog(this));
    dialog->setMinimumDuration(200);
    DialogProgress progress(dialog.get());
    const QList<QList<Shape*>> lists = AutoGroupLists(CurrentPageShapes(), selected, &progress);
    dialog.reset();
    if (lists.isEmpty()) return;

    UndoManager& history = History();
    // With three lists, one outer group holds three grouping commands and a final selection of the
    // three new groups, so a single undo takes all of it back. One list needs no outer group,
    // because its command is already one step.
    const bool several = lists.size() > 1;
    if (several) history.BeginGroup();
    QList<Shape*> groups;
    for (const QList<Shape*>& list : lists) {
        history.Push(new UndoGroupShapes(list));
        // The new group is read back from the selection. This relies on the push having just made
        // it the first selected shape.
        if (!selection.shapes.isEmpty()) groups.append(selection.shapes.first());
    }
    if (several) {
        history.Push(new UndoChangeSelection(groups));
        history.EndGroup();
    }
}

void MainWindow::on_actionAuto_Join_selected_shapes_triggered()
{
    const QList<Shape*> candidates = AutoJoinCandidates(selection.shapes);
    if (candidates.isEmpty()) return;
    SuspendForLongCommand();
    // The job records its changes through this adapter, and reports through the progress source.
    // Both are locals that the job points to, so they must live until Run returns.
    UndoShapeCommands undo(History());
    DialogProgressSource progress(this);
    JoinShapes job;
    job.undo = &undo;
    job.progressSource = &progress;
    job.tolerance = 0.05f;
    job.setShapes(candidates);
    job.Run();
    ResumeAfterLongCommand();
}

void MainWindow::on_actionConvert_to_Path_triggered()
{
    // Works on a copy, so the loop does not depend on what the pushed commands do to the
    // selection.
    const QList<Shape*> shapes = selection.shapes;
    BeginNamedGroup(QCoreApplication::translate("MainWindow", "Convert shapes to paths"));
    for (Shape* s : shapes) {
        const ShapeType type = s->GetType();
        // Groups are passed over whole, so their members are not converted. Paths, bitmaps and
        // locked shapes also stay as they are.
        if (type == ShapeType::Group || type == ShapeType::Path || type == ShapeType::Bitmap || s->IsLocked())
            continue;
        History().Push(new UndoConvertToPath(s));
    }
    History().EndGroup();
}

// ---- Booleans, weld, cut, clean-up and the hull outline.

void MainWindow::ReplaceByWeldResult(Shape* result, const QList<Shape*>& replaced)
{
    // Shared by the booleans and the weld. The result is brought in, the replaced shapes are
    // deleted and the selection moves to the result, all as one undo step. Callers must make sure
    // that the result is not null.
    UndoManager& history = History();
    BeginNamedGroup(QCoreApplication::translate("MainWindow", "Weld shapes"));
    history.Push(new UndoImportShape(result, tr("Weld"), false));
    history.Push(new UndoDeleteShapes(replaced, false));
    history.Push(new UndoChangeSelection(result));
    history.EndGroup();
}

// The order of selection matters: the first shape is the subject and the second is the clip.
// Returns false, with the history untouched, for fewer than two shapes or when the engine gives no
// result.
bool MainWindow::BooleanSelection(int operation)
{
    if (selection.shapes.size() < 2) return false;
    // A number outside 0 to 3 falls back to 0, so 7 would run as a subtraction.
    if (operation < 0 || operation > 3) operation = 0;
    const QList<Shape*> shapes = selection.shapes;
    ShapeBoolean engine;
    engine.subject = shapes[0];
    engine.clip = shapes[1];
    // The flag is raised only around the engine's run and is lowered again before any return.
    tickSuspended = true;
    const bool ran = engine.MakeShapesFromPaths(operation, false, true);
    tickSuspended = false;
    Shape* result = ran ? engine.result : nullptr;
    // Detaches the shape from the engine, which goes out of scope at the end of this method while
    // the shape lives on in the undo commands.
    engine.result = nullptr;
    if (!result) return false;
    ReplaceByWeldResult(result, shapes);
    return true;
}

void MainWindow::on_actionSubtract_triggered()
{
    BooleanSelection(0);
}

void MainWindow::on_actionIntersection_triggered()
{
    BooleanSelection(1);
}

void MainWindow::on_actionUnion_triggered()
{
    BooleanSelection(2);
}

void MainWindow::on_actionWeld_Shapes_triggered()
{
    const QList<Shape*> inputs = WeldInputs(selection.shapes);
    if (inputs.isEmpty()) return;
    ShapeOffsetter offsetter;
    offsetter.inputs = inputs;
    // A weld is an offset by no distance: the outlines are merged but neither grow nor shrink.
    offsetter.delta = 0.0f;
    offsetter.joinMode = 2;
    tickSuspended = true;
    offsetter.Offset(false, true);
    tickSuspended = false;
    Shape* result = offsetter.result;
    // As with the booleans, the result is detached from the helper before the helper goes. The
    // inputs still belong to the page, so that list is cleared as well.
    offsetter.result = nullptr;
    offsetter.inputs.clear();
    if (!result) return;
    // Only what went into the outline goes: bitmaps and open paths of the
    // selection took no part and stay.
    ReplaceByWeldResult(result, inputs);
}

void MainWindow::on_actionCut_Shapes_triggered()
{
    // The last selected shape is the cutter, and its layer is the one handed to the cut. The size
    // has to be tested before last() is called, because last() is not valid on an empty list.
    const QList<Shape*> shapes = selection.shapes;
    auto warn = [this](const QString& text) {
        if (statusLabel) statusLabel->setText(text);
    };
    // A text is drawn as many outlines and cannot cut.
    if (shapes.size() >= 2 && shapes.last()->GetType() == ShapeType::Text) {
        warn(QStringLiteral("The cutting shape must be a single, closed path, not a group, bitmap, or text"));
        return;
    }
    UndoShapeCommands undo(History());
    CutShapesCommand(shapes, undo, shapes.isEmpty() ? nullptr : shapes.last()->GetLayer(), warn);
}

void MainWindow::on_actionDelete_Duplicate_Shapes_triggered()
{
    if (!m_project || !m_project->FirstShapeOfCurrentPage()) return;
    const QList<Shape*> list = SelectionOrPage();
    // The timer rests only during the search. It is started again before any message opens, so
    // that each of the returns below leaves autosave running.
    StopAutoSaveTimer();
    QList<Shape*> duplicates;
    QList<Shape*> masters;
    DialogProgressSource progress(this);
    FindDuplicateShapes(list, 0.025f, duplicates, masters, &progress);
    if (m_preferences->AutoSaveSeconds > 0) StartAutoSaveTimer();
    if (duplicates.isEmpty()) {
        ShowInfo(tr("No duplicates found"), tr("No duplicate shapes found"), false, false, this);
        return;
    }
    // A master with several copies names each of them once.
    QList<Shape*> unique;
    for (Shape* s : std::as_const(duplicates))
        if (!unique.contains(s)) unique.append(s);
    // The count comes from the list without repeats, so the number in the question matches the
    // number of shapes that would be deleted.
    if (!ShowQuestion(tr("Duplicates found"),
            tr("%1 duplicate shapes were found - would you like to delete them?").arg(unique.size()), true,
            false, this))
        return;
    History().Push(new UndoDeleteListOfShapes(unique, false));
}

void MainWindow::on_actionDelete_Overlapping_Lines_triggered()
{
    if (!m_project || !m_project->FirstShapeOfCurrentPage()) return;
    // Groups are opened up into their leaf shapes, so lines are also compared between members of
    // different groups.
    const QList<Shape*> flat = CollectLeafShapesFromList(SelectionOrPage());
    QList<OverlapRecord> records;
    DeleteOverlappingLines(flat, records, 0.025f, nullptr, 0, 0);
    const int count = CountOverlappingLines(records);
    if (count == 0) {
        ShowInfo(tr("No overlaps found"), tr("No overlapping lines found"), false, false, this);
        return;
    }
    if (!ShowQuestion(tr("Overlaps found"),
            tr("%1 overlapping lines were found - would you like to delete them?").arg(count), true, false,
            this))
        return;

    // Each shape loses the listed primitives; a shape left without any goes.
    UndoManager& history = History();
    BeginNamedGroup(QCoreApplication::translate("MainWindow", "Delete overlapping lines"));
    // A shape has one of three outcomes. With no primitives left it goes to emptied, at the top
    // level it is paired with its replacement, and inside a group it is exchanged at once within
    // that parent.
    QList<Shape*> oldTop, newTop, emptied;
    for (const OverlapRecord& r : std::as_const(records)) {
        if (!r.shape || r.primitives.isEmpty() || r.shape->IsLocked()) continue;
        PathShape* replacement = PathWithoutPrimitives(*r.shape, r.primitives);
        if (!replacement) {
            emptied.append(r.shape);
        } else if (!r.shape->Parent) {
            // The two lists grow together, so each index pairs an old shape with its replacement.
            oldTop.append(r.shape);
            newTop.append(replacement);
        } else {
            // The parent is read before the delete is pushed, because the replacement has to go
            // into the same group and the old shape may no longer name it afterwards.
            GroupShape* parent = r.shape->Parent;
            history.Push(new UndoDeleteListOfShapes({ r.shape }, false));
            history.Push(new UndoAddNewShapes({ replacement }, nullptr, true, parent));
        }
    }
    if (!oldTop.isEmpty())
        history.Push(new UndoReplaceShapes(
            oldTop, newTop, QCoreApplication::translate("MainWindow", "Delete overlapping lines")));
    if (!emptied.isEmpty()) history.Push(new UndoDeleteListOfShapes(emptied, false));
    history.EndGroup();
}

void MainWindow::on_actionRubber_band_outline_from_selection_triggered()
{
    if (selection.shapes.isEmpty()) return;
    const float tolerance = m_preferences->OutputTolerance;
    ConvexHull hull;
    // Set before any shape is added, so the outline is computed under the window's print and cut
    // transform.
    hull.transform = printAndCutTransform;
    for (Shape* s : std::as_const(selection.shapes))
        hull.addShape(s, tolerance);
    hull.ComputeConvexHull();
    PathShape* path = HullPathShape(hull.hull, theApp.GetCurrentCutSetting());
    if (!path) return;
    // Arcs are fitted a little more loosely than the output tolerance: with 0.1 the fit may stray
    // by 0.15.
    path->FitArcs(tolerance * 1.5f);
    History().Push(
        new UndoImportShape(path, QCoreApplication::translate("MainWindow", "Commputed Hull"), true));
}

// ---- Bitmaps, 3D models, crops and arrays.

Shape* MainWindow::ModelToBitmapShape(Shape* shape, Layer* layer, CutSetting* operation)
{
    // Works down the tree. A model becomes a depth map bitmap, a group becomes a new group of
    // converted children, and anything else gives null. The source is not changed, and the caller
    // owns the returned shape.
    if (!shape) return nullptr;
    if (shape->GetType() == ShapeType::Model) {
        return MakeDepthMapBitmap(static_cast<ModelShape*>(shape), layer, operation, true);
    }
    if (shape->GetType() != ShapeType::Group) return nullptr;
    auto group = std::make_unique<GroupShape>();
    for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next) {
        Shape* child = ModelToBitmapShape(static_cast<Shape*>(n), layer, operation);
        // One child that cannot be converted fails the whole tree, and the partly filled group is
        // released by its owner.
        if (!child) return nullptr;
        group->AddChild(child, false);
    }
    // The new group takes over the source's transform and layer. Bounds are refreshed last, when
    // the children and the transform are in place.
    group->SetTransform(shape->Transform);
    group->SetLayer(shape->GetLayer());
    group->RefreshBounds();
    return group.release();
}

// Takes one of two ways. A selection made up of models, or groups of them, turns into depth maps
// without a question, while any other selection goes through the dialog and becomes a single
// bitmap.
void MainWindow::on_actionConvert_to_Bitmap_triggered()
{
    if (!m_project || selection.shapes.isEmpty()) return;
    const QList<Shape*> shapes = selection.shapes;
    UndoManager& history = History();
    if (AllModelTrees(shapes)) {
        // The first selected shape lends its layer and operation to all the bitmaps.
        Layer* layer = shapes.first()->GetLayer();
        CutSetting* operation = shapes.first()->GetFirstOperation();
        QList<Shape*> bitmaps;
        for (Shape* s : shapes) {
            Shape* bitmap = ModelToBitmapShape(s, layer, operation);
            if (!bitmap) {
                // A single failure cancels the command. No undo command has taken the finished
                // bitmaps yet, so they are deleted here, and the history has not been touched.
                qDeleteAll(bitmaps);
                return;
            }
            bitmaps.append(bitmap);
        }
        BeginNamedGroup(QCoreApplication::translate("MainWindow", "Convert to Bitmap"));
        history.Push(new UndoAddNewShapes(bitmaps, nullptr, true));
        history.Push(new UndoDeleteShapes(shapes, false));
        history.Push(new UndoChangeSelection(bitmaps));
        history.EndGroup();
        m_project->ShareCurrentPageGeometry();
        sendLaserEvent(LE_SELECTION_CHANGED);
        sendLaserEvent(LE_REDRAW);
        return;
    }

    // The dialog edits the render mode and the resolution, previewing
    // through the same rendering.
    DialogFactory& dialogs = DialogFactory::instance();
    const QString dialogName = QLatin1String(DialogNames::ConvertToBitmap);
    if (!dialogs.has(dialogName)) return;
    QList<Shape*> input = shapes;
    // Arrays fed by the selection are rendered along with it, each once. They are not in the list
    // deleted below, which holds just the selected shapes.
    for (Shape* array : ArraysFedBy(shapes))
        if (!input.contains(array)) input.append(array);
    BitmapRenderSettings settings;
    settings.renderMode = m_preferences->FilledView ? BitmapRenderSettings::RenderUseCutSettings
                                                    : BitmapRenderSettings::RenderOutlines;
    StopAutoSaveTimer();
    std::unique_ptr<QDialog> dialog
        = dialogs.make<QList<Shape*>, BitmapRenderSettings*>(dialogName, this, input, &settings);
    const bool accepted = dialog && dialogs.runModal(*dialog) == QDialog::Accepted;
    // The dialog was given a pointer to settings, so it goes first. The values it left there are
    // used for the final rendering.
    dialog.reset();
    if (accepted) {
        if (BitmapShape* bitmap = MakeBitmapShapeFromShapes(settings, input, theApp.GetCurrentCutSetting())) {
            bitmap->RegisterImageWithProject();
            BeginNamedGroup(tr("Convert shapes to bitmap", "undo name for converting shapes to a bitmap"));
            // Unlocking comes before the delete, as locked shapes are not to be deleted. It passes
            // false because the undo group is already open, so undoing the conversion brings the
            // locks back too.
            UnlockShapes(input, false);
            history.Push(new UndoAddNewShapes(bitmap, nullptr, true));
            history.Push(new UndoDeleteShapes(shapes, false));
            history.EndGroup();
            sendLaserEvent(LE_SELECTION_CHANGED);
            sendLaserEvent(LE_REDRAW);
        } else {
            qWarning() << "Error generating bitmap, see log.";
        }
    }
    if (m_preferences->AutoSaveSeconds > 0) StartAutoSaveTimer();
}

void MainWindow::on_actionEdit_Model_DepthMap_triggered()
{
    if (!m_project || selection.shapes.size() != 1 || !runDepthMapWizard) return;
    Shape* shape = selection.shapes.first();
    if (shape->GetType() != ShapeType::Model) return;
    auto* model = static_cast<ModelShape*>(shape);
    // The wizard works on a clone, so cancelling it leaves the model in the project unchanged.
    std::unique_ptr<ModelShape> clone(static_cast<ModelShape*>(model->Clone(nullptr)));
    Shape* built = nullptr;
    bool separate = false;
    const bool accepted = runDepthMapWizard(clone.get(), built, separate);
    clone.reset();
    if (!accepted || !built) {
        // A shape can have been built even though the wizard was cancelled. Nobody else owns it
        // then, and deleting null does nothing.
        delete built;
        return;
    }
    UndoManager& history = History();
    BeginNamedGroup(QCoreApplication::translate("MainWindow", "Convert to Depth Map"));
    history.Push(new UndoAddNewShapes(built, nullptr, true));
    history.Push(new UndoDeleteShapes(model));
    // Separate parts need a group to take apart. If the wizard built a single shape, the wish is
    // passed over and that shape is selected instead.
    if (separate && built->GetType() == ShapeType::Group)
        history.Push(new UndoUngroupShapes({ built }, true));
    else
        history.Push(new UndoChangeSelection(built));
    history.EndGroup();
    m_project->ShareCurrentPageGeometry();
    sendLaserEvent(LE_SELECTION_CHANGED);
    sendLaserEvent(LE_REDRAW);
}

void MainWindow::on_actionGenerate_Model_Outline_triggered()
{
    // Needs models throughout the selection and an installed outline maker. The models stay in the
    // project, since outlines are only added.
    if (!m_project || !AllModelTrees(selection.shapes) || !makeModelOutlines) return;
    const QList<Shape*> outlines = makeModelOutlines(selection.shapes);
    if (outlines.isEmpty()) return;
    BeginNamedGroup(QCoreApplication::translate("MainWindow", "Generate Outline"));
    History().Push(new UndoAddNewShapes(outlines, nullptr, true));
    History().EndGroup();
    m_project->ShareCurrentPageGeometry();
    sendLaserEvent(LE_REDRAW);
}

void MainWindow::on_actionFlatten_Image_Crop_triggered()
{
    BitmapShape* bitmap = CropCommandBitmap(selection.shapes);
    if (!bitmap || !bitmap->CropShape) return;
    History().Push(new UndoFlattenImageCrop(bitmap));
}

void MainWindow::on_actionRemove_Crop_from_Image_triggered()
{
    BitmapShape* bitmap = CropCommandBitmap(selection.shapes);
    if (!bitmap || !bitmap->CropShape) return;
    History().Push(new UndoRemoveCropFromImage(bitmap, bitmap->CropShape));
}

void MainWindow::on_actionEdit_Array_triggered()
{
    ArrayShape* array = SelectedSourcesArray(selection.shapes);
    if (!array || !makeArrayEditor) return;
    // The hook decides which way follows. A QDialog is run as a shape tool dialog, and any other
    // widget is opened as a modeless tool with the view in drag mode.
    QWidget* dialog = makeArrayEditor(array, this);
    if (!dialog) return;
    // The grid array dialog records its edit when it closes.
    if (auto* gridDialog = qobject_cast<QDialog*>(dialog)) {
        OpenShapeToolDialog(
            gridDialog, 18, { centralWidget(), ui->dwBottom }, &MainWindow::actionGrid_Array_closed);
        return;
    }
    StopAutoSaveTimer();
    // The mode must be saved before it is switched, because ActionGridArrayClosed returns to the
    // saved one.
    savedToolMode = currentToolMode;
    SetToolMode(ToolMode_ViewDrag);
    OpenModelessTool(dialog, { centralWidget(), ui->dwBottom }, [this](int) { ActionGridArrayClosed(); });
}

// Undoes what opening the modeless array editor did: the tool mode comes back, and autosave
// resumes if it has an interval.
void MainWindow::ActionGridArrayClosed()
{
    SetToolMode(savedToolMode);
    if (m_preferences->AutoSaveSeconds > 0) StartAutoSaveTimer();
}

void MainWindow::on_actionFlatten_Array_triggered()
{
    ArrayShape* array = SelectedSourcesArray(selection.shapes);
    if (!array) return;
    // Rebuilt first, so that the copies are taken from an up-to-date array. The array itself is
    // deleted only after the copies have been brought in.
    array->Rebuild(true);
    const QList<Shape*> copies = FlattenedArrayCopies(*array);
    BeginNamedGroup(QCoreApplication::translate("MainWindow", "Flatten Virtual Grid Array"));
    if (!copies.isEmpty())
        History().Push(new UndoImportShape(
            copies, QCoreApplication::translate("MainWindow", "Flatten Grid Array"), false));
    History().Push(new UndoDeleteShapes(array));
    History().EndGroup();
}

void MainWindow::on_actionTab_Wizard_triggered()
{
    ShowTabWizard();
}

void MainWindow::ShowTabWizard()
{
    if (!makeTabWizard) return;
    QWidget* dialog = makeTabWizard(selection.shapes, this);
    if (!dialog) return;
    // Set only once there is a dialog, so the view cannot be left marked as having an open wizard.
    // The closing callback clears it.
    ui->ewEdit->SetTabWizardOpen(true);
    OpenModelessTool(dialog, { centralWidget() }, [this](int) { ui->ewEdit->SetTabWizardOpen(false); });
}

// ---- Locking and deleting.

void MainWindow::on_actionLock_Selected_Shapes_triggered()
{
    // The first unlocked shape is enough to push one command for the whole selection. If every
    // shape is locked already, nothing is pushed and no idle undo step appears.
    for (Shape* s : std::as_const(selection.shapes)) {
        if (!s->IsLocked()) {
            History().Push(new UndoChangeShapeLocks(selection.shapes, true));
            return;
        }
    }
}

void MainWindow::on_actionUnlock_Selected_Shapes_triggered()
{
    // The mirror of locking: one locked shape is enough, and a selection without any leaves the
    // history alone.
    for (Shape* s : std::as_const(selection.shapes)) {
        if (s->IsLocked()) {
            History().Push(new UndoChangeShapeLocks(selection.shapes, false));
            return;
        }
    }
}

// Clears locks through all levels of nested groups. Pass false for ownGroup when an undo group is
// already open, as the recursion does, so the whole tree stays in one step. A group holding two
// locked shapes records three changes: one for the group, whatever its lock, and one for each
// shape.
void MainWindow::UnlockShapes(const QList<Shape*>& shapes, bool ownGroup)
{
    if (ownGroup) BeginNamedGroup(QCoreApplication::translate("MainWindow", "Unlock Shapes"));
    for (Shape* s : shapes) {
        if (s->GetType() == ShapeType::Group) {
            History().Push(
                new UndoChangeShapeProperties(s, LockProperty, UndoChangeShapeProperties::IntValue(0), true));
            // The children are gathered before any of them is changed, so the walk along the links
            // is over when the commands are pushed.
            QList<Shape*> children;
            for (MinNode* n = static_cast<GroupShape*>(s)->Children.head; n; n = n->next)
                children.append(static_cast<Shape*>(n));
            UnlockShapes(children, false);
        } else if (s->IsLocked()) {
            History().Push(
                new UndoChangeShapeProperties(s, LockProperty, UndoChangeShapeProperties::IntValue(0), true));
        }
    }
    if (ownGroup) History().EndGroup();
}

void MainWindow::DeleteSelection(bool cut)
{
    if (selection.shapes.isEmpty()) return;
    // Ignored while a tool is busy or does not allow actions on the selection, so shapes do not
    // vanish in the middle of an edit.
    if (UITool* tool = ui->ewEdit->Tool())
        if (tool->IsBusy() || !tool->AllowSelectionActions()) return;
    const QList<Shape*> shapes = selection.shapes;
    // Noted before the delete is pushed, while the selected shapes are still in their original
    // state.
    bool anyLocked = false;
    for (Shape* s : shapes)
        if (s->IsLocked()) anyLocked = true;
    History().Push(new UndoDeleteShapes(shapes, cut));
    if (anyLocked && m_preferences->ShowLockedShapesWarning) {
        ShowWarning(tr("Locked shapes"),
            tr("Some shapes in your selection are locked.\nTo delete, select the shapes, right-click, choose "
               "'Unlock Selected Shapes'\nThen you can delete them as usual."),
            false, false, this);
        // The warning is shown once. It stays off until the preference is turned on again.
        m_preferences->ShowLockedShapesWarning = false;
    }
}

void MainWindow::on_actionDelete_triggered()
{
    DeleteSelection(false);
}
