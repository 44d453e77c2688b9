#include "machine/ProbeLibraryRules.h"

#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"

#include <QCoreApplication>
#include <QHash>

#include <cmath>

QList<cncProbeDef> ProbeListFromMap(const QMap<QString, cncProbeDef>& probes)
{
    QList<cncProbeDef> list;
    for (const cncProbeDef& probe : probes)
        if (probe.Type() != PT_NONE && !probe.Name().isEmpty()) list.append(probe);
    return list;
}

QString DefaultProbeName(int kind)
{
    switch (kind) {
    case PT_BLOCK:
        return QCoreApplication::translate("CNCProbeLibraryWidget", "Block/Puck");
    case PT_TOOL:
        return QCoreApplication::translate("CNCProbeLibraryWidget", "Tool Length Probe");
    case PT_ZBLOCK:
        return QCoreApplication::translate("CNCProbeLibraryWidget", "Z Probe Block");
    default:
        return QCoreApplication::translate("CNCProbeLibraryWidget", "Unknown Probe Type");
    }
}

cncProbeDef ProbeOfType(QList<cncProbeDef>& list, int kind)
{
    cncProbeDef result;
    bool found = false;
    for (const cncProbeDef& probe : list) {
        if (probe.Type() != kind) continue;
        result = probe;
        found = true;
    }
    if (found) return result;
    result.SetType(kind);
    result.SetName(DefaultProbeName(kind));
    for (cncProbeDef& probe : list) {
        if (probe.Name() != result.Name()) continue;
        probe.SetType(kind);
        return probe;
    }
    list.append(result);
    return result;
}

void ReplaceFirstOfKind(QList<cncProbeDef>& list, const cncProbeDef& probe)
{
    for (cncProbeDef& entry : list) {
        if (entry.Type() != probe.Type()) continue;
        entry = probe;
        return;
    }
}

QString ProbeListProblems(const QList<cncProbeDef>& list)
{
    QHash<QString, int> names;
    int toolProbes = 0;
    for (const cncProbeDef& probe : list) {
        ++names[probe.Name()];
        if (probe.Type() == PT_TOOL) ++toolProbes;
    }
    QString text;
    for (int count : std::as_const(names)) {
        if (count <= 1) continue;
        text += QCoreApplication::translate("CNCProbeLibraryDialog", "All probe names must be unique.")
            + QLatin1Char('\n');
        break;
    }
    if (toolProbes > 1)
        text += QCoreApplication::translate(
            "CNCProbeLibraryDialog", "Only one probe of type Tool Length is permitted.");
    return text;
}

void WriteProbeList(const QList<cncProbeDef>& list, QMap<QString, cncProbeDef>& probes)
{
    probes.clear();
    for (const cncProbeDef& probe : list)
        probes.insert(probe.Name(), probe);
}

ProbeSettingsRows ProbeSettingsRowsFor(int kind)
{
    ProbeSettingsRows rows;
    switch (kind) {
    case PT_BLOCK:
        rows.offsetXY = rows.offsetZ = rows.searchZ = rows.goToSpeed = true;
        break;
    case PT_TOOL:
        rows.positionXY = rows.searchZ = rows.goToSpeed = rows.zLift = true;
        break;
    case PT_ZBLOCK:
        rows.offsetZ = rows.searchZ = true;
        break;
    case PT_NONE:
        rows.description = true;
        break;
    default:
        break;
    }
    return rows;
}

float SpeedToStore(float stored, float shownAtOpen, float shownNow, float scale)
{
    // Spin boxes round to their decimals; an unchanged box is one whose value
    // is still the one it showed when loaded.
    if (std::fabs(double(shownNow) - double(shownAtOpen)) < 1e-9) return stored;
    return scale > 0.0f ? shownNow / scale : stored;
}

ToolProbeOffer ToolLengthProbeOffer()
{
    ToolProbeOffer offer;
    Protocol* protocol = theApp.protocol;
    if (!protocol) return offer;
    bool hasToolProbe = false;
    if (theApp.currentDevice)
        ReadJsonBool(theApp.currentDevice->Settings, QLatin1StringView("HasToolLengthProbe"), hasToolProbe);
    const auto* custom = qobject_cast<const Protocol_GCode_Custom*>(protocol);
    if (!custom || !custom->IsGrblFlavor())
        offer.reason = QCoreApplication::translate(
            "CNCProbeLibraryWidget", "Tool Length Probe is only available for GRBL devices currently.");
    else if (!hasToolProbe)
        offer.reason = QCoreApplication::translate("CNCProbeLibraryWidget",
            "Must check 'Has Tool Length Probe' in device settings to use this probe type.");
    else
        offer.available = true;
    return offer;
}

bool StoreProbeAxes(QMap<QString, cncProbeDef>& probes, const QString& name, const AxisPosition& axes)
{
    const auto it = probes.find(name);
    if (it == probes.end()) return false;
    it->SetAxesSelection(axes);
    return true;
}
