// The window's side of the design commands, and the window's slots and
// members that forward to them.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/Preferences.h"
#include "editor/ToolMode.h"
#include "editor/UITool.h"
#include "editor/widgets/EditWindow.h"
#include "mainwindow/design/DesignShapeDialogs.h"
#include "mainwindow/document/DocumentExport.h"
#include "project/Project.h"
#include "ui/layers/LayersPanel.h"
#include "ui/widgets/OperationsLibrary.h"
#include "ui/widgets/OriginWidget.h"
#include "ui/widgets/docks/ArtBrowser.h"

#include <QLabel>
#include <QMenu>
#include <QStatusBar>

class WindowDesignHost : public DesignCommandsHost
{
public:
    explicit WindowDesignHost(MainWindow& window)
        : window(window)
    {
    }

    ShapeSelection& designSelection() override { return window.selection; }
    Project* designProject() const override { return window.m_project.get(); }
    Preferences& designPreferences() const override { return *window.m_preferences; }
    void setDesignSelection(const QList<Shape*>& shapes) override { window.SetSelection(shapes); }
    void refreshSelectionUi() override { window.RefreshSelectionUi(); }
    Point2 designOriginOffset() const override { return window.ProjectOriginOffset(); }
    void designAnchor(ALIGN_H& h, ALIGN_V& v) const override
    {
        if (window.originWidget) window.originWidget->alignment(h, v);
    }
    void setDesignToolMode(int mode) override { window.SetToolMode(mode); }
    bool toolAllowsSelectionActions() const override
    {
        if (UITool* tool = window.ui->ewEdit->Tool())
            if (tool->IsBusy() || !tool->AllowSelectionActions()) return false;
        return true;
    }
    Matrix2 designPrintAndCutTransform() const override { return window.printAndCutTransform; }
    void syncToolbarOptions() override { window.SyncToolbarOptions(); }

    QWidget* designDialogParent() override { return &window; }
    void postDesignMessage(int code, const QString& text) override { window.messageQueue.Post(code, text); }
    void showDesignStatus(const QString& text) override
    {
        if (window.statusLabel) window.statusLabel->setText(text);
    }
    void openDocumentation(const QString& topic) override { window.OpenDocTopic(topic); }

    bool designTickSuspended() const override { return window.tickSuspended; }
    void setDesignTickSuspended(bool suspended) override { window.tickSuspended = suspended; }
    void stopDesignAutoSave() override { window.StopAutoSaveTimer(); }
    void startDesignAutoSave() override { window.StartAutoSaveTimer(); }

    bool hasDepthMapWizard() const override { return bool(window.runDepthMapWizard); }
    bool runDepthMapWizard(ModelShape* clone, Shape*& built, bool& separate) override
    {
        return window.runDepthMapWizard(clone, built, separate);
    }
    bool hasModelOutlines() const override { return bool(window.makeModelOutlines); }
    QList<Shape*> makeModelOutlines(const QList<Shape*>& modelTrees) override
    {
        return window.makeModelOutlines(modelTrees);
    }

    Point2 designScenePoint(const QPoint& globalPoint, bool& inView) const override
    {
        EditWindow* view = window.ui->ewEdit;
        const QPoint target = view->mapFromGlobal(globalPoint);
        inView = view->rect().contains(target);
        return inView ? view->MapToScene(QPointF(target)) : Point2();
    }
    Point2 designViewCentre() const override
    {
        EditWindow* view = window.ui->ewEdit;
        return view->MapToScene(QPointF(view->rect().center()));
    }
    bool textToolActive() const override { return window.currentToolMode == ToolMode_Text; }
    bool pasteTextToTool(const QString& text) override { return window.ui->ewEdit->PasteTextToTool(text); }
    bool draggedArtGraphic(const QMimeData* data, QByteArray& graphic) const override
    {
        return window.m_artBrowser->DraggedShapeData(data, graphic);
    }
    void openDroppedUrls(const QMimeData* data, const Point2& at) override
    {
        window.OpenDroppedUrls(data, at);
    }
    TextShape* createTextShape() override { return window.CreateTextShape(); }
    void updateSelectionActions() override { window.UpdateSelectionActions(); }
    Layer* selectedPanelLayer() const override
    {
        return window.m_layersPanel ? window.m_layersPanel->SelectedLayer() : nullptr;
    }
    void cancelDesignTool() override { window.ui->ewEdit->CancelTool(); }

