// The main window's slots that do their own work: the edit keys that first
// look at the keyboard focus, undo and redo past the current tool, the
// view-style and debug switches, docking, jogging and the job shortcuts, the
// shape edits made directly as undo steps, stepping the selection with Tab,
// and the array commands.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "CoreGui/laser/Protocol.h"
#include "app/Preferences.h"
#include "app/PrefsBackupHandler.h"
#include "app/Profiles.h"
#include "app/SettingsPaths.h"
#include "app/widgets/BackupBrowser.h"
#include "app/widgets/MessageBoxes.h"
#include "app/widgets/ProfileManager.h"
#include "controls/QNumEntry.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "editor/ToolMode.h"
#include "editor/UITool.h"
#include "editor/widgets/EditWindow.h"
#include "machine/Core_MachineControl.h"
#include "mainwindow/commands/ArraySelection.h"
#include "mainwindow/document/PreferencesBackupLoad.h"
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

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QShortcut>
#include <QSpinBox>
#include <QUrl>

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

QList<Shape*> TopLevelShapes(const Project* project)
{
    QList<Shape*> shapes;
    const ProjectPage* page = project ? project->CurrentPage() : nullptr;
    if (!page) return shapes;
    for (MinNode* node = page->shapes.head; node; node = node->next)
        shapes.append(static_cast<Shape*>(node));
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

// The job-control panel's buttons, found by name: a shortcut acts only
// while the button it repeats could be clicked.
QAbstractButton* JobPanelButton(const QWidget* panel, const char* name, bool mustBeEnabled)
{
    auto* button = panel->findChild<QAbstractButton*>(QLatin1String(name));
    if (!button || !button->isVisible() || (mustBeEnabled && !button->isEnabled())) return nullptr;
    return button;
}

// The number field holding the keyboard focus in the window, if any.
QWidget* FocusedNumberField(const QWidget& window)
{
    // Exactly these classes: their own line edit takes the edit keys.
    QWidget* focus = window.focusWidget();
    if (!focus) return nullptr;
    const QMetaObject* type = focus->metaObject();
    if (type == &QNumEntry::staticMetaObject || type == &QDoubleSpinBox::staticMetaObject
        || type == &QSpinBox::staticMetaObject)
        return focus;
    return nullptr;
}

BitmapShape* FirstSelectedBitmap(const ShapeSelection& selection)
{
    Shape* first = selection.shapes.isEmpty() ? nullptr : selection.shapes.first();
    return IsType(first, ShapeType::Bitmap) ? static_cast<BitmapShape*>(first) : nullptr;
}

// The shape Tab (next) or Shift+Tab selects on the page; none on an empty page.
Shape* NeighbourShape(const QList<Shape*>& shapes, const ShapeSelection& selection, bool next)
{
    if (shapes.isEmpty()) return nullptr;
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
    return target;
}

} // namespace

void MainWindow::ConnectOwnSlots()
{
    // Tab and Shift+Tab step through the page's shapes while the design
    // view has the focus.
    if (auto* next = ui->ewEdit->findChild<QShortcut*>(QStringLiteral("selectNextShortcut")))
        connect(next, &QShortcut::activated, this, &MainWindow::action_selectNext);
    if (auto* previous = ui->ewEdit->findChild<QShortcut*>(QStringLiteral("selectPreviousShortcut")))
        connect(previous, &QShortcut::activated, this, &MainWindow::action_selectPrev);
}

void MainWindow::on_actionSelect_All_triggered()
{
    if (QWidget* field = FocusedNumberField(*this)) {
        if (auto* edit = field->findChild<QLineEdit*>()) edit->selectAll();
        return;
    }
    const QList<Shape*> pageShapes = TopLevelShapes(m_project.get());
    if (pageShapes.isEmpty()) return;
    ui->ewEdit->CancelTool();
    SetToolMode(ToolMode_Select);
    QList<Shape*> shown;
    for (Shape* shape : pageShapes)
        if (!OnHiddenLayer(shape)) shown.append(shape);
    Push(new UndoChangeSelection(shown));
}

void MainWindow::on_actionUndo_triggered()
{
    if (UITool* tool = ui->ewEdit->Tool(); tool && (tool->IsBusy() || !tool->AllowUndo())) return;
    if (theApp.undoManager && theApp.undoManager->CanUndo()) theApp.undoManager->Undo();
}

void MainWindow::on_actionRedo_triggered()
{
    if (UITool* tool = ui->ewEdit->Tool(); tool && (tool->IsBusy() || !tool->AllowRedo())) return;
    if (theApp.undoManager && theApp.undoManager->CanRedo()) theApp.undoManager->Redo();
}

