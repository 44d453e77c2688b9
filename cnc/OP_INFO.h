#pragma once

#include "cnc/Toolpath.h"
#include "cnc/ToolpathBudget.h"

#include <QList>

class CutSetting;
class Shape;

// One operation's build result. Owns its working and auxiliary shapes; the
// design shapes in `shapes` belong to the project.
struct OP_INFO
{
    OP_INFO() = default;
    ~OP_INFO();
    OP_INFO(const OP_INFO&) = delete;
    OP_INFO& operator=(const OP_INFO&) = delete;

    CutSetting* operation = nullptr; // not owned; may be null
    QList<Shape*> shapes; // not owned
    QList<Shape*> workingShapes; // world-coordinate copies of `shapes`
    QList<Shape*> tempShapes;
    QList<Toolpath> toolpaths;
    // What the toolpaths may grow to; the writers take every point from it.
    ToolpathBudget budget;
    int orderIndex = -1;
    int type = 0;
    float stockTopZ = 0;
    float stockBottomZ = 0;
    float retractZ = 0;
    float safeZ = 0;
    float liftHeight = 0;
    bool committed = false;
};
