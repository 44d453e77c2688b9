/*
 * Keeps the V-carve settings and serves as the base layer for the two inlay operations, whose
 * reset, copy and schema call the versions here before adding their own values.
 */
#include "cnc/Cut_VCarve.h"

#include "cnc/KindCopy.h"
#include "cnc/SchemaBuilder.h"

#include <QObject>

#include <cmath>

Cut_VCarve::Cut_VCarve()
{
    ResetOwn();
}

void Cut_VCarve::ResetOwn()
{
    stepOver = 0.5f;
    finishStepOver = 0.25f;
    useMaxDepth = false;
    useFinishStepover = false;
    maxDepth = 10.0f;
    // An inherited field: it is set here, after the base class has run, so that this value
    // replaces the base's choice.
    cutEntryType = 0;
}

void Cut_VCarve::ResetToDefaults()
{
    Cut_Cnc::ResetToDefaults();
    ResetOwn();
}

CutSetting* Cut_VCarve::Clone() const
{
    return CloneKind(*this);
}

bool Cut_VCarve::CopyValuesFrom(const CutSetting& other)
{
    return CopyKindFrom(*this, other);
}

// Lists the fields declared in this class; one left out would keep the destination's old value,
// which in a clone is the default.
void Cut_VCarve::CopyValues(Cut_VCarve& d, const Cut_VCarve& s)
{
    Cut_Cnc::CopyValues(d, s);
    d.stepOver = s.stepOver;
    d.finishStepOver = s.finishStepOver;
    d.useMaxDepth = s.useMaxDepth;
    d.useFinishStepover = s.useFinishStepover;
    d.maxDepth = s.maxDepth;
}

const DataPropertyMap& Cut_VCarve::GetSchema() const
{
    static DataPropertyMap map;
    if (!map.IsEmpty()) return map;
    // The base entries go in first, so an entry added below would replace a base entry of the same
    // name.
    map.Merge(Cut_Cnc::GetSchema());
    const Cut_VCarve defaults;
    SchemaBuilder<Cut_VCarve>(map, defaults)
        .Defaulted("finishStepOver", &Cut_VCarve::finishStepOver)
        .Defaulted("maxDepth", &Cut_VCarve::maxDepth)
        .Defaulted("stepOver", &Cut_VCarve::stepOver)
        .Defaulted("useFinishStepover", &Cut_VCarve::useFinishStepover)
        .Defaulted("useMaxDepth", &Cut_VCarve::useMaxDepth);
    return map;
}