    CutSetting* selectedOperation() const override { return window.SelectedOperation(); }
    RefitShapesPanel* createRefitShapesPanel() override { return window.CreateRefitShapesPanel(); }
    bool designJobAvailable(int) const override { return bool(window.requestJob); }
    void runDesignJob(int mode) override
    {
        if (window.requestJob) window.requestJob(mode);
    }
    bool designViewToolAvailable(int mode) const override
    {
        return window.viewToolAvailable && window.viewToolAvailable(mode);
    }
    void switchDesignToolMode(int mode, bool focusView) override
    {
        window.SetToolMode(mode);
        if (!focusView) return;
        // Making the tool may show the build's progress dialog; once it has
        // gone the window must be the active one again, or none of its
        // shortcuts (Ctrl+Q among them) would reach it.
        window.activateWindow();
        window.ui->ewEdit->setFocus();
    }
    bool designTabWizardAvailable() const override { return bool(window.showTabWizard); }
    void openDesignTabWizard() override
    {
        if (window.showTabWizard) window.showTabWizard();
    }
    bool runDesignJobToSink(JobSink& sink) override { return window.runJobToSink(sink); }
    void saveToOperationsLibrary(CutSetting* operation, int library) override
    {
        if (window.m_operationsLibraryDock) window.m_operationsLibraryDock->addOperation(operation, library);
    }
    void showDesignStatusMessage(const QString& text) override
    {
        window.statusBar()->showMessage(text, 10000);
    }
    CutSetting* firstListedOperation() const override { return window.firstSelectedOperation(); }
    BitmapShape* depthMapBitmap(ModelShape* model, Layer* layer, CutSetting* operation) const override
    {
        return DocumentExport::MakeDepthMapBitmap(model, layer, operation, true);
    }

    int designToolMode() const override { return window.currentToolMode; }
    void setDesignViewDialogOpen(bool open) override { window.ui->ewEdit->SetDialogOpen(open); }
    void setDesignViewTabWizardOpen(bool open) override { window.ui->ewEdit->SetTabWizardOpen(open); }
    UITool* designViewTool() const override { return window.ui->ewEdit->Tool(); }
    const BitmapShape* designBackgroundCapture() const override
    {
        return window.ui->ewEdit->BackgroundCapture();
    }
    void openDesignModelessTool(
        QWidget* dialog, bool besideJobPanel, std::function<void(int result)> closed) override
    {
        QList<QWidget*> allowed { window.centralWidget() };
        if (besideJobPanel) allowed.append(window.ui->dwBottom);
        window.OpenModelessTool(dialog, allowed, std::move(closed));
    }
    void closeDesignModelessTool() override { window.modeless.CloseOpen(); }
    void refreshTextOptions() override
    {
        if (window.refreshTextOptions) window.refreshTextOptions();
    }
    bool hasModelEditWizard() const override { return bool(window.runModelEditWizard); }
    bool runModelEditWizard(ModelShape* copy, ModelEditOutcome& outcome) override
    {
        return window.runModelEditWizard && window.runModelEditWizard(copy, outcome);
    }
    QWidget* makeDesignTabWizard(const QList<Shape*>& shapes, QWidget* parent) override
    {
        return window.makeTabWizard ? window.makeTabWizard(shapes, parent) : nullptr;
    }
    int designViewToolMode() const override { return window.ui->ewEdit->ToolMode(); }
    void setDesignViewToolMode(int mode) override { window.ui->ewEdit->setToolMode(mode); }
    bool designAspectLocked() const override { return window.ui->actionLock_Aspect->isChecked(); }
    Point2 designViewScenePoint(const QPoint& viewPoint) const override
    {
        return window.ui->ewEdit->MapToScene(QPointF(viewPoint));
    }
    void runDesignContextMenu(QMenu& menu, const QPoint& globalPoint) override
    {
        if (window.execContextMenu)
            window.execContextMenu(&menu, globalPoint);
        else
            menu.exec(globalPoint);
    }
    void showDesignRefusal(const QString& text) override { window.ShowHighlitMessage(text, false); }
    QString askDesignImageFile() override { return window.AskImageFile(); }

private:
    MainWindow& window;
};

