/*
 * Builds the resource paths of the probing pictures from the probe kind or axis and the colour
 * scheme, without checking that the resource exists.
 */
#include "machine/widgets/ProbePictures.h"

#include "cnc/cncProbeDef.h"

QString ProbeTypePicture(int type, bool dark)
{
    QString word;
    switch (type) {
    case PT_BLOCK:
        word = QStringLiteral("Block");
        break;
    case PT_ZBLOCK:
        word = QStringLiteral("ZBlock");
        break;
    case PT_TOOL:
        word = QStringLiteral("Length");
        break;
    default:
        return QString();
    }
    // PT_TOOL in the dark scheme gives Diagram_QN_Probe_Length_Dark_512.png; in the light scheme
    // the second part is empty.
    return QStringLiteral(":/res/graphics/Diagram_QN_Probe_%1%2_512.png")
        .arg(word, dark ? QStringLiteral("_Dark") : QString());
}

QString ProbeAxesBackground(bool dark)
{
    return dark ? QStringLiteral(":/res/graphics/probe_xyz_axes/ProbeAxesBackground_Dark.png")
                : QStringLiteral(":/res/graphics/probe_xyz_axes/ProbeAxesBackground.png");
}

QString ProbeAxesLayer(char axis, bool enabled, bool dark)
{
    // Axis 'X', enabled and light, gives ProbeAxesXEnabled.png. The letter goes in unchecked, so
    // its case must match the file name.
    return QStringLiteral(":/res/graphics/probe_xyz_axes/ProbeAxes%1%2%3.png")
        .arg(QChar::fromLatin1(axis), enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled"),
            dark ? QStringLiteral("_Dark") : QString());
}
