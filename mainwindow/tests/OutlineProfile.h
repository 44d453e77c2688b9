#pragma once

#include "cnc/Cut_Profile.h"
#include "cnc/ToolKind.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "shapes/Shape.h"

#include <QList>
#include <QString>

// An outside profile, 2 mm deep in 1 mm passes with a 3 mm end mill, on the
// given shapes: enough for a job to have moves. A profile on no side is
// skipped, and the job would carry none.
inline Cut_Profile* AddOutlineProfile(
    const QList<Shape*>& shapes, const QString& name = QStringLiteral("Outline"))
{
    auto* op = new Cut_Profile;
    op->name = name;
    op->whichSide = 2;
    op->startDepth = 0;
    op->finalDepth = 2;
    op->passDepth = 1;
    op->feedRate = 20;
    op->spindleSpeed = 12000;
    op->ToolDef.type = ToolKind_EndMill;
    op->ToolDef.diameter = 3.0f;
    theApp.cutRegistry->AddCut(op);
    for (Shape* s : shapes)
        theApp.cutRegistry->AssignShape(s, op);
    return op;
}
