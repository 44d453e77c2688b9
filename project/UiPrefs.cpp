/*
 * Moves the optimisation and job-origin settings between the preferences, the project's record and
 * its XML element. FromPreferences fills the record, Write emits it with two optional groups of
 * children, and Read takes the children back in whatever order they come. The names in Write and
 * in the tables of Read must agree exactly, because a child that Read does not know is skipped
 * without notice.
 */
#include "project/UiPrefs.h"

#include "app/Preferences.h"
#include "project/XmlValues.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

// Children left out here are not defaulted on reading: Read keeps what the record held before and,
// for the job origin, leaves the matching bits unset. A new setting needs a field, a line here, an
// entry in Read and a line in FromPreferences.
void UiPrefs::Write(QXmlStreamWriter& w, bool withSelection, bool withJobOrigin) const
{
    w.writeStartElement(QStringLiteral("UIPrefs"));
    if (withSelection) {
        WriteXmlValue(w, QStringLiteral("Optimize_CutSelected"), cutSelected);
        WriteXmlValue(w, QStringLiteral("Optimize_UseSelectedOrigin"), useSelectedOrigin);
    }
    if (withJobOrigin) {
        WriteXmlValue(w, QStringLiteral("CutOrigin"), cutOrigin);
        WriteXmlValue(w, QStringLiteral("AlignH"), alignH);
        WriteXmlValue(w, QStringLiteral("AlignV"), alignV);
    }
    WriteXmlValue(w, QStringLiteral("Optimize_ByLayer"), byLayer);
    WriteXmlValue(w, QStringLiteral("Optimize_ByGroup"), byGroup);
    WriteXmlValue(w, QStringLiteral("Optimize_ByPriority"), byPriority);
    WriteXmlValue(w, QStringLiteral("Optimize_WhichDirection"), whichDirection);
    WriteXmlValue(w, QStringLiteral("Optimize_InnerToOuter"), innerToOuter);
    WriteXmlValue(w, QStringLiteral("Optimize_ByDirection"), byDirection);
    WriteXmlValue(w, QStringLiteral("Optimize_ReduceTravel"), reduceTravel);
    WriteXmlValue(w, QStringLiteral("Optimize_HideBacklash"), hideBacklash);
    WriteXmlValue(w, QStringLiteral("Optimize_ReduceDirChanges"), reduceDirChanges);
    WriteXmlValue(w, QStringLiteral("Optimize_ChooseCorners"), chooseCorners);
    WriteXmlValue(w, QStringLiteral("Optimize_AllowReverse"), allowReverse);
    WriteXmlValue(w, QStringLiteral("Optimize_RemoveOverlaps"), removeOverlaps);
    WriteXmlValue(w, QStringLiteral("Optimize_OptimalEntryPoint"), optimalEntryPoint);
    WriteXmlValue(w, QStringLiteral("Optimize_OverlapDist"), overlapDist, 6);
    w.writeEndElement();
}

// Fills the record in place, so values it already holds survive for children that are absent.
int UiPrefs::Read(QXmlStreamReader& r)
{
    struct IntChild
    {
        const char* name;
        int* field;
        // Reported in the result once the value was read; 0 marks a setting that is not reported.
        int bit;
    };
    struct BoolChild
    {
        const char* name;
        bool* field;
    };
    // The entries point into this object, so the tables are built anew for each call. The ordering
    // settings by layer, group and priority are integers, not flags, and belong here.
    const IntChild ints[] = {
        { "CutOrigin", &cutOrigin, 1 },
        { "AlignH", &alignH, 2 },
        { "AlignV", &alignV, 4 },
        { "Optimize_ByLayer", &byLayer, 0 },
        { "Optimize_ByGroup", &byGroup, 0 },
        { "Optimize_ByPriority", &byPriority, 0 },
        { "Optimize_WhichDirection", &whichDirection, 0 },
    };
    const BoolChild bools[] = {
        { "Optimize_CutSelected", &cutSelected },
        { "Optimize_UseSelectedOrigin", &useSelectedOrigin },
        { "Optimize_InnerToOuter", &innerToOuter },
        { "Optimize_ByDirection", &byDirection },
        { "Optimize_ReduceTravel", &reduceTravel },
        { "Optimize_HideBacklash", &hideBacklash },
        { "Optimize_ReduceDirChanges", &reduceDirChanges },
        { "Optimize_ChooseCorners", &chooseCorners },
        { "Optimize_AllowReverse", &allowReverse },
        { "Optimize_RemoveOverlaps", &removeOverlaps },
        { "Optimize_OptimalEntryPoint", &optimalEntryPoint },
    };
    int given = 0;
    while (r.readNextStartElement()) {
        const QStringView name = r.name();
        for (const IntChild& c : ints) {
            if (name != QLatin1String(c.name)) continue;
            // The readers change the field only on success, so an unreadable
            // job origin keeps the value the project already had.
            if (ReadXmlValueInt(r, *c.field)) given |= c.bit;
        }
        for (const BoolChild& c : bools) {
            if (name != QLatin1String(c.name)) continue;
            ReadXmlValueBool(r, *c.field);
        }
        if (name == u"Optimize_OverlapDist") {
            ReadXmlValueFloat(r, overlapDist);
        }
        // Skips a child that no reader has consumed, including what is nested in it, so that inner
        // elements are not taken for settings.
        if (r.isStartElement()) r.skipCurrentElement();
    }
    return given;
}

// Overwrites the whole record, including the selection and job-origin values that Write may later
// leave out.
void UiPrefs::FromPreferences(Preferences& p)
{
    byLayer = p.Optimize_ByLayer;
    byGroup = p.Optimize_ByGroup;
    byPriority = p.Optimize_ByPriority;
    whichDirection = p.Optimize_WhichDirection;
    innerToOuter = p.Optimize_InnerToOuter;
    byDirection = p.Optimize_ByDirection;
    reduceTravel = p.Optimize_ReduceTravel;
    hideBacklash = p.Optimize_HideBacklash;
    reduceDirChanges = p.Optimize_ReduceDirChanges;
    chooseCorners = p.Optimize_ChooseCorners;
    allowReverse = p.Optimize_AllowReverse;
    removeOverlaps = p.Optimize_RemoveOverlaps;
    optimalEntryPoint = p.Optimize_OptimalEntryPoint;
    overlapDist = p.Optimize_OverlapDist;
    cutSelected = p.Optimize_CutSelected;
    useSelectedOrigin = p.Optimize_UseSelectedOrigin;
    cutOrigin = p.GetCutOrigin();
    alignH = p.GetAlignH();
    alignV = p.GetAlignV();
}
