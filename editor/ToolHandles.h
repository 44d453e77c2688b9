#pragma once

#include "core/Rect2.h"
#include "editor/HandleMarker.h"

class QPainter;
class QTransform;

// Which handles BuildHandleMarkers makes around a rectangle.
enum HandleFlags : int
{
    HandleFlagCentre = 1,
    HandleFlagRotate = 2,
    HandleFlagScale = 4,
    HandleFlagShear = 8,
    // A single 3D model: nothing more is added, but the selection keeps its
    // handles instead of plain corner marks.
    HandleFlagModel = 16,
};

// The transform handles around the rectangle (scene millimetres), laid out
// in pixels of the view (pixelSize millimetres each): the centre handle,
// eight scale handles 10 pixels outside the corners and edge midpoints
// (leaving out the sides of a width or height below 1e-5), the shear
// handles at the corner the mirror flags choose, and four rotate handles
// 18 pixels outside the corners. Scale handles carry the sides they move
// (HandleMarker::Side); rotate handles the screen corner they sit at
// (1 left, 2 right, 4 top, 8 bottom).
void BuildHandleMarkers(
    const Rect2& rect, int flags, float pixelSize, bool mirrorX, bool mirrorY, HandleList& out);

// Index of the nearest handle closer than 8 pixels to the point, -1 when
// none; of equally near handles the earlier one.
int HitTestHandles(const HandleList& handles, const Point2& point, float pixelSize);

// Draws the handles around their mapped positions (the rotate handles with
// the pictures of BuildRotateHandlePictures).
void PaintHandleMarkers(QPainter* painter, const QTransform& sceneToWidget, const HandleList& handles);
