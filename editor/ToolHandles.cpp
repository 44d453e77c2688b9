/*
 * Lays out the drag handles round a rectangle, finds the one under a point and paints them.
 * Positions are in scene units, while margins and the hit radius are given in pixels and
 * multiplied by pixelSize, the scene length of one pixel, so they look the same at any zoom. The
 * handle list links the three steps: the index HitTestHandles returns refers to the list that
 * BuildHandleMarkers filled.
 */
#include "editor/ToolHandles.h"

#include "core/CursorTables.h"

#include <QPainter>
#include <QTransform>

#include <cmath>

namespace {
constexpr float DegenerateSize = 1e-5f;
constexpr float HandleHitPixels = 8.0f;

void Add(HandleList& out, float x, float y, int kind, int corner)
{
    HandleMarker h;
    h.position = Point2(x, y);
    h.kind = kind;
    h.corner = corner;
    out.append(h);
}
} // namespace

void BuildHandleMarkers(
    const Rect2& rect, int flags, float pixelSize, bool mirrorX, bool mirrorY, HandleList& out)
{
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    const float px = pixelSize;
    const bool thinW = std::fabs(w) < DegenerateSize;
    const bool thinH = std::fabs(h) < DegenerateSize;
    // Picks the one loop cell that shows at the top right after mirroring, so the shear pair is
    // added once.
    const int shearJ = mirrorX ? -1 : 1, shearI = mirrorY ? -1 : 1;
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            // Sides sit 10 pixels outside the rectangle: x 0, width 100 and pixelSize 0.5 give -5,
            // 50 and 105.
            const float hx = x + w / 2 + j * w / 2 + j * 10 * px;
            const float hy = y + h / 2 + i * h / 2 + i * 10 * px;
            if (i == 0 && j == 0) {
                if (flags & HandleFlagCentre) Add(out, hx, hy, HandleMarker::Move, 0);
            } else if (flags & HandleFlagScale) {
                int bits = 0;
                if (j < 0) bits |= HandleMarker::MinX;
                if (j > 0) bits |= HandleMarker::MaxX;
                if (i < 0) bits |= HandleMarker::MinY;
                if (i > 0) bits |= HandleMarker::MaxY;
                const bool vertical = bits & (HandleMarker::MinY | HandleMarker::MaxY);
                const bool horizontal = bits & (HandleMarker::MinX | HandleMarker::MaxX);
                // A rectangle without width has no left or right side to drag, so side and corner
                // handles in x are left out; top and bottom remain. The same holds for height.
                if (!(vertical && thinH) && !(horizontal && thinW))
                    Add(out, hx, hy, HandleMarker::Scale, bits);
            }
            if ((flags & HandleFlagShear) && j == shearJ && i == shearI) {
                // Bits 2: on the edge that shows on the right, a quarter of
                // the height from the top, dragged along y; bits 4: on the
                // edge that shows on top, a quarter of the width from the
                // right, dragged along x.
                if (!thinW)
                    Add(out, x + w / 2 + j * w / 2 + j * 10 * px, y + h / 2 + i * h / 4 + i * 5 * px,
                        HandleMarker::Shear, 2);
                if (!thinH)
                    Add(out, x + w / 2 + j * w / 4 + j * 5 * px, y + h / 2 + i * h / 2 + i * 10 * px,
                        HandleMarker::Shear, 4);
            }
        }
    }
    if (flags & HandleFlagRotate) {
        for (int i : { -1, 1 }) {
            for (int j : { -1, 1 }) {
                // Unlike the scale bits, which name the rectangle's own sides, these name the
                // corner as it shows. Unmirrored, i and j of 1 give 2 | 4 = 6, the upper right;
                // with mirrorX that corner has j = -1.
                const int horizontal = j == (mirrorX ? -1 : 1) ? 2 : 1;
                const int vertical = i == (mirrorY ? -1 : 1) ? 4 : 8;
                Add(out, x + w / 2 + j * w / 2 + j * 18 * px, y + h / 2 + i * h / 2 + i * 18 * px,
                    HandleMarker::Rotate, horizontal | vertical);
            }
        }
    }
}

int HitTestHandles(const HandleList& handles, const Point2& point, float pixelSize)
{
    int best = -1;
    // The search starts at the hit radius, so -1 remains when nothing is nearer than 8 pixels. The
    // comparison is strict: at equal distance the earlier handle wins.
    float bestDistance = HandleHitPixels * pixelSize;
    for (int i = 0; i < handles.size(); ++i) {
        const float d = (handles[i].position - point).Length();
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void PaintHandleMarkers(QPainter* painter, const QTransform& sceneToWidget, const HandleList& handles)
{
    if (!painter) return;
    painter->save();
    const QBrush normal(QColor(50, 50, 50, 128));
    for (const HandleMarker& h : handles) {
        // Only the centre is mapped; the shapes below are sized in widget pixels and do not grow
        // with the zoom.
        const QPointF c = sceneToWidget.map(QPointF(h.position.x, h.position.y));
        painter->setPen(Qt::white);
        // Set again for every handle, because some kinds below change the brush.
        painter->setBrush(normal);
        switch (h.kind) {
        case HandleMarker::Marker:
            painter->drawRect(QRectF(c.x() - 6, c.y() - 2, 12, 4));
            painter->drawRect(QRectF(c.x() - 2, c.y() - 6, 4, 12));
            break;
        case HandleMarker::Move:
        case HandleMarker::Scale:
            painter->drawRect(QRectF(c.x() - 5, c.y() - 5, 10, 10));
            break;
        case HandleMarker::Rotate: {
            // The picture's corner arrow sits at the handle; its offset
            // follows the corner the handle marks.
            static const struct
            {
                int corner;
                QPointF offset;
            } placements[]
                = { { 9, { -8, -24 } }, { 10, { -24, -24 } }, { 5, { -8, -8 } }, { 6, { -24, -8 } } };
            // The index found also selects the picture, so the placements must keep the order in
            // which BuildRotateHandlePictures fills them: 9, 10, 5, 6.
            int index = 0;
            while (index < 4 && placements[index].corner != h.corner)
                ++index;
            if (index == 4 || RotationHandles()[index].isNull()) break;
            // For corner 9 the offset (-8, -24) puts the picture's point (8, 24) on the handle.
            const QPointF topLeft = c + placements[index].offset;
            painter->setOpacity(0.5);
            painter->drawImage(QRectF(topLeft, QSizeF(32, 32)), RotationHandles()[index]);
            // Without this, the handles painted after a rotate handle would be fainter.
            painter->setOpacity(1.0);
            break;
        }
        case HandleMarker::Shear:
            painter->setBrush(QColor(40, 40, 60, 128));
            painter->drawRect(QRectF(c.x() - 4, c.y() - 4, 8, 8));
            break;
        case HandleMarker::TextBend:
        case HandleMarker::CornerRadius:
            painter->setBrush(QColor(0, 0, 255, 128));
            painter->drawEllipse(QRectF(c.x() - 5, c.y() - 5, 10, 10));
            break;
        case HandleMarker::PolygonSides:
            painter->setBrush(QColor(128, 0, 255, 128));
            painter->drawEllipse(QRectF(c.x() - 5, c.y() - 5, 10, 10));
            break;
        default:
            break;
        }
    }
    painter->restore();
}