std::unique_ptr<DesignCommandsHost> MainWindow::MakeDesignHost(MainWindow& window)
{
    return std::make_unique<WindowDesignHost>(window);
}

// ---- Forwards.

const Rect2& MainWindow::GetSelectionInfoBounds(Rect2& bounds) const
{
    return design->GetSelectionInfoBounds(bounds);
}

void MainWindow::RotateSelection(float radians)
{
    design->RotateSelection(radians);
}

void MainWindow::DeleteSelection(bool cut)
{
    design->DeleteSelection(cut);
}

void MainWindow::on_actionAlign_Bottom_triggered()
{
    design->on_actionAlign_Bottom_triggered();
}

void MainWindow::on_actionAlign_Vertical_Centers_triggered()
{
    design->on_actionAlign_Vertical_Centers_triggered();
}

void MainWindow::on_actionAlign_Horizontal_Centers_triggered()
{
    design->on_actionAlign_Horizontal_Centers_triggered();
}

void MainWindow::on_actionAlign_Left_triggered()
{
    design->on_actionAlign_Left_triggered();
}

void MainWindow::on_actionMove_to_Page_Center_triggered()
{
    design->on_actionMove_to_Page_Center_triggered();
}

void MainWindow::on_actionAlign_Right_triggered()
{
    design->on_actionAlign_Right_triggered();
}

void MainWindow::on_actionAlign_Top_triggered()
{
    design->on_actionAlign_Top_triggered();
}

void MainWindow::on_actionAlign_Centers_triggered()
{
    design->on_actionAlign_Centers_triggered();
}

void MainWindow::on_actionAlign_Vertically_triggered()
{
    design->on_actionAlign_Vertically_triggered();
}

void MainWindow::on_actionAlign_Horizontally_triggered()
{
    design->on_actionAlign_Horizontally_triggered();
}

void MainWindow::on_actionDistribute_Horizontal_Centered_triggered()
{
    design->on_actionDistribute_Horizontal_Centered_triggered();
}

void MainWindow::on_actionDistribute_Horizontal_Spaced_triggered()
{
    design->on_actionDistribute_Horizontal_Spaced_triggered();
}

void MainWindow::on_actionDistribute_Vertical_Centered_triggered()
{
    design->on_actionDistribute_Vertical_Centered_triggered();
}

void MainWindow::on_actionDistribute_Vertical_Spaced_triggered()
{
    design->on_actionDistribute_Vertical_Spaced_triggered();
}

void MainWindow::on_actionDistribute_Horizontally_triggered()
{
    design->on_actionDistribute_Horizontally_triggered();
}

void MainWindow::on_actionDistribute_Vertically_triggered()
{
    design->on_actionDistribute_Vertically_triggered();
}

void MainWindow::on_actionMove_to_Upper_Left_triggered()
{
    design->on_actionMove_to_Upper_Left_triggered();
}

void MainWindow::on_actionMove_to_Upper_Right_triggered()
{
    design->on_actionMove_to_Upper_Right_triggered();
}

void MainWindow::on_actionMove_to_Lower_Left_triggered()
{
    design->on_actionMove_to_Lower_Left_triggered();
}

void MainWindow::on_actionMove_to_Lower_Right_triggered()
{
    design->on_actionMove_to_Lower_Right_triggered();
}

void MainWindow::on_actionMove_to_Left_triggered()
{
    design->on_actionMove_to_Left_triggered();
}

void MainWindow::on_actionMove_to_Right_triggered()
{
    design->on_actionMove_to_Right_triggered();
}

void MainWindow::on_actionMove_to_Top_triggered()
{
    design->on_actionMove_to_Top_triggered();
}

void MainWindow::on_actionMove_to_Bottom_triggered()
{
    design->on_actionMove_to_Bottom_triggered();
}

void MainWindow::on_actionMove_Laser_to_Selection_Center_triggered()
{
    design->on_actionMove_Laser_to_Selection_Center_triggered();
}

void MainWindow::on_actionMove_Laser_to_Upper_Left_of_Selection_triggered()
{
    design->on_actionMove_Laser_to_Upper_Left_of_Selection_triggered();
}

void MainWindow::on_actionMove_Laser_to_Upper_Right_of_Selection_triggered()
{
    design->on_actionMove_Laser_to_Upper_Right_of_Selection_triggered();
}

