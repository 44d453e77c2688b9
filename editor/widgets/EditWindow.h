#pragma once

#include "editor/FrameRenderer.h"
#include "editor/ToolView.h"
#include "editor/ViewTransform.h"

#include <QBasicTimer>
#include <QCursor>
#include <QPoint>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

class BitmapShape;
class EditWindowHost;
class Layer;
class ModelShape;
class Project;
class QPrinter;
class UITool;

// The design view: the one widget in which the current page is drawn and
// edited. It shows scene millimetres (x right, y up) through a zoomable,
// pannable transform over the work area, owns the current tool and turns
// the widget's input into calls on it:
//
// - mouse: a middle drag pans, and a left drag too while the ViewDrag mode
//   (18) is armed; otherwise presses, moves, releases and double clicks go
//   to the tool as scene points (without a project only moves do);
// - keys go to the tool first; what it leaves, the view handles: Space held
//   pans, '+', '=' and '-' zoom, Escape deselects or cancels, Backspace and
//   Delete delete the selection, the arrows nudge it; a change of Shift,
//   Ctrl, Alt or Meta is posted as LE_TOOL_NOTIFY;
// - the wheel zooms about the pointer unless the tool takes it.
//
// Every frame is composed off screen by its FrameRenderer. What the view
// needs of the main window goes through EditWindowHost, what its tools need
// through ToolMainWindow; both may be absent.
class EditWindow : public QWidget, public ToolView
{
    Q_OBJECT

public:
    explicit EditWindow(QWidget* parent = nullptr);
    ~EditWindow() override;

    void Attach(ToolMainWindow* toolWindow, EditWindowHost* host);
    // Gives the project the page-view hooks: it stores the view rectangle
    // of a page it leaves and shows the stored one of a page it enters.
    void BindProject(Project* project);

    // ToolView.
    Point2 MapToScene(const QPointF& widgetPoint) const override;
    QPointF MapFromScene(const Point2& scenePoint) const override;
    QTransform SceneToWidget() const override;
    float ViewPixelSize() const override;
    Rect2 VisibleSceneRect() const override;
    QSizeF WidgetSize() const override;
    void SetViewCursor(const QCursor& cursor) override;
    void RequestRepaint() override;
    void PanByPixels(float dx, float dy) override;
    Qt::KeyboardModifiers KeyboardModifiers() const override;
    void SetToolTipText(const QString& text) override;
    ToolMainWindow* MainWindow() const override;

    // State, transform, zoom and pan.
    void UpdateTransform();
    Point2 MapToScene(int x, int y) const;
    Rect2 GetViewRect();
    void SetViewRect(float x, float y, float width, float height);
    void ZoomAtPoint(const QPointF& widgetPoint, float factor);
    void Zoom(float factor);
    void ZoomToRect(const Point2& a, const Point2& b) override;
    void ZoomToFit();
    // Keeps the work area in place on screen after the device origin moved
    // (WorkArea::lastOriginShift); the main window calls it on LE_REDRAW2.
    void FollowDeviceOrigin();

    // The pointer read-out in the main window's status bar.
    void UpdateCursorReadoutAt(const QPoint& widgetPoint);
    void UpdateCursorReadout(const Point2& point);

    void SetMachinePosition(float x, float y);
    void SetShowMachinePosition(bool show);
    void SetTextEntryActive(bool active);
    bool TextEntryActive() const { return textEntryActive; }
    void SetDialogOpen(bool open) { dialogOpen = open; }
    bool DialogOpen() const { return dialogOpen; }
    void SetTabWizardOpen(bool open);
    // The layers panel makes a layer's shapes blink for ten ticks.
    void FlashLayer(const Layer* layer, int ticks = 10);

    // Notifications the main window forwards.
    void NotifyModifiersChanged();
    void NotifyDocumentChanged();
    void NotifyUndoApplied();
    void CancelTool();
    bool PasteTextToTool(const QString& text);

    // Overlay bitmaps outside the document; the view owns them.
    void SetBackgroundCapture(BitmapShape* capture, float opacity);
    void ClearBackgroundCapture();
    BitmapShape* BackgroundCapture() const { return backgroundCapture.get(); }
    void SetSecondOverlay(BitmapShape* overlay, float opacity);

    // 3D models whose depth maps are computed after the frame, all at once.
    void QueueModelDepthMap(ModelShape* shape);
    void ProcessQueuedDepthMaps();
    bool Frozen() const { return frozen; }
    void SetFrozen(bool on) { frozen = on; }

    // Releases the current tool and makes the mode's tool.
    void setToolMode(int mode);
    int ToolMode() const { return toolMode; }
    UITool* Tool() const { return tool; }
    bool LeftClickViewDrag() const { return leftClickViewDrag; }
    bool Panning() const { return panning; }

    // Prints the current page through the print dialog, in the layer colours
    // or in black. A page without shapes opens no dialog.
    void Print(bool colour);
    bool Printing() const { return printing; }

    // One 100 ms tick: the selection's dashes move, a flashing layer counts down.
    void Tick();

    const ViewTransform& Transform() const { return transform; }
    FrameRenderer& Renderer() { return renderer; }

    // The print dialog, replaceable so that tests print without one: true
    // when the user accepted it, the printer then set up.
    std::function<bool(QPrinter& printer, const QString& title, bool selectionOption)> runPrintDialog;
    // Makes the tool of a mode (CreateToolForMode unless replaced).
    std::function<UITool*(int mode, ToolView* view)> toolFactory;
    // Computes the depth maps of the models under a modal progress dialog.
    std::function<void(const QList<ModelShape*>& models)> computeDepthMaps;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void StartPan(const QPoint& position, Qt::MouseButton button);
    void PanStep(const QPoint& position);
    void Nudge(int key);
    // The main window's mode switch, or the view's own without one.
    void SwitchMode(int mode);
    void UpdateToolGeometry();
    bool TangentCirclesSaved() const;
    qreal FrameRatio() const;

    ViewTransform transform;
    FrameRenderer renderer { transform };
    ToolMainWindow* toolWindow = nullptr;
    EditWindowHost* host = nullptr;
    Project* boundProject = nullptr;

    bool panning = false;
    bool leftClickViewDrag = false;
    bool leftButtonPan = false;
    bool keyboardGrabbed = false;
    QPoint lastPanPosition;
    int wheelRemainder = 0;
    int toolMode = 0;
    int previousToolMode = 1;
    UITool* tool = nullptr;
    bool textEntryActive = false;
    bool dialogOpen = false;
    bool printing = false;
    bool frozen = false;
    bool depthMapsScheduled = false;
    QSet<ModelShape*> pendingModels;
    QCursor savedCursor;
    std::unique_ptr<BitmapShape> backgroundCapture;
    std::unique_ptr<BitmapShape> secondOverlay;
    QPointF followedDeviceOrigin;
    QBasicTimer tickTimer;
};

// The view's scale, refreshed by every EditWindow::UpdateTransform.
extern float ViewMillimetresPerPixel;
extern float ViewPixelsPerMillimetre;
