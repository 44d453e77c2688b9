#pragma once

#include <QColor>

// The 256 colours of the drawing colour index that DXF files number their
// colours by. Index 0 (by block) and index 7 (white on a dark screen, black
// on paper) are black here, as on the work area.
QColor AciPalette(int index);
