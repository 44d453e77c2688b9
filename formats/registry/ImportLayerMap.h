#pragma once

#include <QColor>
#include <QList>
#include <QMap>

#include <cstdint>

class Shape;

// One colour of an import with the shapes drawn in it.
struct ImportLayerEntry
{
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    // The palette index proposed for the colour (-1 when none is near); after
    // AssignLayers the layer the group received (-1 when none was free).
    int32_t layer = -1;
    QList<Shape*> shapes;
};

// Collects the shapes of one import by colour and, at its end, gives each
// colour one project layer: the layer of the nearest palette colour unless an
// earlier colour took it, else the nearest free palette colour, else the
// lowest free layer. Drawings in the palette's own colours so land on the
// matching layers and different colours stay apart.
//
// The map does not own the shapes. While a shape is in the map its user
// field holds its entry number plus one, so copies of it can be filed with it.
class ImportLayerMap
{
public:
    void AddShape(const QColor& colour, Shape* shape);
    // Files the new shape with the existing one; nothing when that one is not
    // in the map.
    void AddShapeLike(const Shape* existing, Shape* shape);
    // Both compare the pointer only, so a shape already deleted may be passed.
    // The entry stays and still takes a layer. Answer the number of shapes
    // taken out of the shape index (0 or 1).
    int RemoveShape(const Shape* shape);
    int RemoveShapeOfColor(const QColor& colour, const Shape* shape);
    bool Contains(const Shape* shape) const { return shapeMap.contains(shape); }
    // Files the leaves of a copied tree with the shapes they were copied
    // from, by the entry number their user fields carry; leaves without one
    // are left out. Before AssignLayers, which clears the fields.
    void AddShapeTree(Shape* root);

    // Gives every group its layer and every shape in it that layer; once per
    // import, after the last shape was added.
    void AssignLayers();

    const QList<ImportLayerEntry>& Entries() const { return entries; }

private:
    static void RemoveFirst(QList<Shape*>& list, const Shape* shape);

    QMap<QRgb, int> colourMap;
    QMap<const Shape*, int> shapeMap;
    QList<ImportLayerEntry> entries;
};
