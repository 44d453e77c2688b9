/*
 * Compares the use counts stored in the layers with a fresh count over the project's shapes. The
 * recount goes into a separate hash and is only logged, so the stored counts stay the ones that
 * CollectUsedLayers goes by.
 */
#include "cnc/LayerUseCounts.h"

#include "core/AppContext.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"

#include <QDebug>
#include <QHash>

void CountLayerUses(const MinList& shapes, QHash<const Layer*, int>& counts)
{
    for (const MinNode* n = shapes.head; n; n = n->next) {
        // The cast is unchecked, so every node in the list must be a Shape.
        const auto* shape = static_cast<const Shape*>(n);
        if (shape->GetType() == ShapeType::Group)
            CountLayerUses(static_cast<const GroupShape*>(shape)->Children, counts);
        else if (const Layer* layer = shape->GetLayer())
            ++counts[layer];
    }
}

void ResetLayerUseCounts()
{
    for (Layer* layer : std::as_const(theApp.layers))
        if (layer) layer->useCount = 0;
}

void CheckLayerUseCounts()
{
    if (!theApp.project) return;
    QHash<const Layer*, int> counts;
    for (int i = 0; i < theApp.project->PageCount(); ++i)
        if (const ProjectPage* page = theApp.project->Page(i)) CountLayerUses(page->shapes, counts);
    for (const Layer* layer : std::as_const(theApp.layers)) {
        if (!layer) continue;
        // A layer that no shape uses is missing from the hash and reads as 0, so a stale stored
        // count of 2 is reported as 0 against 2.
        const int recount = counts.value(layer);
        if (recount != layer->useCount)
            qDebug().noquote() << "RefCount mismatch - Calc'd:" << recount << "vs actual:" << layer->useCount;
    }
}

QList<Layer*> CollectUsedLayers()
{
    // The check corrects nothing: a layer with stored count 0 is left out below even if the
    // recount found shapes on it.
    CheckLayerUseCounts();
    QList<Layer*> used;
    for (Layer* layer : std::as_const(theApp.layers))
        if (layer && layer->useCount > 0) used.append(layer);
    return used;
}
