#include "ui/preview/widgets/StaticSimulationWidget.h"

#include "ui/preview/widgets/PreviewSupport.h"

#include "CoreGui/laser/Protocol_GCode_Thread.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/InputHold.h"
#include "cnc/CNCProjectSetup.h"
#include "cnc/OP_INFO.h"
#include "cnc/builder/CutBuilder.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"
#include "shapes/ShapeContext.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr float NoCursor = 3.4028235e38f;

QString Shortest(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

bool WordChar(QChar c)
{
    return c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.');
}

void Cross(QPainter& painter, const QPointF& at)
{
    painter.drawLine(at - QPointF(8, 0), at + QPointF(8, 0));
    painter.drawLine(at - QPointF(0, 8), at + QPointF(0, 8));
}

} // namespace

StaticSimulationWidget::StaticSimulationWidget(QWidget* parent)
    : QWidget(parent)
    , toolPen(PreviewColor(PreviewPlungeRapid, Qt::red), 3)
    , cursorPen(PreviewColor(PreviewCursor, Qt::blue), 3)
    , streamPen(PreviewColor(GCodeSyntaxG1, Qt::darkGreen), 3)
{
    static const int registered = qRegisterMetaType<StaticSimulationWidget*>("StaticSimulationWidget*");
    Q_UNUSED(registered);
}

StaticSimulationWidget::~StaticSimulationWidget() = default;

void StaticSimulationWidget::RestartDrawing()
{
    complete = false;
    fullRedraw = true;
    resumePath = 0;
    resumeSegment = 0;
}

void StaticSimulationWidget::Start(QAbstractItemView* list)
{
    listView = list;
    if (list) list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    zoom = 0.92f;
    dragging = panMode = false;
    boundsKnown = false;
    wheelRest = 0;
    gcodeLines.clear();
    coordinates.clear();
    executableLines.clear();
    tilt = -30.0f;
    roll = 0.0f;
    rotation = -30.0f;
    panX = panY = 0.0f;
    RestartDrawing();
    if (timerId >= 0) killTimer(timerId);
    timerId = startTimer(150, Qt::CoarseTimer);
    show();
}

void StaticSimulationWidget::Stop()
{
    hide();
    if (timerId >= 0) killTimer(timerId);
    timerId = -1;
    paths.clear();
}

void StaticSimulationWidget::SetJob(const CutBuilder& builder, const Point3& start, bool resetView)
{
    if (resetView) {
        toolPosition = streamPosition = cursorPosition = start;
        panX = panY = 0.0f;
    }
    startPoint = start;
    operationCount = int(builder.results.size());
    paths.clear();
    for (const auto& info : builder.results)
        if (info)
            for (const Toolpath& path : info->toolpaths)
                if (!path.lines.isEmpty()) paths.append(path);
    if (theApp.currentDevice)
        ReadJsonFloat(theApp.currentDevice->Settings, QLatin1StringView("Sim_RapidSpeed"), rapidSpeed);
    RestartDrawing();

    jobBounds = builder.GetPathBounds();
    if (resetView || !boundsKnown) {
        QRectF bounds = jobBounds;
        if (bounds.width() <= 0 && bounds.height() <= 0)
            bounds = QRectF(0, 0, 100, 100);
        else
            boundsKnown = true;
        jobBounds = bounds;
        viewSize = bounds.size();
        viewCentre = bounds.center();
    }
}

