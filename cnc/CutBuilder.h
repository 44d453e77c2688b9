#pragma once

#include "cnc/OP_INFO.h"

#include <QList>
#include <QRectF>

#include <memory>

struct CNCProjectSetup;

// The ordered results of a job build, as job output reads them.
class CutBuilder
{
public:
    // Bounds (x, y, width, height) of every toolpath point that has a position.
    QRectF GetPathBounds() const;

    QList<std::shared_ptr<OP_INFO>> results;
    const CNCProjectSetup* projectSetup = nullptr;
};
