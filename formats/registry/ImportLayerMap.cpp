#include "formats/registry/ImportLayerMap.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "shapes/GroupShape.h"
#include "shapes/LayerPalette.h"
#include "shapes/Shape.h"

namespace {

bool MatchToolLayers()
{
    return theApp.preferences && theApp.preferences->MatchToolLayerColors;
}

// The layer record of an index; the indices of groups that found no free
// layer land on layer 0.
Layer* LayerOf(int index)
{
    return theApp.GetCutSetting(index < 0 || index >= PaletteColorCount ? 0 : index);
}

} // namespace

void ImportLayerMap::AddShape(const QColor& colour, Shape* shape)
{
    const QRgb key = colour.rgb();
    auto found = colourMap.constFind(key);
    int n;
    if (found != colourMap.constEnd()) {
        n = found.value();
        entries[n].shapes.append(shape);
    } else {
        ImportLayerEntry entry;
        entry.red = uint8_t(qRed(key));
        entry.green = uint8_t(qGreen(key));
        entry.blue = uint8_t(qBlue(key));
        entry.layer = FindPaletteIndex(colour, MatchToolLayers());
        entry.shapes.append(shape);
        n = int(entries.size());
        colourMap.insert(key, n);
        entries.append(std::move(entry));
    }
    shapeMap.insert(shape, n);
    shape->UserField = quintptr(n + 1);
}

void ImportLayerMap::AddShapeLike(const Shape* existing, Shape* shape)
{
    auto found = shapeMap.constFind(existing);
    if (found == shapeMap.constEnd()) return;
    const int n = found.value();
    shapeMap.insert(shape, n);
    entries[n].shapes.append(shape);
    shape->UserField = quintptr(n + 1);
}

void ImportLayerMap::AddShapeTree(Shape* root)
{
    if (root->GetType() == ShapeType::Group) {
        for (MinNode* c = static_cast<GroupShape*>(root)->Children.head; c; c = c->next)
            AddShapeTree(static_cast<Shape*>(c));
        return;
    }
    const quintptr field = root->UserField;
    if (field == 0 || field > quintptr(entries.size())) return;
    const int n = int(field - 1);
    shapeMap.insert(root, n);
    entries[n].shapes.append(root);
}

void ImportLayerMap::RemoveFirst(QList<Shape*>& list, const Shape* shape)
{
    // Importers file a shape once and drop the one they made last, so the
    // search runs from the end.
    const qsizetype i = list.lastIndexOf(shape);
    if (i >= 0) list.removeAt(i);
}

int ImportLayerMap::RemoveShape(const Shape* shape)
{
    auto found = shapeMap.find(shape);
    if (found == shapeMap.end()) return 0;
    RemoveFirst(entries[found.value()].shapes, shape);
    shapeMap.erase(found);
    return 1;
}

int ImportLayerMap::RemoveShapeOfColor(const QColor& colour, const Shape* shape)
{
    auto found = colourMap.constFind(colour.rgb());
    if (found != colourMap.constEnd()) RemoveFirst(entries[found.value()].shapes, shape);
    return int(shapeMap.remove(shape));
}

void ImportLayerMap::AssignLayers()
{
    constexpr int N = PaletteColorCount;
    int usable = N;
    quint64 taken = 0;
    if (theApp.preferences && !theApp.preferences->MatchToolLayerColors) {
        usable = FirstToolLayer;
        taken = (quint64(1) << 30) | (quint64(1) << 31);
    }
    bool used[N] = {};

    for (ImportLayerEntry& e : entries) {
        if (e.layer < 0 || e.layer >= usable || used[e.layer]) {
            e.layer = -1;
            continue;
        }
        used[e.layer] = true;
        taken |= quint64(1) << e.layer;
    }

    QList<int> freeList;
    for (int i = 0; i < usable; ++i)
        if (!used[i]) freeList.append(i);

    auto place = [](ImportLayerEntry& e) {
        Layer* layer = LayerOf(e.layer);
        for (Shape* s : e.shapes) {
            s->SetLayer(layer);
            s->UserField = 0;
        }
    };

    for (ImportLayerEntry& e : entries)
        if (e.layer != -1) place(e);

    for (ImportLayerEntry& e : entries) {
        if (e.layer != -1) continue;
        if (!freeList.isEmpty()) {
            int m = FindPaletteIndexExcluding(QColor(e.red, e.green, e.blue), taken);
            if (m == -1)
                m = freeList.takeFirst();
            else
                freeList.removeOne(m);
            e.layer = m;
            taken |= quint64(1) << m;
        }
        place(e);
    }
}
