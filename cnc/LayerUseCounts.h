#pragma once

#include <QHash>
#include <QList>

class Layer;
class MinList;

// The stored use counts of the global layer list: how many shapes reference
// each layer. The shape registry keeps them; these routines reset and audit
// them.

// Adds one per shape of the list to the count of its layer; groups are
// descended into and never count themselves, shapes without a layer are
// passed over.
void CountLayerUses(const MinList& shapes, QHash<const Layer*, int>& counts);

// Every layer's stored count back to 0; run when the project is replaced,
// before the layer and operation panels refresh.
void ResetLayerUseCounts();

// Recounts the uses over every page of the current project (groups are
// descended into, every other shape counts for its layer) and logs each
// layer whose stored count differs. Changes nothing.
void CheckLayerUseCounts();

// The layers whose stored count is above 0, in the order of the layer list,
// after CheckLayerUseCounts.
QList<Layer*> CollectUsedLayers();
