#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

// Conversions between logical and device pixels. Window geometry is stored in
// the preferences in device pixels and read back with the target screen's
// ratio. A ratio that is not above 0 (NaN included) stands for the
// application's own device pixel ratio. Results are truncated toward zero.
QPoint toDevicePixels(const QPoint& point, double ratio = 0.0);
QPointF toDevicePixelsF(const QPointF& point, double ratio = 0.0);
QSize toDeviceSize(const QSize& size, double ratio = 0.0);
QPoint toLogicalPixels(const QPoint& point, double ratio = 0.0);
QSize toLogicalSize(const QSize& size, double ratio = 0.0);
QRect toDeviceRect(const QRect& rect, double ratio = 0.0);
QRect toLogicalRect(const QRect& rect, double ratio = 0.0);
