/*
 * Shared helpers that the preview's views draw on: lookups that fall back to defaults when nothing
 * is published, wheel arithmetic, and the state kept between openings.
 */
#include "ui/preview/widgets/PreviewSupport.h"

#include "app/Core_Theme.h"
#include "app/Preferences.h"
#include "cnc/ProjectOperationsBinding.h"
#include "core/AppContext.h"

#include <cmath>

const Preferences& PreviewPrefs()
{
    static const Preferences defaults;
    return theApp.preferences ? *theApp.preferences : defaults;
}

QColor PreviewColor(ThemeColorRole role, const QColor& fallback)
{
    return theApp.theme ? theApp.theme->color(role) : fallback;
}

ThemeColorRole MoveColorRole(float dz, bool rapid)
{
    if (dz > 0.0f) return rapid ? PreviewRetractRapid : PreviewRetractFeed;
    if (dz < 0.0f) return rapid ? PreviewPlungeRapid : PreviewPlungeFeed;
    return rapid ? PreviewMove : PreviewCut;
}

int TakeWheelSteps(int& rest, int delta)
{
    rest += delta;
    // Division and remainder truncate toward zero, so the rest keeps its sign: rest 30 plus delta
    // 120 gives 3 steps and leaves 30.
    const int steps = rest / 40;
    rest %= 40;
    return steps;
}

float WheelZoomFactor(int steps)
{
    // 1.1764705 is about 1 / 0.85, so three steps in and three steps out cancel.
    if (steps >= 0) return float(std::pow(1.1764705, double(steps) / 3.0));
    return float(std::pow(0.85, double(-steps) / 3.0));
}

QString PlayTimeText(float seconds)
{
    // Fractions are cut off and negatives become 0: 3725.9 reads 1:02:05.
    const long total = seconds > 0.0f ? long(seconds) : 0;
    const long h = total / 3600, m = (total / 60) % 60, s = total % 60;
    if (h > 0) return QString::asprintf("%ld:%02ld:%02ld", h, m, s);
    return QString::asprintf("%ld:%02ld", total / 60, s);
}

CNCProjectSetup* CurrentCncSetup()
{
    ProjectOperationsBinding* binding = ProjectOperationsBinding::Current();
    return binding ? &binding->cncSetup : nullptr;
}

PreviewMemory& RememberedPreview()
{
    static PreviewMemory memory;
    return memory;
}