void MainWindow::on_actionExit_triggered()
{
    if (controlMode) SetControlMode(false);
    close();
}

void MainWindow::on_doWindowSizeCheck()
{
    // Equally many tab partners, none for both included, count as tabbed.
    const bool tabbed = tabifiedDockWidgets(ui->dwTop).size() == tabifiedDockWidgets(ui->dwBottom).size();
    if (tabbed || !windowTooTall || !windowTooTall()) return;
    if (restoreDefaultDockLayout) restoreDefaultDockLayout(true);
}

void MainWindow::on_actionOpen_prefs_folder_triggered()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(theApp.settingsDir));
}

void MainWindow::on_actionLoad_Prefs_Backup_triggered()
{
    PreferencesBackupLoad load;
    load.projectEmpty = [this] { return !m_project || m_project->IsEmpty(); };
    load.warn
        = [this](const QString& title, const QString& text) { ShowWarning(title, text, false, false, this); };
    load.choose = [this] {
        const PrefsBackupHandler handler;
        BackupBrowser browser(handler, this);
        return browser.exec() == QDialog::Accepted ? browser.selectedPath : QString();
    };
    load.import = importPreferences;
    load.Run();
}

void MainWindow::on_actionNew_Window_triggered()
{
    RestartWithProfile(GetSettingsDir(), false, QString());
}

void MainWindow::on_actionProfile_Manager_triggered()
{
    ShowProfileManager(false);
    RebuildProfilesMenu();
}

void MainWindow::actionGet_Controller_Info_Triggered()
{
    Protocol* protocol = theApp.protocol;
    if (!protocol || !protocol->HasControllerStatus()) return;
    QString text;
    if (!protocol->GetControllerStatus(text))
        text = tr("There was an error reading the status information from the controller.");
    ShowCritical(tr("Controller Status Info"), text, false, false, this);
}

void MainWindow::on_actionView_Wireframe_Coarse_triggered()
{
    m_preferences->Antialiasing = false;
    m_preferences->FilledView = false;
    sendLaserEvent(LE_VIEW_OPTIONS);
}

void MainWindow::on_actionView_Wireframe_Smooth_triggered()
{
    m_preferences->Antialiasing = true;
    m_preferences->FilledView = false;
    sendLaserEvent(LE_VIEW_OPTIONS);
}

void MainWindow::on_actionDebug_Drawing_triggered(bool on)
{
    theApp.drawingDebug.enabled = on;
    ui->ewEdit->RequestRepaint();
    for (QAction* action :
        { ui->actionDebug_BezierPoints, ui->actionDebug_BoundingBox, ui->actionDebug_ClosingPrim })
        action->setVisible(on);
}

void MainWindow::on_actionDebug_BezierPoints_triggered(bool on)
{
    theApp.drawingDebug.bezierPoints = on;
    update();
}

void MainWindow::on_actionDebug_BoundingBox_triggered(bool on)
{
    theApp.drawingDebug.boundingBoxes = on;
    update();
}

void MainWindow::on_actionDebug_ClosingPrim_triggered(bool on)
{
    theApp.drawingDebug.closingPrimitives = on;
    update();
}

void MainWindow::on_actionJog_Laser_Left_triggered()
{
    if (TheMachineControl) TheMachineControl->JogXY(-1, 0, false);
}

void MainWindow::on_actionJog_Laser_Right_triggered()
{
    if (TheMachineControl) TheMachineControl->JogXY(1, 0, false);
}

void MainWindow::on_actionJog_Laser_Down_triggered()
{
    if (TheMachineControl) TheMachineControl->JogXY(0, -1, false);
}

void MainWindow::on_actionJog_Laser_Up_triggered()
{
    if (TheMachineControl) TheMachineControl->JogXY(0, 1, false);
}

void MainWindow::RunJobCommandIf(const char* button, bool mustBeEnabled, JobCommand command)
{
    if (JobPanelButton(ui->dwBottom, button, mustBeEnabled) && runJobCommand) runJobCommand(command);
}

void MainWindow::on_actionStartLaser_triggered()
{
    RunJobCommandIf("pbStart", false, JobCommand::Start);
}

void MainWindow::on_actionSend_to_Laser_triggered()
{
    RunJobCommandIf("pbSendFile", true, JobCommand::Send);
}

void MainWindow::on_actionSave_cut_file_triggered()
{
    if (QAbstractButton* button = JobPanelButton(ui->dwBottom, "pbSaveToUFile", true)) button->click();
}

