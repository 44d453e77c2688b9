/*
 * Collects a mouse stroke, shows it as a translucent band and erases the area it covers on
 * release. MousePress starts the stroke, MouseMove extends it, and RebuildStroke turns it into the
 * outline that Paint draws and MouseRelease flattens, simplifies and passes to Erase. Cancel drops
 * the stroke and clears pressed, so the release that follows does nothing. The size is shared
 * between erasers and serves as a radius throughout.
 */
#include "editor/shapetools/EraserTool.h"

#include "app/Preferences.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "editor/ToolMainWindow.h"
#include "editor/ToolPreferences.h"
#include "editor/ToolView.h"
#include "editor/shapetools/EraseOperation.h"
#include "geometry/PainterPathSimplify.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPathStroker>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Shared by every eraser for the program's run; not a preference.
float eraserSize = 5.0f;

} // namespace

float EraserTool::EraserSize()
{
    return eraserSize;
}

void EraserTool::SetEraserSize(float size)
{
    // Every change of size passes through this clamp, the wheel's included.
    eraserSize = std::clamp(size, MinSize, MaxSize);
}

EraserTool::EraserTool(ToolView* view)
    : UITool(view)
{
    if (ToolMainWindow* window = MainWindow()) {
        window->ShowHighlitMessage(QCoreApplication::translate("EraserTool",
                                       "Hold {shift} and scroll the mouse wheel to change the eraser size."),
            0);
    }
}

EraserTool::~EraserTool()
{
    if (ToolMainWindow* window = MainWindow()) window->ClearHighlitMessage_Slot();
    SetArrowCursor();
}

const char* EraserTool::ToolName() const
{
    return "Eraser";
}

void EraserTool::RebuildStroke()
{
    outline = QPainterPath();
    if (stroke.isEmpty()) return;
    QPainterPath line;
    // A path with a single point has no length to stroke, so a tiny line is added for the round
    // caps to form the dot.
    line.moveTo(stroke.first().x, stroke.first().y);
    // A click still erases a round dot.
    if (stroke.size() == 1) line.lineTo(stroke.first().x + 0.001 * eraserSize, stroke.first().y);
    for (int i = 1; i < stroke.size(); ++i)
        line.lineTo(stroke[i].x, stroke[i].y);
    QPainterPathStroker stroker;
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setWidth(2.0 * eraserSize);
    outline = stroker.createStroke(line);
}

void EraserTool::MousePress(const Point2& point)
{
    pressed = true;
    cursor = point;
    cursorKnown = true;
    stroke = { point };
    RebuildStroke();
    View()->RequestRepaint();
}

void EraserTool::MouseMove(const Point2& point)
{
    cursor = point;
    cursorKnown = true;
    // Points closer than a tenth of the radius are skipped, 0.5 at size 5, which keeps the stroke
    // short, as each added point rebuilds the whole outline.
    if (pressed && (stroke.isEmpty() || (point - stroke.last()).Length() >= 0.1f * eraserSize)) {
        stroke.append(point);
        RebuildStroke();
    }
    sendLaserEvent(LE_REDRAW);
}

void EraserTool::MouseRelease(const Point2& point)
{
    if (!pressed) return;
    // Adds the final position even if MouseMove found it too close, so the stroke ends exactly
    // where the button was released.
    if (stroke.isEmpty() || (point - stroke.last()).Length() > 0.0f) {
        stroke.append(point);
        RebuildStroke();
    }
    pressed = false;
    const QPainterPath area = SimplifyPainterPath(FlattenPainterPath(outline, ToolPrefs().OutputTolerance));
    stroke.clear();
    outline = QPainterPath();
    if (!area.isEmpty()) Erase(area);
    postLaserEvent(LE_REDRAW);
}

bool EraserTool::Cancel()
{
    if (!pressed) return false;
    stroke.clear();
    outline = QPainterPath();
    pressed = false;
    View()->RequestRepaint();
    return true;
}

bool EraserTool::Wheel(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ShiftModifier)) return false;
    // Some platforms turn Shift and the wheel into a horizontal scroll.
    int step = event->angleDelta().y();
    if (step == 0) step = event->angleDelta().x();
    // The event still counts as handled, so a shifted scroll without movement is not passed on.
    if (step == 0) return true;
    // One wheel notch is 120 units, so a notch up takes size 5 to 5.25 and a notch down to about
    // 4.76.
    SetEraserSize(eraserSize * std::pow(1.05f, float(step) / 120.0f));
    // The size applies to the whole stroke, so the part already drawn changes width too.
    if (pressed) RebuildStroke();
    sendLaserEvent(LE_REDRAW);
    return true;
}

void EraserTool::Paint(QPainter* painter, const QTransform& sceneToWidget)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (pressed && !outline.isEmpty()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(255, 0, 0, 48));
        painter->drawPath(sceneToWidget.map(outline));
    }
    if (cursorKnown) {
        painter->setPen(QPen(QColor(255, 0, 0, 160), 1));
        painter->setBrush(Qt::NoBrush);
        QPainterPath circle;
        circle.addEllipse(QPointF(cursor.x, cursor.y), eraserSize, eraserSize);
        // Mapping the path instead of the painter lets the circle follow the zoom while its pen
        // stays one unit wide.
        painter->drawPath(sceneToWidget.map(circle));
    }
    painter->restore();
}
