#include "ui/device/widgets/ProjectSetupRules.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "cnc/CNCProjectSetup.h"
#include "core/AppContext.h"

#include <cmath>

namespace {

bool near(float a, float b, float tolerance)
{
    return std::fabs(a - b) <= tolerance;
}

} // namespace

PageSetup EffectiveSetup(const PageSetup& defaults, const QList<PageSetupEntry>& entries, int page)
{
    PageSetup result = defaults;
    if (page < 0 || page >= entries.size()) return result;
    for (int p = page; p >= 0; --p) {
        const PageSetupEntry& entry = entries.at(p);
        if (!entry.Override) continue;
        result.width = entry.Setup.width;
        result.height = entry.Setup.height;
        result.thickness = entry.Setup.thickness;
        result.origin = entry.Setup.origin;
        result.zZero = entry.Setup.zZero;
        break;
    }
    return result;
}

bool SameSetupValues(const PageSetup& a, const PageSetup& b)
{
    constexpr float tolerance = 0.0005f;
    return near(a.width, b.width, tolerance) && near(a.height, b.height, tolerance)
        && near(a.thickness, b.thickness, tolerance) && near(a.safeZ, b.safeZ, tolerance)
        && near(a.retractZ, b.retractZ, tolerance) && near(a.pocketLift, b.pocketLift, tolerance)
        && a.origin == b.origin && a.zZero == b.zZero && a.units == b.units && a.useRetract == b.useRetract
        && a.device == b.device;
}

bool StockDiffersFromDefaults(const PageSetup& page, const PageSetup& defaults)
{
    constexpr float tolerance = 0.001f;
    return !near(page.width, defaults.width, tolerance) || !near(page.height, defaults.height, tolerance)
        || !near(page.thickness, defaults.thickness, tolerance) || page.origin != defaults.origin
        || page.zZero != defaults.zZero || page.device != defaults.device || page.units != defaults.units;
}

bool DisplayValueDiffers(float fieldMm, float lengthMm, int decimals, bool inches)
{
    const double factor = inches ? 25.4 : 1.0;
    const double halfStep = std::pow(10.0, -decimals) * factor * 0.5 + 0.0001;
    return std::fabs(double(fieldMm) - double(lengthMm)) > halfStep;
}

void CopySetupToCnc(const PageSetup& setup, CNCProjectSetup& cnc)
{
    cnc.SafeZ = setup.safeZ;
    cnc.RetractZ = setup.retractZ;
    cnc.UseRetractZ = setup.useRetract;
    cnc.PocketLift = setup.pocketLift;
    cnc.StockWidth = setup.width;
    cnc.StockHeight = setup.height;
    cnc.MaxDepth = setup.thickness;
    cnc.ProjectOrigin = setup.origin;
    cnc.Z_Zero = setup.zZero;
    cnc.ProjUnits = setup.units;
}

PageSetup SetupFromCnc(const CNCProjectSetup& cnc)
{
    PageSetup setup;
    setup.width = cnc.StockWidth;
    setup.height = cnc.StockHeight;
    setup.thickness = cnc.MaxDepth;
    setup.origin = cnc.ProjectOrigin;
    setup.zZero = cnc.Z_Zero;
    setup.units = cnc.ProjUnits;
    setup.safeZ = cnc.SafeZ;
    setup.retractZ = cnc.RetractZ;
    setup.pocketLift = cnc.PocketLift;
    setup.useRetract = cnc.UseRetractZ;
    return setup;
}

UserDeviceDef* DeviceNamed(const QString& name)
{
    if (!theApp.preferences) return nullptr;
    for (UserDeviceDef* device : std::as_const(theApp.preferences->DeviceList))
        if (device && device->DisplayName == name) return device;
    return nullptr;
}
