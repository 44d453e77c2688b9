#include "ui/assistants/TraceLevels.h"

#include <algorithm>

TraceLevels WithThreshold(TraceLevels levels, int value)
{
    levels.threshold = value;
    levels.cutoff = std::min(levels.cutoff, value);
    return levels;
}

TraceLevels WithCutoff(TraceLevels levels, int value)
{
    levels.cutoff = value;
    levels.threshold = std::max(levels.threshold, value);
    return levels;
}

TraceLevels TracerLevels(TraceLevels form, bool centerline)
{
    if (!centerline) return form;
    return { std::max(form.threshold, 5), std::min(form.cutoff, 250) };
}

Matrix2 PixelToDesign(const Matrix2& transform, float width, float height, int pixelWidth, int pixelHeight)
{
    Matrix2 m = transform;
    m.dx -= transform.m11 * width / 2 + transform.m21 * height / 2;
    m.dy -= transform.m12 * width / 2 + transform.m22 * height / 2;
    const float sx = pixelWidth > 0 ? width / float(pixelWidth) : 1.0f;
    const float sy = pixelHeight > 0 ? height / float(pixelHeight) : 1.0f;
    // Pixel x runs along the bitmap's first axis and pixel y along its second,
    // so a turned bitmap with pixels that are not square stays unsheared.
    m.m11 *= sx;
    m.m12 *= sx;
    m.m21 *= sy;
    m.m22 *= sy;
    return m;
}
