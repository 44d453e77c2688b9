#include "app/PixelHelpers.h"

#include "core/FloatRounding.h"

#include <QGuiApplication>

namespace {

double effectiveRatio(double ratio)
{
    if (ratio > 0.0) return ratio;
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

int scaled(int value, double ratio)
{
    return static_cast<int>(value * ratio);
}

int divided(int value, double ratio)
{
    return static_cast<int>(value / ratio);
}

} // namespace

QPoint toDevicePixels(const QPoint& point, double ratio)
{
    const double r = effectiveRatio(ratio);
    return { scaled(point.x(), r), scaled(point.y(), r) };
}

QPointF toDevicePixelsF(const QPointF& point, double ratio)
{
    // The product is formed in double and then narrowed, as the stored values are floats.
    const double r = effectiveRatio(ratio);
    return { RoundToFloat(point.x() * r), RoundToFloat(point.y() * r) };
}

QSize toDeviceSize(const QSize& size, double ratio)
{
    const double r = effectiveRatio(ratio);
    return { scaled(size.width(), r), scaled(size.height(), r) };
}

QPoint toLogicalPixels(const QPoint& point, double ratio)
{
    const double r = effectiveRatio(ratio);
    return { divided(point.x(), r), divided(point.y(), r) };
}

QSize toLogicalSize(const QSize& size, double ratio)
{
    const double r = effectiveRatio(ratio);
    return { divided(size.width(), r), divided(size.height(), r) };
}

QRect toDeviceRect(const QRect& rect, double ratio)
{
    return { toDevicePixels(rect.topLeft(), ratio), toDevicePixels(rect.bottomRight(), ratio) };
}

QRect toLogicalRect(const QRect& rect, double ratio)
{
    return { toLogicalPixels(rect.topLeft(), ratio), toLogicalPixels(rect.bottomRight(), ratio) };
}
