#pragma once

#include <QList>

class Layer;

// The stored use counts of the global layer list: how many shapes reference
// each layer. The shape registry keeps them; these routines reset and audit
// them.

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
