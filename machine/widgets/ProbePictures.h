#pragma once

#include <QString>

// Resource paths of the probing pictures, light or dark scheme.

// The diagram of a probe kind (Block, ZBlock, Tool); empty for other kinds.
QString ProbeTypePicture(int type, bool dark);
// The axes diagram: its background, and one layer per axis ('X', 'Y', 'Z').
QString ProbeAxesBackground(bool dark);
QString ProbeAxesLayer(char axis, bool enabled, bool dark);
