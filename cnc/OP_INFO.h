#pragma once

#include "cnc/Toolpath.h"

#include <QList>

class CutSetting;

// One operation's build result.
struct OP_INFO
{
    CutSetting* operation = nullptr; // not owned; may be null
    QList<Toolpath> toolpaths;
    int orderIndex = -1;
    int type = 0;
    float stockTopZ = 0;
    float stockBottomZ = 0;
    float retractZ = 0;
    float safeZ = 0;
    float liftHeight = 0;
    bool committed = false;
};