void MainWindow::on_actionMove_Laser_to_Lower_Left_of_Selection_triggered()
{
    design->on_actionMove_Laser_to_Lower_Left_of_Selection_triggered();
}

void MainWindow::on_actionMove_Laser_to_Lower_Right_of_Selection_triggered()
{
    design->on_actionMove_Laser_to_Lower_Right_of_Selection_triggered();
}

void MainWindow::on_actionMove_Laser_to_Left_of_Selection_triggered()
{
    design->on_actionMove_Laser_to_Left_of_Selection_triggered();
}

void MainWindow::on_actionMove_Laser_to_Right_of_Selection_triggered()
{
    design->on_actionMove_Laser_to_Right_of_Selection_triggered();
}

void MainWindow::on_actionMove_Laser_to_Top_of_Selection_triggered()
{
    design->on_actionMove_Laser_to_Top_of_Selection_triggered();
}

void MainWindow::on_actionMove_Laser_to_Bottom_of_Selection_triggered()
{
    design->on_actionMove_Laser_to_Bottom_of_Selection_triggered();
}

void MainWindow::on_actionMove_Selection_triggered()
{
    design->on_actionMove_Selection_triggered();
}

void MainWindow::on_actionMove_to_Laser_Position_triggered()
{
    design->on_actionMove_to_Laser_Position_triggered();
}

void MainWindow::on_actionMove_H_Together_triggered()
{
    design->on_actionMove_H_Together_triggered();
}

void MainWindow::on_actionMove_V_Together_triggered()
{
    design->on_actionMove_V_Together_triggered();
}

void MainWindow::on_actionMake_same_width_triggered()
{
    design->on_actionMake_same_width_triggered();
}

void MainWindow::on_actionMake_same_height_triggered()
{
    design->on_actionMake_same_height_triggered();
}

void MainWindow::on_actionPush_backward_in_draw_order_triggered()
{
    design->on_actionPush_backward_in_draw_order_triggered();
}

void MainWindow::on_actionPush_forward_in_draw_order_triggered()
{
    design->on_actionPush_forward_in_draw_order_triggered();
}

void MainWindow::on_actionPush_to_back_triggered()
{
    design->on_actionPush_to_back_triggered();
}

void MainWindow::on_actionPush_to_front_triggered()
{
    design->on_actionPush_to_front_triggered();
}

void MainWindow::on_actionGroup_triggered()
{
    design->on_actionGroup_triggered();
}

void MainWindow::on_actionUngroup_triggered()
{
    design->on_actionUngroup_triggered();
}

void MainWindow::on_actionBreak_apart_triggered()
{
    design->on_actionBreak_apart_triggered();
}

void MainWindow::on_actionReverse_Shape_Direction_triggered()
{
    design->on_actionReverse_Shape_Direction_triggered();
}

void MainWindow::on_actionMirror_Across_Line_triggered()
{
    design->on_actionMirror_Across_Line_triggered();
}

void MainWindow::on_actionRotate_90_Clockwise_triggered()
{
    design->on_actionRotate_90_Clockwise_triggered();
}

void MainWindow::on_actionRotate_90_Counter_Clockwise_triggered()
{
    design->on_actionRotate_90_Counter_Clockwise_triggered();
}

void MainWindow::on_actionNesting_triggered()
{
    design->on_actionNesting_triggered();
}

void MainWindow::on_actionDock_Left_triggered()
{
    design->on_actionDock_Left_triggered();
}

void MainWindow::on_actionDock_Right_triggered()
{
    design->on_actionDock_Right_triggered();
}

void MainWindow::on_actionDock_Up_triggered()
{
    design->on_actionDock_Up_triggered();
}

void MainWindow::on_actionDock_Down_triggered()
{
    design->on_actionDock_Down_triggered();
}

void MainWindow::on_actionFlip_Horizontal_triggered()
{
    design->on_actionFlip_Horizontal_triggered();
}

void MainWindow::on_actionFlip_Vertical_triggered()
{
    design->on_actionFlip_Vertical_triggered();
}

void MainWindow::on_actionAuto_Group_triggered()
{
    design->on_actionAuto_Group_triggered();
}

void MainWindow::on_actionAuto_Join_selected_shapes_triggered()
{
    design->on_actionAuto_Join_selected_shapes_triggered();
}

