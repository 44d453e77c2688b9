#pragma once

#include "cnc/sim/Map3dRenderer.h"
#include "core/Matrix3.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

class SimulationWidget;

// The preview's three-dimensional picture of the cut stock. It owns the
// camera (tilt, spin, pan, zoom and projection), turns mouse and wheel input
// into camera changes, renders through its Map3dRenderer at every repaint,
// lowers the rendering quality while the user drags and removes a loose piece
// of material under a left double-click. With Sync Views on it keeps the
// linked simulation view's camera in step with its own.
class Map3dWidget : public QWidget
{
    Q_OBJECT

public:
    explicit Map3dWidget(QWidget* parent = nullptr);
    ~Map3dWidget() override;

    Map3dRenderer& Renderer() { return renderer; }
    const Map3dRenderer& Renderer() const { return renderer; }

    // Recomputes both camera transforms (and the orthographic extent).
    void UpdateView();
    // Copies the camera into the linked simulation view; nothing without one.
    void SyncToSimulation();
    // This view was handled last: the simulation view's flag goes off.
    void MarkTouched();
    // The quality the next paint renders at (0 full, 1 and 2 reduced).
    int PaintQuality() const;

    // The stock box the renderer knows: width, height and thickness.
    float StockWidth() const { return renderer.BoxMax().x * 2; }
    float StockHeight() const { return renderer.BoxMax().y * 2; }
    float StockThickness() const { return renderer.BoxMax().z * 2; }

    // Camera, set by the dialog and the simulation view as well.
    int projection = 0; // 0 perspective, 1 orthographic
    QPointer<SimulationWidget> simulation; // linked by the simulation view
    bool syncViews = false;
    bool touched = false;
    float zoomMin = 0.001f;
    float zoomMax = 5000.0f;
    float tilt = -30.0f;
    float spin = -30.0f;
    float panX = 0.0f;
    float panY = 0.0f;
    float panZ = 0.0f;
    float distance = 200.0f / 0.92f;
    float distanceBase = 200.0f;
    float zoom = 0.92f;
    int wheelRest = 0;
    bool dragging = false;
    bool panDrag = false;
    QPointF lastMouse;
    Matrix3 cameraToWorld;
    Matrix3 worldToCamera;
    // Milliseconds a full-quality frame is expected to take.
    int frameEstimateMs = 0;
    // Quality and time of the last rendered frame.
    int lastQuality = 0;
    int lastFrameMs = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    qreal DrawRatio() const;
    void SyncIfLinked();

    Map3dRenderer renderer;
};
