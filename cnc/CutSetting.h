#pragma once

#include "cnc/cncToolDef.h"

#include <QString>

// The values of a CNC operation that job output reads.
class CutSetting {
public:
    virtual ~CutSetting() = default;
    // Cutting speed in mm/s.
    virtual float FeedRate() const { return feedRate; }

    QString name;
    float feedRate = 10;
    float spindleSpeed = 0;
    int toolNumber = 0;
    cncToolDef ToolDef;
    QString toolName;
    quint8 vacuum = 0;
    quint8 coolant = 0;
};