void MainWindow::on_actionConvert_to_Path_triggered()
{
    design->on_actionConvert_to_Path_triggered();
}

void MainWindow::on_actionSubtract_triggered()
{
    design->on_actionSubtract_triggered();
}

void MainWindow::on_actionIntersection_triggered()
{
    design->on_actionIntersection_triggered();
}

void MainWindow::on_actionUnion_triggered()
{
    design->on_actionUnion_triggered();
}

void MainWindow::on_actionWeld_Shapes_triggered()
{
    design->on_actionWeld_Shapes_triggered();
}

void MainWindow::on_actionCut_Shapes_triggered()
{
    design->on_actionCut_Shapes_triggered();
}

void MainWindow::on_actionDelete_Duplicate_Shapes_triggered()
{
    design->on_actionDelete_Duplicate_Shapes_triggered();
}

void MainWindow::on_actionDelete_Overlapping_Lines_triggered()
{
    design->on_actionDelete_Overlapping_Lines_triggered();
}

void MainWindow::on_actionRubber_band_outline_from_selection_triggered()
{
    design->on_actionRubber_band_outline_from_selection_triggered();
}

void MainWindow::on_actionConvert_to_Bitmap_triggered()
{
    design->on_actionConvert_to_Bitmap_triggered();
}

void MainWindow::on_actionEdit_Model_DepthMap_triggered()
{
    design->on_actionEdit_Model_DepthMap_triggered();
}

void MainWindow::on_actionGenerate_Model_Outline_triggered()
{
    design->on_actionGenerate_Model_Outline_triggered();
}

void MainWindow::on_actionFlatten_Image_Crop_triggered()
{
    design->on_actionFlatten_Image_Crop_triggered();
}

void MainWindow::on_actionRemove_Crop_from_Image_triggered()
{
    design->on_actionRemove_Crop_from_Image_triggered();
}

void MainWindow::on_actionFlatten_Array_triggered()
{
    design->on_actionFlatten_Array_triggered();
}

void MainWindow::on_actionLock_Selected_Shapes_triggered()
{
    design->on_actionLock_Selected_Shapes_triggered();
}

void MainWindow::on_actionUnlock_Selected_Shapes_triggered()
{
    design->on_actionUnlock_Selected_Shapes_triggered();
}

void MainWindow::on_actionDelete_triggered()
{
    design->on_actionDelete_triggered();
}

void MainWindow::on_actionCopy_triggered()
{
    design->on_actionCopy_triggered();
}

void MainWindow::on_actionCut_triggered()
{
    design->on_actionCut_triggered();
}

void MainWindow::on_actionPaste_triggered()
{
    design->on_actionPaste_triggered();
}

void MainWindow::on_actionPaste_in_place_triggered()
{
    design->on_actionPaste_in_place_triggered();
}

void MainWindow::on_actionDuplicate_triggered()
{
    design->on_actionDuplicate_triggered();
}

void MainWindow::on_actionDuplicateWithOperations_triggered()
{
    design->on_actionDuplicateWithOperations_triggered();
}

void MainWindow::on_actionSelect_Contained_Shapes_triggered()
{
    design->on_actionSelect_Contained_Shapes_triggered();
}

void MainWindow::on_actionSelect_layer_vectors_triggered()
{
    design->on_actionSelect_layer_vectors_triggered();
}

void MainWindow::on_actionSelect_shapes_smaller_than_selected_triggered()
{
    design->on_actionSelect_shapes_smaller_than_selected_triggered();
}

void MainWindow::on_actionSelect_open_vectors_triggered()
{
    design->on_actionSelect_open_vectors_triggered();
}

void MainWindow::on_actionSelect_open_shapes_set_to_scan_triggered()
{
    design->on_actionSelect_open_shapes_set_to_scan_triggered();
}

void MainWindow::on_actionInvert_Selection_triggered()
{
    design->on_actionInvert_Selection_triggered();
}

void MainWindow::on_actionEditText_triggered()
{
    design->on_actionEditText_triggered();
}

// ---- The shape dialogs' forwards.

void MainWindow::SetupShapeDialogCommands()
{
    connect(fullNestAction, &QAction::triggered, this, &MainWindow::onFullNestTriggered);
}

