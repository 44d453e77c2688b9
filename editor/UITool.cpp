/*
 * Default behaviour and shared services of the design view's tools. Most event handlers here do
 * nothing or report the event as not consumed, so a derived tool overrides just what it needs.
 * Cursor, painting and snapping helpers go through the view and read the preferences at the moment
 * of use. Marker size and cursor scale are shared by all tools and set by the constructor.
 */
#include "editor/UITool.h"

#include "app/Preferences.h"
#include "core/CursorTables.h"
#include "editor/Snapper.h"
#include "editor/ToolCursors.h"
#include "editor/ToolMainWindow.h"
#include "editor/ToolPreferences.h"
#include "editor/ToolView.h"

#include <QCursor>
#include <QPainter>

#include <climits>

namespace {
// These values hold until the first tool is constructed.
int nodeMarkerSize = 6;
float toolCursorScale = 0.66f;
// INT_MIN stands for no size seen yet, so the first construction finds a difference and resets the
// cursors.
int lastNodeCursorSize = INT_MIN;
} // namespace

UITool::UITool(ToolView* view)
    : view(view)
{
    snap.Reset();
    const int size = ToolPrefs().NodeCursorSize;
    nodeMarkerSize = NodeMarkerSizeFor(size);
    toolCursorScale = CursorScaleFor(size);
    // The cursors made for the previous size are dropped and made again on
    // their next use.
    if (size != lastNodeCursorSize) ResetToolCursors();
    lastNodeCursorSize = size;
}

UITool::~UITool() = default;

int UITool::NodeMarkerSize()
{
    return nodeMarkerSize;
}

float UITool::ToolCursorScale()
{
    return toolCursorScale;
}

ToolMainWindow* UITool::MainWindow() const
{
    return view ? view->MainWindow() : nullptr;
}

// Without a view a pixel counts as one millimetre, which keeps tolerance calculations from
// becoming zero.
float UITool::PixelSize() const
{
    return view ? view->ViewPixelSize() : 1.0f;
}

Qt::KeyboardModifiers UITool::Modifiers() const
{
    return view ? view->KeyboardModifiers() : Qt::NoModifier;
}

qreal UITool::DevicePixelRatio() const
{
    const ToolMainWindow* window = MainWindow();
    return window ? window->DevicePixelRatio() : 1.0;
}

QToolBar* UITool::GetToolBar()
{
    return nullptr;
}

bool UITool::IsBusy()
{
    return false;
}

void UITool::RightPress(const Point2&) { }

void UITool::RightRelease(const Point2&) { }

bool UITool::AllowSelectionActions()
{
    return true;
}

// Undo and redo follow the virtual AllowSelectionActions, so a tool that overrides that one alone
// blocks all three.
bool UITool::AllowUndo()
{
    return AllowSelectionActions();
}

bool UITool::AllowRedo()
{
    return AllowSelectionActions();
}

bool UITool::DoubleClick(const Point2&)
{
    return false;
}

void UITool::ViewChanged() { }

void UITool::DocumentChanged() { }

bool UITool::Cancel()
{
    return false;
}

// Drops what the tool had in progress, through its own Cancel. The result is ignored, so unlike
// Escape this does not ask for the selection tool.
void UITool::UndoApplied()
{
    Cancel();
}

bool UITool::StatusText(QString&, bool&)
{
    return false;
}

bool UITool::KeyPress(QKeyEvent*)
{
    return false;
}

bool UITool::KeyRelease(QKeyEvent*)
{
    return false;
}

bool UITool::TextInput(const QString&)
{
    return false;
}

bool UITool::Wheel(QWheelEvent*)
{
    return false;
}

void UITool::SetCursor(int kind)
{
    if (!view) return;
    // Must come before the lookup, because a tool's construction may have dropped the cursors
    // after a size change.
    BuildToolCursors(toolCursorScale, DevicePixelRatio());
    view->SetViewCursor(ToolCursorFor(kind, ToolPrefs().DarkBackground));
}

void UITool::SetHandleCursor(const HandleMarker& handle)
{
    QCursor cursor;
    if (view && HandleCursor(handle, DevicePixelRatio(), cursor)) view->SetViewCursor(cursor);
}

void UITool::PaintDragRect(QPainter* painter, const Point2& start, const Point2& end) const
{
    if (!painter || !view) return;
    Preferences& prefs = ToolPrefs();
    // Only the sign of x matters, after mirroring has turned the scene direction into the one seen
    // on screen. Unmirrored, a drag from x 50 to 20 gives -30 and is green; a drag of no width is
    // red.
    const QPointF drag = prefs.MirrorPoint(QPointF(end.x - start.x, end.y - start.y));
    const int a = prefs.DarkBackground ? 192 : 128;
    const QColor colour = drag.x() < 0 ? QColor(0, a, 0, a) : QColor(255, 0, 0, a);
    QColor fill = colour;
    fill.setAlpha(16);
    const QTransform& t = view->SceneToWidget();
    // The scene's y runs upwards and the drag may go any way, so the mapped corners come in any
    // order; normalized makes width and height positive.
    const QRectF band = QRectF(t.map(QPointF(start.x, start.y)), t.map(QPointF(end.x, end.y))).normalized();
    painter->save();
    painter->setPen(QPen(colour, 2));
    painter->setBrush(fill);
    painter->drawRect(band);
    painter->restore();
}

// Works in widget pixels, so the painter must not carry the scene transform. The text's y of 50 is
// its baseline, which places the 20 pixel letters inside the 70 pixel band.
void UITool::PaintBanner(QPainter* painter, const QString& text) const
{
    if (!painter) return;
    const int g = ToolPrefs().DarkBackground ? 224 : 32;
    painter->save();
    painter->fillRect(QRectF(0, 0, viewRect.x() + viewRect.width(), 70), QColor(g, g, g, 32));
    QFont font = painter->font();
    font.setPixelSize(20);
    painter->setFont(font);
    painter->setPen(QColor(g, g, g, 192));
    painter->drawText(QPointF(50, 50), text);
    painter->restore();
}

bool UITool::SnapPointWithFlags(Point2& point, bool objectSnap, bool gridSnap, Shape* excluded,
    int excludedVertex, int excludedSegment, SnapResult* result, int flags, bool excludeSelected) const
{
    // Without a view the point and the result are left untouched.
    if (!view) return false;
    return Snapper::Shared().Snap(*view, point, objectSnap, gridSnap, excluded, excludedVertex,
        excludedSegment, result, flags, excludeSelected);
}

bool UITool::SnapPoint(Point2& point, Shape* excluded, int excludedVertex, int excludedSegment,
    SnapResult* result, int flags, bool excludeSelected) const
{
    // The switches are read on every call, so toggling snapping during a drag counts from the next
    // snap.
    Preferences& prefs = ToolPrefs();
    return SnapPointWithFlags(point, prefs.GetObjSnapEnabled(), prefs.GetGridSnapEnabled(), excluded,
        excludedVertex, excludedSegment, result, flags, excludeSelected);
}
