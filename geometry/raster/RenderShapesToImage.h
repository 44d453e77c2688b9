#pragma once

#include <QImage>
#include <QList>

struct BitmapRenderSettings;
class BitmapShape;
class Layer;
class Shape;

// Renders the shapes into an image covering their united bounds at the
// settings' resolution (the settings' worked values are filled in), in the
// settings' mode: outlines, everything filled, or by each layer's operation.
// Above 16 777 216 pixels the image takes two bytes a pixel (ARGB4444,
// premultiplied). A null image, and "Unable to create bitmap buffer" in the
// debug log, for an empty list, empty bounds or an image too large to make.
// In the operation modes a layer whose first shape has no operation raises
// one critical message; the other layers are still drawn.
QImage RenderShapesToImage(BitmapRenderSettings& settings, const QList<Shape*>& shapes);

// The rendering wrapped in a new bitmap shape on the layer, without an
// operation, its physical size that of the shapes' bounds and its corner on
// theirs. Null when rendering failed; the caller owns the result.
BitmapShape* MakeBitmapShapeFromShapes(
    BitmapRenderSettings& settings, const QList<Shape*>& shapes, Layer* layer);