void StaticSimulationWidget::BuildCoordinateBuffer()
{
    coordinates.clear();
    executableLines.clear();
    const int count = int(gcodeLines.size());
    coordinates.reserve(count + 1);
    executableLines.reserve(count + 1);
    if (openProgress)
        openProgress(QCoreApplication::translate("StaticSimulationWidget", "Building Coordinate Buffer"));
    // The loop runs the event loop over the job's lines: a new job loaded
    // meanwhile would replace them under it.
    const InputHold hold;

    const int units = theApp.designUnits.type;
    const float u = units >= 2 && units <= 5 ? 25.4f : 1.0f;
    float modal[5] = { 0, 0, 0, 0, 0 }; // X, Y, Z, F, S
    const int every = std::max(1, count / 100);
    for (int i = 0; i < count; ++i) {
        if (count > 10000 && i % every == 0) {
            if (setProgress) setProgress(int(qint64(i) * 34 / count + 66));
            QCoreApplication::processEvents();
        }
        const QString& line = gcodeLines.at(i);
        const int n = int(line.size());
        if (n >= 2) {
            for (int k = 0; k < n - 1; ++k) {
                const QChar c = line.at(k);
                if (c == QLatin1Char(';')) break;
                int slot = -1;
                switch (c.unicode()) {
                case 'X':
                    slot = 0;
                    break;
                case 'Y':
                    slot = 1;
                    break;
                case 'Z':
                    slot = 2;
                    break;
                case 'F':
                    slot = 3;
                    break;
                case 'S':
                    slot = 4;
                    break;
                default:
                    break;
                }
                if (slot < 0 || !WordChar(line.at(k + 1))) continue;
                int end = k + 1;
                while (end < n && WordChar(line.at(end)))
                    ++end;
                bool ok = false;
                const float value = QStringView(line).mid(k + 1, end - k - 1).toFloat(&ok);
                modal[slot] = ok ? value : 0.0f;
                k = end - 1;
            }
        }
        coordinates.append(
            { u * modal[0] + startPoint.x, u * modal[1] + startPoint.y, u * modal[2], modal[3], modal[4] });
        if (!line.isEmpty() && !line.startsWith(QLatin1Char(';'))) executableLines.append(i);
    }
    if (closeProgress) closeProgress();
}

void StaticSimulationWidget::SetCursorLine(int row)
{
    if (row < 1 || row >= coordinates.size()) return;
    cursorLine = row;
    const GCodeCoordinate& c = coordinates.at(row);
    cursorPosition = Point3(c.x, c.y, c.z);
    RequestRepaint();
}

void StaticSimulationWidget::SelectCursorLine()
{
    if (!isVisible() || cursorLine < 0 || !listView || !listView->model()) return;
    const QModelIndex index = listView->model()->index(cursorLine, 0);
    if (!index.isValid()) return;
    listView->setCurrentIndex(index);
    RequestRepaint();
}

