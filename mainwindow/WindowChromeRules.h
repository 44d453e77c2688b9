#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The rules behind the main window's title, its unit switch, its mode
// indicator and the user's palette file, apart from any widget.

struct WindowTitleParts
{
    bool hasProject = false;
    QString projectPath;
    bool modified = false;
    bool hasDevice = false;
    QString deviceName;
    // The settings profile in use; ignored while the core profile is in use.
    bool coreProfile = true;
    QString profileName;
    bool beginnerMode = false;
    QString nameAndVersion;
};

// "name *", " - device", " - profile", " (Beginner Mode)", " - name and
// version", in this order; a title without a project starts with the next
// part that is there.
QString BuildWindowTitle(const WindowTitleParts& parts);

// Unit types 0 and 1 are metric, every other type imperial.
inline bool IsMetricUnitType(int type)
{
    return type == 0 || type == 1;
}

struct UnitChange
{
    int type = 1;
    // The control-panel units change with the design units.
    bool linked = true;
};

// The design units for a request of the given type. Linked (the default, also
// without a device), the request only picks the system and the type is the
// one last used in that system: the device's remembered type where it has
// one, else the control panel's current type when it is in that system, else
// 0 (metric) or 3 (imperial). Unlinked, the request is taken as it is.
UnitChange ResolveUnitChange(int requested, int currentControlType, bool hasDevice, bool linkSetting,
    std::optional<int> lastMetric, std::optional<int> lastImperial);

// The switch between the systems: stored metric units (0, 1) become 3, any
// other value 1.
int SwitchedUnitType(int storedUnits);

// "Enabled Mode(s): " and the names joined with ", "; empty without names.
QString ModeIndicatorText(const QStringList& enabledModes);

// Applies a "palette.json" document to the process palette: an array of 1
// to 32 elements replaces colour i with element i when that is a string of
// hexadecimal digits (an optional "0x" prefix), made opaque. Any other
// document, or an element that is not such a string, leaves the colour as it
// was. Answers how many colours were replaced.
int ApplyPaletteDocument(const QByteArray& document);
