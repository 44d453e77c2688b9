// The window's side of the design commands: what the service asks of the
// window, answered from the form, the design view, the docks and the
// window's message queue and status line.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/Preferences.h"
#include "controls/LaserStatus.h"
#include "core/Rect2.h"
#include "editor/ToolMode.h"
#include "editor/UITool.h"
#include "editor/widgets/EditWindow.h"
#include "machine/JobRequest.h"
#include "machine/widgets/CNCControlDock.h"
#include "mainwindow/document/DocumentExport.h"
#include "project/Project.h"
#include "ui/assistants/RefitShapesDialog.h"
#include "ui/layers/LayersPanel.h"
#include "ui/operations/widgets/OperationsView.h"
#include "ui/widgets/OperationsLibrary.h"
#include "ui/widgets/OriginWidget.h"
#include "ui/widgets/docks/ArtBrowser.h"
#include "ui/widgets/fonts/QTextOptions.h"

#include <QLabel>
#include <QMenu>
#include <QStatusBar>

// Holds nothing but the reference to the window, so each answer reflects the window at the moment
// of the call. The window must outlive this object.
class WindowDesignHost : public DesignCommandsHost
{
public:
    explicit WindowDesignHost(MainWindow& window)
        : window(window)
    {
    }

    ShapeSelection& designSelection() override { return window.selection; }
    // A borrowed pointer: the window keeps the project, so ask again after anything that may have
    // replaced it.
    Project* designProject() const override { return window.m_project.get(); }
    Preferences& designPreferences() const override { return *window.m_preferences; }
    void setDesignSelection(const QList<Shape*>& shapes) override { window.SetSelection(shapes); }
    void refreshSelectionUi() override { window.RefreshSelectionUi(); }
    Point2 designOriginOffset() const override { return window.toolHost.ProjectOriginOffset(); }
    void designAnchor(ALIGN_H& h, ALIGN_V& v) const override
    {
        // Without an origin selector h and v keep what the caller put in, so the caller must give
        // them a value first.
        if (OriginWidget* origin = window.numericBar.Origin()) origin->alignment(h, v);
    }
    void setDesignToolMode(int mode) override { window.SetToolMode(mode); }
    bool toolAllowsSelectionActions() const override
    {
        // Without a tool nothing stands in the way of the selection's actions. A tool blocks them
        // while it is busy, or when it does not allow them at all.
        if (UITool* tool = window.ui->ewEdit->Tool())
            if (tool->IsBusy() || !tool->AllowSelectionActions()) return false;
        return true;
    }
    void syncToolbarOptions() override { window.SyncToolbarOptions(); }

    QWidget* designDialogParent() override { return &window; }
    void postDesignMessage(int code, const QString& text) override { window.messageQueue.Post(code, text); }
    void showDesignStatus(const QString& text) override
    {
        if (QLabel* label = window.StatusWidgets().StatusLabel()) label->setText(text);
    }
    void openDocumentation(const QString& topic) override { window.OpenDocTopic(topic); }

    // A plain flag without a count: a caller that suspends the tick should read the old value
    // first and put that one back, or the end of an inner use would resume it too early.
    bool designTickSuspended() const override { return window.tick.suspended; }
    void setDesignTickSuspended(bool suspended) override { window.tick.suspended = suspended; }
    void stopDesignAutoSave() override { window.StopAutoSaveTimer(); }
    void startDesignAutoSave() override { window.StartAutoSaveTimer(); }

    Point2 designScenePoint(const QPoint& globalPoint, bool& inView) const override
    {
        EditWindow* view = window.ui->ewEdit;
        const QPoint target = view->mapFromGlobal(globalPoint);
        // The view's own rectangle starts at 0, 0, hence the mapping first: a view of 800 x 600
        // contains (799, 599) but not (800, 600). When inView comes back false the returned point
        // means nothing.
        inView = view->rect().contains(target);
        return inView ? view->MapToScene(QPointF(target)) : Point2();
    }
    Point2 designViewCentre() const override
    {
        EditWindow* view = window.ui->ewEdit;
        // The centre is a whole pixel: 800 x 600 gives (399, 299) before it is mapped to the
        // scene.
        return view->MapToScene(QPointF(view->rect().center()));
    }
    bool textToolActive() const override { return window.ToolMode() == ToolMode_Text; }
    bool pasteTextToTool(const QString& text) override { return window.ui->ewEdit->PasteTextToTool(text); }
    bool draggedArtGraphic(const QMimeData* data, QByteArray& graphic) const override
    {
        return window.m_artBrowser->DraggedShapeData(data, graphic);
    }
    void openDroppedUrls(const QMimeData* data, const Point2& at) override
    {
        window.OpenDroppedUrls(data, at);
    }
    TextShape* createTextShape() override
    {
        // Null while the window has no text options, so the caller must check the result.
        return window.textOptions ? window.textOptions->createTextShape() : nullptr;
    }
    void updateSelectionActions() override { window.UpdateSelectionActions(); }
    Layer* selectedPanelLayer() const override
    {
        LayersPanel* layers = window.designDocks.Layers();
        // Null without a layers panel; callers cannot tell that from a panel that returns no
        // layer.
        return layers ? layers->SelectedLayer() : nullptr;
    }
    void cancelDesignTool() override { window.ui->ewEdit->CancelTool(); }