int StaticSimulationWidget::PickNearest(const QPointF& point) const
{
    int best = -1;
    double bestDistance = 0.0;
    for (int i = 0; i < coordinates.size(); ++i) {
        const GCodeCoordinate& c = coordinates.at(i);
        const QPointF d = Project(Point3(c.x, c.y, c.z)) - point;
        const double distance = d.x() * d.x() + d.y() * d.y();
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void StaticSimulationWidget::RequestRepaint()
{
    if (repaintPending) return;
    repaintPending = true;
    fullRedraw = true;
    update();
}

void StaticSimulationWidget::UpdateViewTransform()
{
    const float W = float(std::max(width(), 1)), H = float(std::max(height(), 1));
    const float vw = viewSize.width() > 0 ? float(viewSize.width()) : 100.0f;
    const float vh = viewSize.height() > 0 ? float(viewSize.height()) : 100.0f;
    const float s = std::min(W / vw * zoom, H / vh * zoom);
    const float sx = ShapeContext::MirrorX() ? -s : s;
    const float sy = ShapeContext::MirrorY() ? s : -s;
    const float cx = float(viewCentre.x()), cy = float(viewCentre.y());
    viewMatrix = Matrix3(Point3(panX - cx, panY - cy, panZ));
    viewMatrix.Scale(Point3(sx, sy, s));
    viewMatrix.RotateZ(rotation);
    viewMatrix.RotateX(tilt);
    viewMatrix.Translate(Point3(W / 2, H / 2, 0));

    inverseMatrix = Matrix3(Point3(-W / 2, -H / 2, 0));
    inverseMatrix.RotateX(-tilt);
    inverseMatrix.RotateZ(-rotation);
    inverseMatrix.Scale(Point3(1 / sx, 1 / sy, 1 / s));
    inverseMatrix.Translate(Point3(cx - panX, cy - panY, -panZ));
    unitsPerPixel = std::fabs(inverseMatrix.m11);
}

QPointF StaticSimulationWidget::Project(const Point3& point) const
{
    const Point3 q = viewMatrix.Map(point);
    return QPointF(q.x, q.y);
}

int StaticSimulationWidget::StreamCount() const
{
    return streamCounter ? streamCounter() : acknowledgedLineCount.load();
}

int StaticSimulationWidget::StreamLine() const
{
    if (executableLines.isEmpty()) return -1;
    const int n = std::clamp(StreamCount(), 0, int(executableLines.size()) - 1);
    return executableLines.at(n);
}

QString StaticSimulationWidget::CursorText(int c) const
{
    const bool inside = c > 0 && c < coordinates.size();
    const float F = c >= 0 && c < coordinates.size() ? coordinates.at(c).feed : 0.0f;
    const float S = c >= 0 && c < coordinates.size() ? coordinates.at(c).spindle : 0.0f;
    double mm = 0.0, in = 0.0;
    if (theApp.designUnits.type == 1) {
        mm = F;
        in = std::round(double(F) * 10.0 / 25.4) / 10.0;
    } else if (theApp.designUnits.type == 3) {
        in = F;
        mm = std::round(double(F) * 25.4);
    }
    QString text = tr("At Cursor: Feed = %1 mm/min , %2 in/min").arg(Shortest(mm), Shortest(in));
    if (S > 0.0f) text += tr(" ,  Spindle = %1 RPM").arg(Shortest(S));
    if (inside) text += tr(" , G-code line %1").arg(c + 1);
    return text;
}

void StaticSimulationWidget::DrawPaths(QPainter& painter)
{
    const QColor background = PreviewColor(PreviewBackground, Qt::white);
    if (fullRedraw || operationCount == 0) {
        picture.fill(background);
        UpdateViewTransform();
        complete = false;
        fullRedraw = false;
        resumePath = resumeSegment = 0;
        const float W = theApp.workArea.viewSize.width, H = theApp.workArea.viewSize.height;
        painter.setPen(QPen(PreviewColor(PreviewProps, Qt::gray), 2, Qt::SolidLine));
        const QPointF corners[5] = { Project(Point3(0, 0, 0)), Project(Point3(W, 0, 0)),
            Project(Point3(W, H, 0)), Project(Point3(0, H, 0)), Project(Point3(0, 0, 0)) };
        painter.drawPolyline(corners, 5);
    }
    if (resumePath == 0 && resumeSegment == 0) lastTo = Project(startPoint);

    const bool budget = !PreviewPrefs().ReduceMotion;
    QElapsedTimer clock;
    clock.start();
    auto position = [this](const ToolpathVert& v) {
        const bool noXY = !(v.x >= -1e20f && v.x <= 1e20f);
        return Point3(noXY ? startPoint.x : v.x, noXY ? startPoint.y : v.y, v.z);
    };
    const QPen move(PreviewColor(PreviewMove), 1);
    for (int p = resumePath; p < paths.size(); ++p) {
        const Toolpath& path = paths.at(p);
        for (int s = 0; s < path.lines.size(); ++s) {
            const auto& [a, b] = path.lines.at(s);
            if (a < 0 || b < 0 || a >= path.verts.size() || b >= path.verts.size()) continue;
            const ToolpathVert& va = path.verts.at(a);
            const ToolpathVert& vb = path.verts.at(b);
            const Point3 from = position(va), to = position(vb);
            lastFrom = Project(from);
            if (s == 0 && p > 0) {
                painter.setPen(move);
                painter.drawLine(lastTo, lastFrom);
            }
            lastTo = Project(to);
            const bool rapid = va.feed >= rapidSpeed;
            painter.setPen(QPen(PreviewColor(MoveColorRole(to.z - from.z, rapid)), 1));
            painter.drawLine(lastFrom, lastTo);
        }
        if (budget && clock.elapsed() > paintBudgetMs && p + 1 < paths.size()) {
            resumePath = p + 1;
            resumeSegment = 0;
            if (setProgress) setProgress(int(qint64(p) * 33 / paths.size()));
            return;
        }
    }
    complete = true;
}

void StaticSimulationWidget::DrawOverlays(QPainter& painter)
{
    const int count = int(coordinates.size());
    auto at = [this](int i) {
        const GCodeCoordinate& c = coordinates.at(i);
        return Project(Point3(c.x, c.y, c.z));
    };
    const int stream = StreamCount();

    // The line the stream has reached.
    const int t = StreamLine();
    if (t > 0 && t < count) {
        const GCodeCoordinate& c = coordinates.at(t);
        streamPosition = Point3(c.x, c.y, c.z);
    }
    painter.setPen(streamPen);
    Cross(painter, Project(streamPosition));
    if (t > 0 && t < count) painter.drawLine(at(t - 1), at(t));

    const QFontMetrics metrics(font());
    const int fontPixels = font().pixelSize() > 0 ? font().pixelSize() : metrics.height();
    if (CursorSet()) {
        painter.setPen(cursorPen);
        Cross(painter, Project(cursorPosition));
        const int c = cursorLine;
        if (c > 0 && c < count) painter.drawLine(at(c - 1), at(c));
        const QString text = CursorText(c);
        QPen thin = cursorPen;
        thin.setWidth(2);
        painter.setPen(thin);
        const int width = metrics.horizontalAdvance(text);
        painter.drawText(QPointF((this->width() - width) / 2.0, height() - fontPixels - 8), text);
        if (clickPoint.x() > 0 && c > 0) {
            clickPoint.setX(-1);
            QTimer::singleShot(50, this, [this] { SelectCursorLine(); });
        }
    }

    const bool protocol = theApp.protocol != nullptr;
    const int mm = metrics.horizontalAdvance(QStringLiteral("MM"));
    if (protocol) {
        painter.setPen(toolPen);
        Cross(painter, Project(toolPosition));
        const QString text = tr("Tool at (%1 , %2)").arg(Shortest(toolPosition.x), Shortest(toolPosition.y));
        QPen thin = toolPen;
        thin.setWidth(2);
        painter.setPen(thin);
        painter.drawText(QPointF(width() / 2.0 - mm - metrics.horizontalAdvance(text), height() - 4), text);
    }
    QString status;
    QPen statusPen;
    if (stream < 1) {
        status = tr("Total G-code lines = %1").arg(count);
        statusPen = QPen(PreviewColor(PreviewCut), 2);
    } else {
        status = tr("G-code Stream at line %1 / %2").arg(stream + 1).arg(count);
        statusPen = QPen(streamPen.color(), 2);
    }
    painter.setPen(statusPen);
    const double x = protocol ? width() / 2.0 + mm : (width() - metrics.horizontalAdvance(status)) / 2.0;
    painter.drawText(QPointF(x, height() - 4), status);
    lastStreamLine = stream;
}

void StaticSimulationWidget::paintEvent(QPaintEvent*)
{
    repaintPending = false;
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(std::max(1, int(width() * ratio)), std::max(1, int(height() * ratio)));
    if (picture.isNull() || picture.size() != pixels) {
        picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        RestartDrawing();
    }
    const bool antialias = PreviewPrefs().Antialiasing;
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing, antialias);
        DrawPaths(painter);
    }
    QPainter widget(this);
    widget.setRenderHint(QPainter::Antialiasing, antialias);
    widget.drawImage(QPointF(0, 0), picture);

    if (clickPoint.x() > 0) {
        if (!complete) return;
        // Without records the click keeps waiting and no cursor shows.
        const int found = PickNearest(QPointF(clickPoint));
        if (found >= 0) {
            cursorLine = found;
            const GCodeCoordinate& c = coordinates.at(found);
            cursorPosition = Point3(c.x, c.y, c.z);
        } else {
            cursorPosition = Point3(NoCursor, NoCursor, NoCursor);
        }
    }
    if (complete) DrawOverlays(widget);
}