void MainWindow::on_actionEdit_BarCode_triggered()
{
    design->ShapeDialogs().on_actionEdit_BarCode_triggered();
}

void MainWindow::InsertBraille()
{
    design->ShapeDialogs().InsertBraille();
}

void MainWindow::on_actInsertBraille_triggered()
{
    design->ShapeDialogs().InsertBraille();
}

void MainWindow::on_actEditBraille_triggered()
{
    design->ShapeDialogs().EditBraille();
}

void MainWindow::on_actionEdit_Text_triggered()
{
    design->ShapeDialogs().ShowEditTextDialog();
}

void MainWindow::on_actionOffset_triggered()
{
    design->ShapeDialogs().on_actionOffset_triggered();
}

void MainWindow::on_actionCircularArray_triggered()
{
    design->ShapeDialogs().on_actionCircularArray_triggered();
}

void MainWindow::on_actionGrid_Array_triggered()
{
    design->ShapeDialogs().on_actionGrid_Array_triggered();
}

void MainWindow::on_actionCopy_Along_Path_triggered()
{
    design->ShapeDialogs().on_actionCopy_Along_Path_triggered();
}

void MainWindow::on_actionResize_Slots_triggered()
{
    design->ShapeDialogs().on_actionResize_Slots_triggered();
}

void MainWindow::on_actionTrace_Image_triggered()
{
    design->ShapeDialogs().on_actionTrace_Image_triggered();
}

void MainWindow::on_actionEdit_Array_triggered()
{
    design->ShapeDialogs().on_actionEdit_Array_triggered();
}

void MainWindow::on_actionTab_Wizard_triggered()
{
    design->ShapeDialogs().ShowTabWizard();
}

void MainWindow::ShowTabWizard()
{
    design->ShapeDialogs().ShowTabWizard();
}

void MainWindow::ShowEditTextDialog()
{
    design->ShapeDialogs().ShowEditTextDialog();
}

void MainWindow::EditBraille()
{
    design->ShapeDialogs().EditBraille();
}

void MainWindow::on_actionEdit_Model_3D_triggered()
{
    design->ShapeDialogs().on_actionEdit_Model_3D_triggered();
}

void MainWindow::on_actionSelect_Circles_triggered()
{
    design->ShapeDialogs().on_actionSelect_Circles_triggered();
}

void MainWindow::OpenBarCodeEditor(BarCodeShape* shape)
{
    design->ShapeDialogs().OpenBarCodeEditor(shape);
}

void MainWindow::OpenBrailleEditor(BrailleShape* shape)
{
    design->ShapeDialogs().OpenBrailleEditor(shape);
}

void MainWindow::onFullNestTriggered()
{
    design->ShapeDialogs().onFullNestTriggered();
}

void MainWindow::on_actionClose_Path_triggered()
{
    design->on_actionClose_Path_triggered();
}

void MainWindow::on_actionRemove_Backup_Path_triggered()
{
    design->on_actionRemove_Backup_Path_triggered();
}

void MainWindow::on_actionApply_Path_to_Text_triggered()
{
    design->on_actionApply_Path_to_Text_triggered();
}

void MainWindow::on_actionApply_Crop_Path_to_Image_triggered()
{
    design->on_actionApply_Crop_Path_to_Image_triggered();
}

void MainWindow::on_actionRefresh_Image_triggered()
{
    design->on_actionRefresh_Image_triggered();
}

void MainWindow::on_actionReplace_Image_triggered()
{
    design->on_actionReplace_Image_triggered();
}

void MainWindow::on_actionReplace_Image_To_Fit_triggered()
{
    design->on_actionReplace_Image_To_Fit_triggered();
}

void MainWindow::action_selectNext()
{
    design->SelectNeighbour(true);
}

void MainWindow::action_selectPrev()
{
    design->SelectNeighbour(false);
}

void MainWindow::on_actionAdd_To_Array_triggered()
{
    design->on_actionAdd_To_Array_triggered();
}

void MainWindow::on_actionRemove_From_Array_triggered()
{
    design->on_actionRemove_From_Array_triggered();
}

void MainWindow::on_actionDuplicate_Array_triggered()
{
    design->on_actionDuplicate_Array_triggered();
}

void MainWindow::on_actionExit_Array_triggered()
{
    design->on_actionExit_Array_triggered();
}
