#pragma once

#include "cnc/cncToolDef.h"

#include <QList>
#include <QString>

class Shape;

// What the V-carve inlay assistant collected: which parts to make, the
// tools and the values in millimetres.
struct InlayAssistantChoices
{
    bool makePocket = false;
    bool makePlug = false;
    bool plugOnSamePage = false;
    bool hasVbitTool = false;
    cncToolDef vbitTool;
    bool useClearing = false;
    bool hasClearTool = false;
    cncToolDef clearTool;
    float inlayDepth = 0.0f;
    bool mirrorShapes = false;
    float surfaceGap = 0.0f;
    float glueGap = 0.0f;
    int outlineType = 0; // 0 none, 1 rubber band, 2 bounding box, 3 offset
    float borderGap = 0.0f;
    bool cutOutPlug = false;
    bool hasCutoutTool = false;
    cncToolDef cutoutTool;
};

namespace InlayAssistantBuild {

// The distance from the plug's shapes to its border: the V-bit's radius at
// the depth the plug is carved to, plus the border gap.
float BorderMargin(const InlayAssistantChoices& choices);

// Creates the shapes and operations of the choices for the selected shapes
// as one undo group of the given name: the inlay pocket with its clearing
// pass; the plug on the selection, its mirrored duplicate on the current or
// a new page, with its border, clearing pass and cut-out profile.
void Build(const InlayAssistantChoices& choices, const QList<Shape*>& selection, const QString& groupName);

} // namespace InlayAssistantBuild
