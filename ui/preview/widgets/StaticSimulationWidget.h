#pragma once

#include "cnc/Toolpath.h"
#include "core/Matrix3.h"
#include "core/Point3.h"

#include <QImage>
#include <QList>
#include <QPen>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <functional>

class CutBuilder;
class QAbstractItemView;

// One G-code line as the static view knows it: the modal X, Y, Z after the
// line (millimetres, the job start's X and Y added) and its raw F and S.
struct GCodeCoordinate
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float feed = 0.0f;
    float spindle = 0.0f;
};

// The job view of the control layout, beside the G-code list: the whole job
// drawn at once (no time axis) into a cached picture, the line the G-code
// stream has reached, the machine's tool position, and a cursor the user
// picks with the mouse or by selecting a line in the list.
class StaticSimulationWidget : public QWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit StaticSimulationWidget(QWidget* parent = nullptr);
    ~StaticSimulationWidget() override;

    // Entering control mode: the list is the G-code list; the view resets and shows.
    void Start(QAbstractItemView* list);
    // Leaving control mode: hidden, the timer stopped, the paths dropped.
    void Stop();
    // Copies the job's toolpaths; start is the job start (Z the stock top).
    void SetJob(const CutBuilder& builder, const Point3& start, bool resetView);
    // One record per line of gcodeLines, and the executable lines.
    void BuildCoordinateBuffer();
    // The list's current line moved: the cursor goes to its record.
    void SetCursorLine(int row);
    // Makes the cursor's line the list's current one.
    void SelectCursorLine();
    // The record whose projection lies nearest the point; -1 without records.
    int PickNearest(const QPointF& point) const;
    void UpdateViewTransform();
    QPointF Project(const Point3& point) const;
    // The text under the cursor for a record.
    QString CursorText(int line) const;
    // The stream counter clamped to the executable lines: its G-code line, or -1.
    int StreamLine() const;

    // Filled by the job dispatch: the G-code text split into lines.
    QStringList gcodeLines;
    QList<GCodeCoordinate> coordinates;
    QList<int> executableLines;

    // The controller's acknowledged line count; unset reads the stream's counter.
    std::function<int()> streamCounter;
    // The application's progress dialog while the buffer is built; unset shows none.
    std::function<void(const QString& label)> openProgress;
    std::function<void(int value)> setProgress;
    std::function<void()> closeProgress;

    bool repaintPending = false;
    QPoint clickPoint;
    int operationCount = 0;
    int cursorLine = -1;
    QPointer<QAbstractItemView> listView;
    float zoomMin = 0.001f;
    float zoomMax = 5000.0f;
    float tilt = -30.0f;
    float roll = 0.0f;
    float rotation = -30.0f;
    float panX = 0.0f;
    float panY = 0.0f;
    float panZ = 0.0f;
    bool boundsKnown = false;
    QRectF jobBounds;
    QSizeF viewSize;
    QPointF viewCentre;
    float zoom = 0.92f;
    float unitsPerPixel = 1.0f;
    int wheelRest = 0;
    bool dragging = false;
    bool panMode = false;
    QPointF lastMouse;
    Matrix3 viewMatrix;
    Matrix3 inverseMatrix;
    QPointF lastFrom;
    QPointF lastTo;
    Point3 toolPosition;
    Point3 streamPosition;
    Point3 cursorPosition;
    int lastStreamLine = 0;
    bool complete = false;
    bool fullRedraw = true;
    QList<Toolpath> paths;
    Point3 startPoint;
    float rapidSpeed = 400.0f;
    int resumePath = 0;
    int resumeSegment = 0;
    // Milliseconds of drawing one paint may spend, checked after each path.
    int paintBudgetMs = 100;
    const QImage& Picture() const { return picture; }
    bool TimerRunning() const { return timerId >= 0; }
    // The cursor is shown only after a pick found a record or a line was chosen.
    bool CursorSet() const { return cursorPosition.x < 3.0e38f; }

    // A repaint that also redraws the picture from the first path.
    void RequestRepaint();

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void RestartDrawing();
    void DrawPaths(QPainter& painter);
    void DrawOverlays(QPainter& painter);
    int StreamCount() const;

    QImage picture;
    QPen toolPen;
    QPen cursorPen;
    QPen streamPen;
    int timerId = -1;
};
Q_DECLARE_METATYPE(StaticSimulationWidget*)