void StaticSimulationWidget::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timerId) return QWidget::timerEvent(event);
    const AxisPosition position = theApp.toolModel.state().GetPosition(2);
    const CNCProjectSetup* setup = CurrentCncSetup();
    const QPointF offset = setup ? setup->OriginOffset() : QPointF();
    const Point3 before = toolPosition;
    if (position.x.hasValue) toolPosition.x = position.x.value + float(offset.x());
    if (position.y.hasValue) toolPosition.y = position.y.value + float(offset.y());
    if (position.z.hasValue) toolPosition.z = position.z.value;
    const int stream = StreamCount();
    const bool moved = !(before == toolPosition);
    if (complete && (stream <= 0 || stream == lastStreamLine) && !moved) return;
    update();
}

void StaticSimulationWidget::mousePressEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    if (button != Qt::LeftButton && button != Qt::MiddleButton) return;
    dragging = true;
    panMode = button == Qt::MiddleButton;
    lastMouse = event->position();
    if (button == Qt::LeftButton) {
        clickPoint = event->position().toPoint();
        RequestRepaint();
    }
}

void StaticSimulationWidget::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!dragging) return;
    const QPointF position = event->position();
    const float dx = float(position.x() - lastMouse.x());
    const float dy = float(position.y() - lastMouse.y());
    if (panMode || (event->modifiers() & Qt::AltModifier)) {
        Matrix3 turn;
        turn.RotateX(-tilt);
        turn.RotateZ(-rotation);
        Point3 d = turn.Map(Point3(dx, dy, 0.0f));
        const float W = float(std::max(width(), 1)), H = float(std::max(height(), 1));
        const float vw = viewSize.width() > 0 ? float(viewSize.width()) : 100.0f;
        const float vh = viewSize.height() > 0 ? float(viewSize.height()) : 100.0f;
        d = d * (1.0f / (std::min(W / vw, H / vh) * zoom));
        const float jw = float(jobBounds.width()), jh = float(jobBounds.height());
        panX = std::clamp(panX + d.x, -1.25f * jw, 1.25f * jw);
        panY = std::clamp(panY - d.y, -1.25f * jh, 1.25f * jh);
        panZ = std::clamp(panZ + d.z, -100.0f, 100.0f);
    } else {
        rotation += dx * 0.25f;
        tilt += dy * 0.25f;
    }
    lastMouse = position;
    RestartDrawing();
    UpdateViewTransform();
    RequestRepaint();
}

void StaticSimulationWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::MiddleButton) return;
    dragging = panMode = false;
    RequestRepaint();
}

void StaticSimulationWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::MiddleButton) return;
    zoom = 0.92f;
    viewCentre = jobBounds.center();
    UpdateViewTransform();
    RestartDrawing();
    RequestRepaint();
}

void StaticSimulationWidget::wheelEvent(QWheelEvent* event)
{
    int delta = event->angleDelta().y();
    if (PreviewPrefs().InvertMouseZoom) delta = -delta;
    const int steps = TakeWheelSteps(wheelRest, delta);
    if (steps == 0) return;
    zoom = std::clamp(zoom * WheelZoomFactor(steps), zoomMin, zoomMax);
    RestartDrawing();
    UpdateViewTransform();
    RequestRepaint();
}
