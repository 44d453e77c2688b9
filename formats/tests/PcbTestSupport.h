#pragma once

#include "FormatsTestSupport.h"
#include "core/Rect2.h"

#include <QByteArray>
#include <QList>

class Translator;

// Signed area of the closed paths of an import: holes (clockwise) subtract.
double OutlineArea(const ImportResult& result);
// The bounds of every leaf in world coordinates.
Rect2 LeafBounds(const ImportResult& result);
// Number of closed outlines that run counter-clockwise (material, not holes).
int OuterOutlineCount(const ImportResult& result);
