#pragma once

#include "cnc/cncProbeDef.h"

#include <QList>
#include <QMap>
#include <QString>

// The rules of the probe library dialog over its working list of probes, kept
// apart from the widgets so that they run headless. The dialog offers one
// probe per kind: Block (1), Tool (2) and ZBlock (3); other probes ride along.

// The probes of a device's map worth editing (a kind and a name), in name order.
QList<cncProbeDef> ProbeListFromMap(const QMap<QString, cncProbeDef>& probes);

// "Block/Puck", "Tool Length Probe", "Z Probe Block", translated.
QString DefaultProbeName(int kind);

// The probe of that kind to edit: the last one of the kind in the list; else
// a probe of the default name changes to the kind; else a new default probe
// is appended.
cncProbeDef ProbeOfType(QList<cncProbeDef>& list, int kind);

// Replaces the first probe of the same kind (the edited one goes back where
// ProbeOfType found it only when the kind occurs once).
void ReplaceFirstOfKind(QList<cncProbeDef>& list, const cncProbeDef& probe);

// Why the list cannot be stored, one line per problem; empty when it can.
QString ProbeListProblems(const QList<cncProbeDef>& list);

// The device's map becomes the list, each probe under its own name; a later
// probe of a name replaces an earlier one.
void WriteProbeList(const QList<cncProbeDef>& list, QMap<QString, cncProbeDef>& probes);

// Which rows of the settings panel a kind shows (-1: nothing chosen yet).
struct ProbeSettingsRows
{
    bool description = false;
    bool positionXY = false;
    bool positionZ = false;
    bool offsetXY = false; // with the X and Y searches and the probe depth
    bool offsetZ = false;
    bool searchZ = false; // with both probe feeds, the precise and back-off distances
    bool goToSpeed = false;
    bool thresholds = false;
    bool zLift = false;
};
ProbeSettingsRows ProbeSettingsRowsFor(int kind);

// The shown speed of a field that has a maximum below the stored speed: the
// value to store when the field was not edited keeps the stored speed, so
// that merely opening and accepting loses nothing.
float SpeedToStore(float stored, float shownAtOpen, float shownNow, float scale);

// Whether the current device can run tool length probes, and why not: only
// the Grbl flavours with "HasToolLengthProbe" on. Without a protocol it is
// unavailable without a reason.
struct ToolProbeOffer
{
    bool available = false;
    QString reason;
};
ToolProbeOffer ToolLengthProbeOffer();

// Stores a probing run's axis selection into the probe of that name; a name
// the map does not hold is not added. True when a probe took it.
bool StoreProbeAxes(QMap<QString, cncProbeDef>& probes, const QString& name, const AxisPosition& axes);
