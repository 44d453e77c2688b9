#pragma once

#include "geometry/MedialAxis.h"
#include "geometry/MedialSourcePath.h"
#include "geometry/VoroDiagram.h"

class MedialProgressCB;

// Medial axis of the region inside `outline` and outside `islands`. The
// sources are read only; a null or empty outline gives an empty result.
MedialAxis buildMedialAxis(const MedialSourcePath* outline, const QList<const MedialSourcePath*>& islands,
    voro::Quantization quantization, double discard, MedialProgressCB* progress);
