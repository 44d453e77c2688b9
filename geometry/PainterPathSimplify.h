#pragma once

#include <QPainterPath>

// The straight subpaths of a painter path, which may overlap and cross
// themselves, as simple non-crossing closed polygons covering what the path's
// fill rule covers. Curves are ignored; points are kept to 1/64 unit. Pure and
// safe on any thread.
QPainterPath SimplifyPainterPath(const QPainterPath& in);