    CutSetting* selectedOperation() const override { return window.SelectedOperation(); }
    RefitShapesPanel* createRefitShapesPanel() override { return new RefitShapesDialog(&window); }
    void switchDesignToolMode(int mode, bool focusView) override
    {
        window.SetToolMode(mode);
        if (!focusView) return;
        // Making the tool may show the build's progress dialog; once it has
        // gone the window must be the active one again, or none of its
        // shortcuts (Ctrl+Q among them) would reach it.
        window.activateWindow();
        // Focus comes after the activation, so that key strokes land in the view and not in the
        // control that chose the mode.
        window.ui->ewEdit->setFocus();
    }
    bool runDesignJobToSink(JobSink& sink) override
    {
        // The request lives on the stack and the sink belongs to the caller, so neither pointer
        // may be kept once RunJob has returned.
        JobRequest request;
        request.mode = JOB_SINK;
        request.sink = &sink;
        return window.RunJob(&request, nullptr);
    }
    void saveToOperationsLibrary(CutSetting* operation, int library) override
    {
        // Without the library dock the operation is not stored, and the caller is not told.
        if (window.m_operationsLibraryDock) window.m_operationsLibraryDock->addOperation(operation, library);
    }
    void showDesignStatusMessage(const QString& text) override
    {
        // A temporary message that the status bar drops after 10 s; showDesignStatus writes into a
        // label instead, whose text stays until it is replaced.
        window.statusBar()->showMessage(text, 10000);
    }
    CutSetting* firstListedOperation() const override { return window.ui->dwTop->FirstSelectedOperation(); }
    BitmapShape* depthMapBitmap(ModelShape* model, Layer* layer, CutSetting* operation) const override
    {
        // With attach on, the new bitmap is also assigned to the operation. The caller owns the
        // bitmap and gets null for a model without a depth map.
        return DocumentExport::MakeDepthMapBitmap(model, layer, operation, true);
    }

    int designToolMode() const override { return window.ToolMode(); }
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
    void openPrintCutWizard(QDialog* wizard) override
    {
        QList<QWidget*> allowed { window.centralWidget(), window.ui->dwBottom };
        if (window.m_controlDock) {
            // The targets are set from the machine's position, so the control dock is brought to
            // the front, even from behind another tab, and joins the widgets allowed beside the
            // wizard.
            window.m_controlDock->show();
            window.m_controlDock->raise();
            allowed.append(window.m_controlDock);
        }
        // The callback captures the window and not this object, so it does not depend on the host
        // still existing when the wizard closes.
        MainWindow* owner = &window;
        window.OpenModelessTool(
            wizard, allowed, [owner](int result) { owner->actionPnCWizard_closed(result); });
    }
    void updateDesignModeIndicators() override { window.UpdateModeIndicators(); }
    // Searched among the window's children at each call; null when there is none.
    LaserStatus* designJobStatus() const override { return window.findChild<LaserStatus*>(); }
    int designViewToolMode() const override { return window.ui->ewEdit->ToolMode(); }
    // Goes straight to the view, not through the window's SetToolMode as setDesignToolMode does.
    void setDesignViewToolMode(int mode) override { window.ui->ewEdit->setToolMode(mode); }
    bool designAspectLocked() const override { return window.ui->actionLock_Aspect->isChecked(); }
    Point2 designViewScenePoint(const QPoint& viewPoint) const override
    {
        return window.ui->ewEdit->MapToScene(QPointF(viewPoint));
    }
    // Returns only after the menu has closed. An event loop runs meanwhile, so callers should not
    // rely on state read before the call.
    void runDesignContextMenu(QMenu& menu, const QPoint& globalPoint) override { menu.exec(globalPoint); }
    void frameDesignView(const Rect2& r) override
    {
        // The view wants two opposite corners, not a corner and a size: x 10 with width 50 becomes
        // 10 to 60.
        window.ui->ewEdit->ZoomToRect(Point2(r.x, r.y), Point2(r.x + r.width, r.y + r.height));
    }
    void showDesignRefusal(const QString& text) override { window.ShowHighlitMessage(text, false); }
    QString askDesignImageFile() override { return window.AskImageFile(); }

private:
    MainWindow& window;
};

std::unique_ptr<DesignCommandsHost> MainWindow::MakeDesignHost(MainWindow& window)
{
    // Callers get the object as the interface only. It refers to the window, so it must be dropped
    // no later than the window.
    return std::make_unique<WindowDesignHost>(window);
}
