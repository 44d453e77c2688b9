/*
 * Manages the values of a drilling operation: entry and retract choices, rates, hole size and
 * dwell time. Construction and reset share ResetOwn, except for the dwell time, which a reset
 * leaves alone although copying and the schema include it.
 */
#include "cnc/Cut_Drill.h"

#include "cnc/KindCopy.h"
#include "cnc/SchemaBuilder.h"

#include <QObject>

#include <cmath>

Cut_Drill::Cut_Drill()
{
    // Set here and not in ResetOwn, since ResetToDefaults calls that too and would wipe the dwell
    // time. Without this line the field, and the default that GetSchema takes from a fresh object,
    // would be indeterminate.
    dwellTime = 0.0f;
    ResetOwn();
}

void Cut_Drill::ResetOwn()
{
    drillEntryType = 0;
    drillRetractType = 0;
    retractRate = 600.0f;
    retractDistance = 5.0f;
    holeDiameter = 3.0f;
    useBitTip = true;
}

void Cut_Drill::ResetToDefaults()
{
    Cut_Cnc::ResetToDefaults();
    ResetOwn();
}

CutSetting* Cut_Drill::Clone() const
{
    return CloneKind(*this);
}

bool Cut_Drill::CopyValuesFrom(const CutSetting& other)
{
    return CopyKindFrom(*this, other);
}

void Cut_Drill::CopyValues(Cut_Drill& d, const Cut_Drill& s)
{
    Cut_Cnc::CopyValues(d, s);
    d.dwellTime = s.dwellTime;
    d.drillEntryType = s.drillEntryType;
    d.drillRetractType = s.drillRetractType;
    d.retractRate = s.retractRate;
    d.retractDistance = s.retractDistance;
    d.holeDiameter = s.holeDiameter;
    d.useBitTip = s.useBitTip;
}

const DataPropertyMap& Cut_Drill::GetSchema() const
{
    static DataPropertyMap map;
    if (!map.IsEmpty()) return map;
    map.Merge(Cut_Cnc::GetSchema());
    const Cut_Drill defaults;
    SchemaBuilder<Cut_Drill>(map, defaults)
        .Defaulted("drillEntryType", &Cut_Drill::drillEntryType)
        .Defaulted("drillRetractType", &Cut_Drill::drillRetractType)
        .Defaulted("dwellTime", &Cut_Drill::dwellTime)
        .Defaulted("holeDiameter", &Cut_Drill::holeDiameter)
        .Defaulted("retractDistance", &Cut_Drill::retractDistance)
        .Defaulted("retractRate", &Cut_Drill::retractRate)
        .Defaulted("useBitTip", &Cut_Drill::useBitTip);
    return map;
}

// Translated on each call, so the name follows the translation in force; the second argument tells
// translators the context. A value outside 0 to 3 gives a null QString.
QString Cut_Drill::EntryTypeName(int value)
{
    switch (value) {
    case 0:
        return QObject::tr("Plunge", "type of drill entry");
    case 1:
        return QObject::tr("Peck", "type of drill entry");
    case 2:
        return QObject::tr("Spot", "type of drill entry");
    case 3:
        return QObject::tr("Countersink", "type of drill entry");
    default:
        return QString();
    }
}
