#include "machine/ProbePageRules.h"

#include "cnc/cncProbeDef.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text, const char* comment = nullptr)
{
    return QCoreApplication::translate("CNCProbeWizardExecute", text, comment);
}

QString number(float value)
{
    return QString::number(double(value), 'g', 6);
}

QString fill(QString text, const char* mmKey, const char* inchKey, float searchMm)
{
    text.replace(QLatin1String(mmKey), number(searchMm));
    text.replace(QLatin1String(inchKey), number(searchMm / 25.4f));
    return text;
}

QString note()
{
    return QLatin1Char(' ') + tr("Requires Tool Diameter.");
}

} // namespace

ProbeParameterRows ProbeParameterRowsFor(int probeType)
{
    ProbeParameterRows rows;
    rows.toolDiameter = probeType == PT_BLOCK;
    rows.searchXY = probeType == PT_3D || probeType == PT_BLOCK;
    rows.goToSpeed = probeType != PT_TOOL && probeType != PT_ZBLOCK;
    rows.searchZ = probeType != PT_TOOL;
    rows.gcode = probeType == PT_TOOL;
    return rows;
}

ProbeActionView ProbeActionsFor(const ProbeActionInputs& in)
{
    ProbeActionView view;
    const AxisPosition& s = in.selection;
    const bool x = s.x.hasValue, y = s.y.hasValue, z = s.z.hasValue;
    const float d = in.toolDiameter;
    view.diameterMissing = d <= kMinimumToolDiameter;
    view.xShown = x;
    view.yShown = y;
    view.xPositive = s.x.value > 0;
    view.yPositive = s.y.value > 0;
    view.xNote = x && d < kMinimumToolDiameter;
    view.yNote = y && d < kMinimumToolDiameter;
    view.diameterWarning = d < kMinimumToolDiameter && (x || y);
    view.zShown = z && in.probeType != PT_TOOL;
    // With Z to probe, X and Y wait for the surface: edge probes descend
    // below it by the probe depth.
    const bool wanted = view.zShown ? in.zProbed : d > kMinimumToolDiameter;
    view.xyEnabled = !view.diameterMissing && wanted;
    view.toolShown = in.probeType == PT_TOOL;
    view.allShown = int(x) + int(y) + int(z) >= 2;
    view.allEnabled = view.allShown && d > kMinimumToolDiameter && !in.zZeroAtBottom;
    return view;
}

QString ProbeInstructionX(float searchMm, bool withNote)
{
    const QString text
        = fill(tr("For the X axis the probing distance is %x_search% mm (or %x_s_in%\")",
                   "Keep the values between %% exact - these will be replaced by numerical values."),
            "%x_search%", "%x_s_in%", searchMm);
    return withNote ? text + note() : text;
}

QString ProbeInstructionY(float searchMm, bool withNote)
{
    const QString text
        = fill(tr("For the Y axis the probing distance is %y_search% mm (or %y_s_in%\")",
                   "Keep the values between %% exact - these will be replaced by numerical values."),
            "%y_search%", "%y_s_in%", searchMm);
    return withNote ? text + note() : text;
}

QString ProbeInstructionZ(float searchMm)
{
    return fill(tr("For the Z axis the probing distance is %z_search% mm (or %z_s_in%\").",
                    "Keep the values between %% exact - these will be replaced by numerical values."),
        "%z_search%", "%z_s_in%", searchMm);
}

QString ToolProbeResultText(int result)
{
    switch (result) {
    case 0:
    case 2:
        return QString();
    case 3:
        return tr("Comms Error.");
    case 4:
        return tr("Failed to set TLO to machine.");
    case 5:
        return tr("Invalid operation requested.");
    case 6:
        return tr("Operation timed out.");
    default:
        return tr("Operation failed.");
    }
}
