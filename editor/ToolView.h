#pragma once

#include "core/Point2.h"
#include "core/Rect2.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <Qt>

class QCursor;
class ToolMainWindow;

// What the interactive tools need of the design view. The design view
// implements it; tests use an offscreen view of their own. Scene points are
// millimetres with y upwards, widget points pixels of the view widget.
class ToolView
{
public:
    virtual ~ToolView() = default;

    virtual Point2 MapToScene(const QPointF& widgetPoint) const = 0;
    virtual QPointF MapFromScene(const Point2& scenePoint) const = 0;
    virtual QTransform SceneToWidget() const = 0;
    // Scene millimetres per widget pixel at the current zoom; pixel
    // tolerances are converted with it at the moment of use.
    virtual float ViewPixelSize() const = 0;
    // The part of the scene the view shows; zero size before the first paint.
    virtual Rect2 VisibleSceneRect() const = 0;
    // The view widget's size in pixels.
    virtual QSizeF WidgetSize() const = 0;

    virtual void SetViewCursor(const QCursor& cursor) = 0;
    virtual void RequestRepaint() = 0;
    // Moves the content by the offset in widget pixels (the auto-scroll of a
    // drag); the tool is not told.
    virtual void PanByPixels(float dx, float dy) = 0;
    // The modifier keys held now; the tools read them themselves.
    virtual Qt::KeyboardModifiers KeyboardModifiers() const = 0;

    // The tooltip over the view; empty hides it.
    virtual void SetToolTipText(const QString& text) { (void)text; }

    // Shows the scene box between the two corners, fitted to the view;
    // a view that cannot zoom ignores it.
    virtual void ZoomToRect(const Point2& a, const Point2& b)
    {
        (void)a;
        (void)b;
    }

    // Null while the view has no main window (the tool then works without
    // hints, editors and selection commands).
    virtual ToolMainWindow* MainWindow() const = 0;
};