void MainWindow::on_actionFrame_Laser_triggered()
{
    RunJobCommandIf("pbFrame", true, JobCommand::Frame);
}

void MainWindow::on_actionRubber_Band_Frame_Laser_triggered()
{
    RunJobCommandIf("pbOFrame", true, JobCommand::RubberBandFrame);
}

void MainWindow::on_actionHome_Laser_triggered()
{
    if (theApp.protocol && runJobCommand) runJobCommand(JobCommand::Home);
}

// The Pause key and Ctrl+Cancel press the job panel's Pause and Stop, also
// while a job runs.
void MainWindow::on_actionPause_Laser_triggered()
{
    if (pauseJob) pauseJob();
}

void MainWindow::on_actionStop_Laser_triggered()
{
    if (stopJob) stopJob();
}

void MainWindow::on_actionClose_Path_triggered()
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
    RefreshSelectionUi();
}

void MainWindow::on_actionRemove_Backup_Path_triggered()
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

void MainWindow::on_actionApply_Path_to_Text_triggered()
{
    Shape* text = nullptr;
    Shape* path = nullptr;
    if (!PickPair(selection.shapes, ShapeType::Text, text, path)) return;
    if (IsType(path, ShapeType::Bitmap) || IsType(path, ShapeType::Group) || IsType(path, ShapeType::Text))
        return;
    Push(new UndoApplyPathToText(static_cast<TextShape*>(text), path));
    RefreshSelectionUi();
}

void MainWindow::on_actionApply_Crop_Path_to_Image_triggered()
{
    Shape* bitmap = nullptr;
    Shape* mask = nullptr;
    if (!PickPair(selection.shapes, ShapeType::Bitmap, bitmap, mask)) return;
    if (IsType(mask, ShapeType::Bitmap) || IsType(mask, ShapeType::BarCode)) return;
    Push(new UndoApplyCropToImage(static_cast<BitmapShape*>(bitmap), mask));
    RefreshSelectionUi();
}

void MainWindow::on_actionRefresh_Image_triggered()
{
    if (BitmapShape* bitmap = FirstSelectedBitmap(selection))
        bitmap->ReplaceImageFromFile(bitmap->SourcePath, true, false);
}

void MainWindow::on_actionReplace_Image_triggered()
{
    BitmapShape* bitmap = FirstSelectedBitmap(selection);
    if (!bitmap) return;
    const QString path = AskImageFile();
    if (!path.isEmpty()) bitmap->ReplaceImageFromFile(path, true, false);
}

void MainWindow::on_actionReplace_Image_To_Fit_triggered()
{
    BitmapShape* bitmap = FirstSelectedBitmap(selection);
    if (!bitmap) return;
    const QString path = AskImageFile();
    if (!path.isEmpty()) bitmap->ReplaceImageFromFile(path, true, true);
}

void MainWindow::action_selectNext()
{
    if (Shape* target = NeighbourShape(TopLevelShapes(m_project.get()), selection, true))
        Push(new UndoChangeSelection(target));
}

void MainWindow::action_selectPrev()
{
    if (Shape* target = NeighbourShape(TopLevelShapes(m_project.get()), selection, false))
        Push(new UndoChangeSelection(target));
}

void MainWindow::on_actionAdd_To_Array_triggered()
{
    const ArraySelectionClass found = ClassifyArraySelection(selection.shapes);
    if (!found.canAdd) return;
    Push(new UndoEditArray(found.array, found.shapes, false));
    RefreshSelectionUi();
}

void MainWindow::on_actionRemove_From_Array_triggered()
{
    const ArraySelectionClass found = ClassifyArraySelection(selection.shapes);
    if (!found.canRemove) return;
    Push(new UndoEditArray(found.array, found.shapes, true));
    RefreshSelectionUi();
}

void MainWindow::on_actionDuplicate_Array_triggered()
{
    const ArraySelectionClass found = ClassifyArraySelection(selection.shapes);
    if (!found.canRemove) return;
    Push(new UndoDuplicateArray(found.array));
    RefreshSelectionUi();
}

void MainWindow::on_actionExit_Array_triggered()
{
    const ArraySelectionClass found = ClassifyArraySelection(selection.shapes);
    if (!found.oneArray) return;
    // Without sources the array dissolves; its shapes stay on the page.
    const QList<Shape*> sources = found.array->Sources;
    Push(new UndoEditArray(found.array, sources, true));
    RefreshSelectionUi();
}
