#pragma once

#include "cnc/sim/DepthBuffer.h"
#include "cnc/sim/JobTimeEstimator.h"
#include "cnc/sim/SimulationMove.h"
#include "core/Matrix3.h"
#include "core/Point3.h"

#include <QImage>
#include <QList>
#include <QPen>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>

class CutBuilder;
class DepthBuffer;
class Map3dWidget;
class PathShape;
class QPainter;
class Shape;
class ToolMap;
struct CNCProjectSetup;

// The preview's animated two-dimensional view: the built job drawn as
// projected lines, move by move at the times the job-time estimate gives, up
// to the current tick of the time slider (ticks of 5 ms). While it draws it
// cuts the simulated stock with each operation's tool and hands the 3D map
// the coloured path, the tool and the cut grid. Drawing is incremental into a
// cached picture and spread over paints of about 100 ms; the 100 ms timer
// carries it on.
class SimulationWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SimulationWidget(QWidget* parent = nullptr);
    ~SimulationWidget() override;

    // The builder stays the caller's and must outlive the view's use of it.
    void SetJob(CutBuilder* builder, const Point3& start, bool resetView);
    bool HasJob() const { return builder != nullptr; }
    void SetCurrentTick(int ticks);
    // Back to the first move; moves already cut are drawn again without cutting.
    void RestartPlayback();
    // Sets up the stock grid for the project's stock and links the map; false
    // when the grid cannot be allocated (the map stays unlinked).
    bool PrepareStock();
    void SetPathLimit(int limit);
    // Wanted stock cells per millimetre.
    void SetQuality(int cellsPerMm);
    void SetPaintColours(bool on);
    void SetProjection(int mode);
    void ZoomBy(float factor);
    // Copies zoom, angles and pan (in the map's frame) into the linked map.
    void SyncMapView();
    void UpdateViewTransform();
    QPointF ProjectToScreen(const Point3& point) const;
    Point3 UnprojectToWorkPlane(const QPointF& point) const;
    // Forgets the cached tool stamp (the stamps stay with their tools).
    void ReleaseToolStamps();

    // The job's centre and its Z reference (the stock top), for the map's frame.
    QPointF JobCentre() const { return viewCentre; }
    float JobZReference() const;
    const DepthBuffer& Stock() const { return stock; }
    const QList<SimulationMove>& Moves() const { return moves; }
    // Feed of the move at nextMove in mm/s (the last move's past the end;
    // defaultFeed without moves).
    float CurrentFeed() const;
    const QImage& Picture() const { return picture; }

    // View.
    int projection = 1; // 1 orthographic, 0 perspective
    bool syncViews = false;
    bool handledLast = false;
    float zoomMin = 0.001f;
    float zoomMax = 5000.0f;
    float tilt = -30.0f;
    float roll = 0.0f;
    float rotation = -30.0f;
    float panX = 0.0f;
    float panY = 0.0f;
    float panZ = 0.0f;
    float zoom = 0.92f;
    float extent = 200.0f;
    QPointF viewCentre;
    QSizeF viewSize;
    float distance = 200.0f;
    float unitsPerPixel = 1.0f;
    Matrix3 viewMatrix;
    Matrix3 inverseMatrix;
    int wheelRest = 0;
    bool dragging = false;
    bool panMode = false;
    QPointF lastMouse;

    // Job and playback.
    CutBuilder* builder = nullptr;
    JobTimeEstimator estimator;
    float cutDistance = 0.0f;
    float cutTime = 0.0f;
    float rapidDistance = 0.0f;
    float rapidTime = 0.0f;
    float totalTime = 0.0f;
    QRectF jobBounds;
    bool boundsKnown = false;
    int maxTicks = 0;
    int currentTick = 0;
    float defaultFeed = 200.0f;
    int nextMove = 0;
    float moveFraction = 0.0f;
    int lastCutMove = 0;
    Point3 toolPosition;
    bool finished = false;
    bool fullRedraw = true;
    bool redrawPending = false;
    int pathLimit = 0;
    int quality = 5;
    bool stockReset = true;
    QPointer<Map3dWidget> map;
    // Milliseconds of drawing one paint may spend (checked every 32 moves).
    int paintBudgetMs = 100;
    // Moves drawn by the last paint and whether it stopped on its time budget.
    int movesDrawnLastPaint = 0;
    bool lastPaintBudgetStop = false;
    // The tool marker handed to the map: shown while a move is in progress,
    // at its point in the map's frame.
    bool mapMarkerShown = false;
    Point3 mapMarker;

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    const CNCProjectSetup& StockSetup() const;
    void BuildMoves();
    void DrawJobBackground(QPainter& painter);
    void DrawShapeOutline(QPainter& painter, Shape* shape);
    void AddBezier(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d, int depth);
    void FlushPolyline(QPainter& painter);
    void CutIntoStock(const SimulationMove& move, const Point3& from, const Point3& to);
    void UpdateMap(int referenceMove);
    int OperationTag(const CutSetting* operation) const;
    void MarkHandled();

    DepthBuffer stock;
    ToolMap* cachedTool = nullptr;
    DepthBuffer* cachedStamp = nullptr;
    QList<SimulationMove> moves;
    QList<int> moveColours; // argb of each move's end point on the map
    QList<CutSetting*> jobOperations;
    QImage picture;
    QList<QPointF> polyline;
    QPen pen;
    int timerId = 0;
};

// Restarts the estimator (clearing its totals when asked) and steps it to the
// job's end, handing each move on; answers the number of moves.
int RunSimulationToEnd(JobTimeEstimator& estimator, bool clearTotals,
    const std::function<void(const SimulationMove& move)>& each);

// Releases the view's reference to the shared tool stamps; run when the view
// goes and when the preview's quality changes.
void SimulationCacheReset(SimulationWidget* widget);
