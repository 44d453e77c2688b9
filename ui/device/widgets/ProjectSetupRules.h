#pragma once

#include "project/PageSetup.h"

#include <QList>

struct CNCProjectSetup;
class UserDeviceDef;

// One page's entry in the project setup dialog: whether the page has a stock
// setup of its own, and that setup.
struct PageSetupEntry
{
    bool Override = false;
    PageSetup Setup;

    bool operator==(const PageSetupEntry&) const = default;
};

// The setup a page uses: the stock, origin and Z zero of the nearest page
// from it down to the first that has an override, the machine, units and
// clearances of the defaults. A page outside the entries, or one that
// follows no override, uses the defaults. The project applies the same rule.
PageSetup EffectiveSetup(const PageSetup& defaults, const QList<PageSetupEntry>& entries, int page);

// Equal as a view of the form compares them: lengths within 0.0005, the
// other fields exactly.
bool SameSetupValues(const PageSetup& a, const PageSetup& b);

// Whether a page's setup strays from the defaults: a stock length by more
// than 0.001, or the origin, Z zero, machine or units.
bool StockDiffersFromDefaults(const PageSetup& page, const PageSetup& defaults);

// Whether a field's value differs from a length by more than half of what
// the field can show: decimals of inches when inches is set, else of
// millimetres. Both values are in millimetres.
bool DisplayValueDiffers(float fieldMm, float lengthMm, int decimals, bool inches);

// The setup's stock and clearances into a CNC setup (its device and preview
// choices stay), and the values of a CNC setup as a setup without a device.
void CopySetupToCnc(const PageSetup& setup, CNCProjectSetup& cnc);
PageSetup SetupFromCnc(const CNCProjectSetup& cnc);

// The first device of the preferences' device list with that name, or null.
UserDeviceDef* DeviceNamed(const QString& name);
