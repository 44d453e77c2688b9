#pragma once

#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>

// Ids of the G-code dialects a device can speak; the key text is what a device
// profile stores under "GCodeFlavor".
enum GCodeFlavor : int
{
    Flavor_Base = 0,
    Flavor_Grbl = 1,
    Flavor_GrblM3 = 2,
    Flavor_GrblHal = 3,
    Flavor_FluidNC = 4,
    Flavor_GerbilStm = 5,
    Flavor_WeCreat = 6,
    Flavor_WeCreatHttp = 7,
    Flavor_Smoothie = 8,
    Flavor_Marlin = 9,
    Flavor_LinuxCNC = 10,
    Flavor_UCCNC = 11,
    Flavor_RRF = 12,
    Flavor_RRFHttp = 13,
    Flavor_CrealityFalcon = 14,
    Flavor_Masso = 15,
    Flavor_Generic = 16,
    Flavor_Mach = 17,
    Flavor_BuildBotics = 18,
    Flavor_DDCS = 19,
    Flavor_Redline = 20,
    Flavor_RichAuto = 21,
    Flavor_NCStudio = 22,
    Flavor_Centroid = 23,
    Flavor_Count = 24
};

using GCodeFlavorMap = QMap<QString, int>;

QString GCodeFlavorName(int id);
QString GCodeFlavorKey(int id);
// Built once, then shared read-only; iterates in plain text order of the keys.
QSharedPointer<const GCodeFlavorMap> GCodeFlavorKeyMap();
int GCodeFlavorFromKey(const QString& key);
const QList<int>& SelectableFlavors();
