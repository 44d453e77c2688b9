/*
 * Turns the shapes of a page into PNG bytes held in memory. Both entry points take the same path:
 * the top-level shapes are gathered into a list, a fresh renderer draws them into a square image,
 * and that image is encoded. The project's own thumbnail comes from the current page at a fixed
 * size, while a page thumbnail takes the caller's size, may carry a badge and clears the page's
 * stale flag.
 */
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/ThumbnailRenderer.h"
#include "shapes/Shape.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

constexpr int ProjectThumbnailSize = 256;

// Follows the page's linked list, whose nodes are the shapes themselves. The result only borrows
// them, and the renderer descends into groups on its own.
QList<Shape*> TopLevelShapes(const ProjectPage& page)
{
    QList<Shape*> list;
    for (MinNode* n = page.shapes.head; n; n = n->next)
        list.append(static_cast<Shape*>(n));
    return list;
}

QImage RenderShapes(const QList<Shape*>& shapes, int size)
{
    ThumbnailRenderer renderer;
    // The order matters: Render needs both the canvas and the bounds taken by SetShapes.
    renderer.SetSize(size, size);
    renderer.SetShapes(shapes);
    renderer.Render(true, true);
    return renderer.Image();
}

QByteArray EncodePng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A gear centred on the top-left corner, so that its lower-right quarter
// shows: the mark of a page with its own stock setup.
void DrawOwnSetupBadge(QImage& image, int size)
{
    const double outer = size * 0.33;
    const double inner = outer * 0.68;
    const double rootHalf = 0.3490658503988659; // 20 degrees
    const double tipHalf = 0.19198621771937627; // 11 degrees
    auto polar = [](double radius, double angle) {
        return QPointF(radius * std::cos(angle), radius * std::sin(angle));
    };
    QPainterPath gear;
    gear.setFillRule(Qt::OddEvenFill);
    // Nine teeth stand 40 degrees apart. Each root spans 20 degrees either way, so tooth 0 ends at
    // 20, just where tooth 1 begins (40 - 20).
    for (int i = 0; i < 9; ++i) {
        const double d = i * 2.0 * std::numbers::pi / 9.0;
        const QPointF first = polar(inner, d - rootHalf);
        if (i == 0)
            gear.moveTo(first);
        else
            gear.lineTo(first);
        gear.lineTo(polar(outer, d - tipHalf));
        gear.lineTo(polar(outer, d + tipHalf));
        gear.lineTo(polar(inner, d + rootHalf));
    }
    gear.closeSubpath();
    // Under the odd-even rule this inner circle becomes a hole.
    gear.addEllipse(QPointF(0, 0), outer * 0.3, outer * 0.3);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 120, 220));
    painter.drawPath(gear);
}

} // namespace

void Project::UpdateProjectThumbnail()
{
    thumbnailPng.clear();
    const ProjectPage* page = CurrentPage();
    // Without a current page the list is empty, and a plain white image is encoded.
    const QList<Shape*> shapes = page ? TopLevelShapes(*page) : QList<Shape*>();
    thumbnailPng = EncodePng(RenderShapes(shapes, ProjectThumbnailSize));
}

bool Project::RenderPageThumbnail(int index, int size)
{
    ProjectPage* page = Page(index);
    // A failure leaves the page's previous thumbnail and its stale flag as they were.
    if (!page || size <= 0) return false;
    QImage image = RenderShapes(TopLevelShapes(*page), size);
    if (page->hasOwnSetup) DrawOwnSetupBadge(image, size);
    page->thumbnailPng = EncodePng(image);
    page->thumbnailStale = false;
    return true;
}
