/*
 * Serves code that bends shapes and resamples pictures with a parent transform, a doubled cell
 * area and a copy of picture settings; the functions share no state.
 */
#include "geometry/raster/WarpSampling.h"

#include "shapes/GroupShape.h"
#include "shapes/bitmap/BitmapShape.h"

#include <cmath>
#include <utility>

namespace {

double Cross(const Point2& p, const Point2& q)
{
    return double(p.x) * q.y - double(p.y) * q.x;
}

} // namespace

Matrix2 ParentWorld(const Shape& s)
{
    return s.Parent ? static_cast<const Shape*>(s.Parent)->GetWorldTransform() : Matrix2();
}

double TwiceQuadArea(std::array<Point2, 4> q)
{
    int positive = 0;
    int negative = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const double turn = Cross(q[(k + 1) % 4] - q[k], q[(k + 2) % 4] - q[(k + 1) % 4]);
        // A zero turn counts for neither side, so three corners in line do not by themselves cause
        // the exchange below.
        positive += turn > 0;
        negative += turn < 0;
    }
    if (positive && negative) std::swap(q[0], q[1]);
    double sum = 0.0;
    for (std::size_t k = 0; k < 4; ++k)
        sum += Cross(q[k], q[(k + 1) % 4]);
    // The sum's sign follows the winding; a unit square gives 2 either way round.
    return std::fabs(sum);
}

void CopyPictureSettings(const BitmapShape& from, BitmapShape& to)
{
    to.Contrast = from.Contrast;
    to.Brightness = from.Brightness;
    to.Gamma = from.Gamma;
    to.EnhanceAmount = from.EnhanceAmount;
    to.EnhanceRadius = from.EnhanceRadius;
    to.EnhanceDenoise = from.EnhanceDenoise;
}
