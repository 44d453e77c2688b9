#pragma once

// A picture of one container's layout for diagnostics: the container, the placed
// parts, and in red where parts overlap or leave the container.

#include "nesting/FullNest.h"

#include <QString>

namespace FullNest {

// Draws the layout's container record 1600 pixels wide plus a 10-pixel margin
// (y up) into a picture file, the format from its suffix; the placement of the
// highlighted item (-1 none) stands out. False when there is no container or the
// file cannot be written; an existing file is replaced.
bool DrawLayoutPicture(const PreparedNest& problem, const Layout& layout, int highlight, const QString& path);

} // namespace FullNest
