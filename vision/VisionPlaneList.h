#pragma once

#include "core/VisionPlane.h"

#include <QMetaType>

#include <vector>

// The planes of one frame: one for packed formats, luma then interleaved
// chroma for NV12.
using VisionPlaneList = std::vector<VisionPlane>;

Q_DECLARE_METATYPE(VisionPlane)
