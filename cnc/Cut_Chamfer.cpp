/*
 * Adds side, width, tip offset and edge start to the common cutting values, and derives the tool
 * centre's distance from the outline from the first three.
 */
#include "cnc/Cut_Chamfer.h"

#include "cnc/KindCopy.h"
#include "cnc/SchemaBuilder.h"

#include <QObject>

#include <cmath>

Cut_Chamfer::Cut_Chamfer()
{
    ResetOwn();
}

void Cut_Chamfer::ResetOwn()
{
    whichSide = 2;
    tipOffset = 1.0f;
    chamferWidth = 1.0f;
    startFromEdge = false;
}

void Cut_Chamfer::ResetToDefaults()
{
    Cut_Cnc::ResetToDefaults();
    // Must follow the base reset, as in the constructor, so that the chamfer's own values stand
    // last.
    ResetOwn();
}

CutSetting* Cut_Chamfer::Clone() const
{
    return CloneKind(*this);
}

bool Cut_Chamfer::CopyValuesFrom(const CutSetting& other)
{
    return CopyKindFrom(*this, other);
}

void Cut_Chamfer::CopyValues(Cut_Chamfer& d, const Cut_Chamfer& s)
{
    // A new member has to be added here too, or CopyValues leaves it behind.
    Cut_Cnc::CopyValues(d, s);
    d.whichSide = s.whichSide;
    d.tipOffset = s.tipOffset;
    d.chamferWidth = s.chamferWidth;
    d.startFromEdge = s.startFromEdge;
}

const DataPropertyMap& Cut_Chamfer::GetSchema() const
{
    static DataPropertyMap map;
    if (!map.IsEmpty()) return map;
    map.Merge(Cut_Cnc::GetSchema());
    const Cut_Chamfer defaults;
    SchemaBuilder<Cut_Chamfer>(map, defaults)
        .Defaulted("chamferWidth", &Cut_Chamfer::chamferWidth)
        .Defaulted("startFromEdge", &Cut_Chamfer::startFromEdge)
        .Defaulted("tipOffset", &Cut_Chamfer::tipOffset)
        .Defaulted("whichSide", &Cut_Chamfer::whichSide);
    return map;
}

float Cut_Chamfer::ToolCenterOffset() const
{
    // With the defaults, width 1 and tip offset 1, side 2 gives +2 and side 1 gives -2; any other
    // side keeps the centre on the outline.
    if (whichSide == 2) return chamferWidth + tipOffset;
    if (whichSide == 1) return -(chamferWidth + tipOffset);
    return 0.0f;
}
