/*
 * Renders one container's layout as a raster picture in layers: the free region, then the
 * translated part outlines, then red patches. The outlines are kept in a list as they are drawn,
 * because the red layer is clipped from those same contours afterwards. Each layer uses the same
 * box and scale, so the shapes line up.
 */
#include "nesting/LayoutPicture.h"

#include "nesting/ContourHelpers.h"
#include "nesting/EngineOperations.h"
#include "nesting/PolygonKernels.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace FullNest {

bool DrawLayoutPicture(const PreparedNest& problem, const Layout& layout, int highlight, const QString& path)
{
    if (layout.container < 0 || static_cast<std::size_t>(layout.container) >= problem.containers.size())
        return false;
    const PreparedContainer& c = problem.containers[static_cast<std::size_t>(layout.container)];
    const Box& b = c.box;
    // Pixels per unit: a box 3200 wide and 800 high gives 0.5, so the picture is 400 + 20 = 420
    // pixels high. The minimum width of 1 avoids a division by zero.
    const double s = 1600.0 / static_cast<double>(std::max<std::int64_t>(1, b.right - b.left));
    const int height
        = static_cast<int>(std::floor(static_cast<double>(std::max<std::int64_t>(0, b.bottom - b.top)) * s))
        + 20;
    QImage picture(1620, height, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is saved.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(48, 96, 192), 1));
        painter.setBrush(QColor(204, 224, 255));
        painter.drawPath(PicturePath(c.freeRegion, 0, 0, b, s));

        std::vector<Contours> outlines;
        outlines.reserve(layout.placements.size());
        for (const Placement& q : layout.placements) {
            const Orientation& o = problem.geometries[static_cast<std::size_t>(q.geometry)]
                                       .orientations[static_cast<std::size_t>(q.orientation)];
            outlines.push_back(TranslateContours(o.contours, q.x, q.y));
            painter.setPen(QPen(QColor(160, 0, 0), 1));
            painter.setBrush(q.item == highlight ? QColor(255, 160, 0, 220) : QColor(255, 170, 170, 200));
            painter.drawPath(PicturePath(outlines.back(), 0, 0, b, s));
        }

        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(220, 0, 0));
        // Red goes on last so that no part covers it; j starts past i, so each pair is clipped
        // once.
        for (std::size_t i = 0; i < outlines.size(); ++i) {
            for (std::size_t j = i + 1; j < outlines.size(); ++j)
                painter.drawPath(PicturePath(ClipContours(outlines[i], 1, outlines[j]), 0, 0, b, s));
            painter.drawPath(PicturePath(ClipContours(outlines[i], 3, c.freeRegion), 0, 0, b, s));
        }
    }
    return picture.save(path);
}

} // namespace FullNest
