/*
 * Builds ready-made settings rows: each factory fills a SettingEntry with texts, bounds and a
 * get/set binding and returns it by value. SettingRow calls the getter for its starting value,
 * while the setter waits until the value is to be stored. Ordinary bindings reach the Preferences
 * behind theApp, the high DPI switches go to the environment file, and the single-instance switch
 * has an options file of its own. Without preferences a getter gives an invalid QVariant or false,
 * and an invalid value leaves a row with nothing to compare or store. The theme and REST rows
 * build their own widget and hang a storing step on the row instead.
 */
#include "ui/widgets/settings/CommonSettings.h"

#include "app/EnvSettings.h"
#include "app/InstanceOptions.h"
#include "app/Preferences.h"
#include "app/SettingsPaths.h"
#include "app/SettingsPrefBinding.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "net/TelemetryStore.h"
#include "ui/widgets/settings/RestExtensionsWidget.h"
#include "ui/widgets/settings/SettingRow.h"
#include "ui/widgets/settings/SettingsBrowser.h"
#include "ui/widgets/settings/SettingsHost.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The factories are static and need a free function for translation. Translations are looked up
// under the "SettingsDialog" context, so another context string would lose them. The
// disambiguation keeps equal words apart, such as "Large" for icons and "Large" for nodes.
QString tr(const char* text, const char* disambiguation = nullptr)
{
    return QCoreApplication::translate("SettingsDialog", text, disambiguation);
}

// Can be null, so callers test it first. The bindings call it again each time they run instead of
// capturing the pointer, because they run long after the factory has returned.
Preferences* prefs()
{
    return theApp.preferences;
}

// The slider positions of "CurveQuality", coarse to fine.
constexpr std::array<float, 4> curveTolerances { 2.0f, 1.5f, 1.0f, 0.5f };

// A missing environment file reads as empty (loading would write the
// defaults first).
bool envFileExists()
{
    return QFileInfo::exists(EnvSettings::FilePath());
}

// The existence test has to come first: with no file the answer is false and Load, which would
// create one, is not reached.
bool envHighDpiScaling()
{
    return envFileExists() && EnvSettings::Load().HighDpiScalingEnabled();
}

// The getter and the setter of ReuseSingleInstance both take the path from here, so they work on
// the same file.
QString instanceOptionsPath()
{
    return GetSettingsDir() + QLatin1Char('/') + QLatin1String(InstanceOptions::FileName);
}

} // namespace

// Appends the rows in display order. Unlike the other factories it adds to a section, because the
// drawing row depends on the scaling row through its key "HighDpiScaling", so both have to be
// present and the key has to match.
void CommonSettings::AddHighDpiRows(SettingsSection& section)
{
    SettingEntry scaling = SettingEntry::Bool(QStringLiteral("HighDpiScaling"));
    scaling.Label(tr("Enable High DPI Scaling (Requires Restart)"))
        .Description(tr("Scale the interface to match the desktop's display scaling setting"))
        .Bind([]() -> QVariant { return envHighDpiScaling(); },
            [](const QVariant& value) {
                // The setter loads the file afresh instead of using state from when the row was
                // made. If scaling and rounding are stored one after the other, the second save
                // then still holds what the first one wrote.
                EnvSettings env = EnvSettings::Load();
                env.SetHighDpiScaling(value.toBool());
                env.Save();
            });
    // Equal to what the getter gives when there is no environment file, so a fresh installation
    // does not show the row as modified.
    scaling.defaultValue = false;
    scaling.requiresRestart = true;
    section.entries.append(scaling);

    // The getter tells only whether a rounding policy is stored, not which one. A file without
    // such a policy therefore reads as off.
    SettingEntry rounding = SettingEntry::Bool(QStringLiteral("HighDpiRounding"));
    rounding.Label(tr("Round High DPI Scaling to Nearest Integer (Requires Restart)"))
        .Description(tr("Round fractional display scaling (such as 125%) to the nearest whole number for "
                        "sharper rendering"))
        .Bind([]() -> QVariant { return envFileExists() && EnvSettings::Load().HasScaleRoundingPolicy(); },
            [](const QVariant& value) {
                EnvSettings env = EnvSettings::Load();
                env.SetScaleRounding(value.toBool());
                env.Save();
            });
    rounding.defaultValue = false;
    rounding.requiresRestart = true;
    section.entries.append(rounding);

    // Drawing at the true resolution only means something while scaling is
    // on, and the file is read once so the row shows the state it was made in.
    const bool scalingOn = envHighDpiScaling();
    // The getter joins two sources: with scaling off the box shows unchecked even if
    // DPIDrawScaleEnabled is true. The setter writes only the preference and leaves the
    // environment file alone.
    SettingEntry draw = SettingEntry::Bool(QStringLiteral("DPIDrawScaleEnabled"));
    draw.Label(tr("Workspace High DPI Drawing (slower, finer detail)"))
        .Description(
            tr("When enabled, drawing and preview spaces render at the true display resolution, "
               "increasing detail. Small details may be harder to see on very high DPI displays (eg. "
               "Apple Retina) when enabled."))
        .Bind([scalingOn]() -> QVariant { return scalingOn && prefs() && prefs()->DPIDrawScaleEnabled; },
            [](const QVariant& value) {
                if (prefs()) prefs()->DPIDrawScaleEnabled = value.toBool();
            })
        .EnabledWhen(QStringLiteral("HighDpiScaling"));
    draw.defaultValue = true;
    section.entries.append(draw);
}

// The preference counts seconds and the row counts minutes: a choice of 5 is stored as 300, and
// 300 reads back as 5. Zero stays zero in both directions and means off.
SettingEntry CommonSettings::AutoSave()
{
    SettingEntry entry = SettingEntry::Make(SettingKind::Int, QStringLiteral("AutoSave"));
    entry.Label(tr("Auto-Save Interval"))
        .Description(tr("Auto-save interval, in minutes (0 to disable auto-save)"))
        .Suffix(tr(" min"))
        .Bind([]() -> QVariant { return prefs() ? QVariant(prefs()->AutoSaveSeconds / 60) : QVariant(); },
            [](const QVariant& value) {
                if (prefs()) prefs()->AutoSaveSeconds = value.toInt() * 60;
            });
    // These bounds are in minutes, like the editor, so the largest interval that can be stored is
    // 20 * 60 = 1200 seconds.
    entry.min = 0;
    entry.max = 20;
    entry.step = 1;
    return entry;
}

// Runs from 0.5 to 20 in steps of 0.5, which is why one decimal place is enough. The lower bound
// keeps the tolerance above zero, so a click never has to hit a shape exactly.
SettingEntry CommonSettings::ClickSelTolerance()
{
    SettingEntry entry = SettingEntry::Double(QStringLiteral("ClickSelTolerance"), 0.5, 20, 0.5, 1);
    entry.Label(tr("Click-Selection Tolerance"))
        .Description(tr("How close a click has to be to a shape to select it, in screen pixels"))
        .Suffix(tr(" px"))
        .Bind(SettingsTable::Pref(&Preferences::GetClickSelTolerance, &Preferences::SetClickSelTolerance));
    entry.defaultValue = 3.0;
    return entry;
}

// The slider holds a position, not the tolerance itself: 0 to 3 index curveTolerances, where a
// smaller tolerance means a smoother curve. The getter has to search for the nearest position
// because the stored tolerance may lie between the steps.
SettingEntry CommonSettings::CurveQuality()
{
    SettingEntry entry = SettingEntry::Make(SettingKind::Slider, QStringLiteral("CurveQuality"));
    entry.Label(tr("Curve Quality"))
        .Description(
            tr("How smoothly curves are drawn in the edit window. Higher settings are slower on complex "
               "files."))
        .Bind(
            []() -> QVariant {
                if (!prefs()) return {};
                const float tolerance = prefs()->DisplayTolerance;
                // Starts from the coarsest step and looks for a nearer one. A stored 1.25 is 0.75
                // away from 2.0 and 0.25 away from both 1.5 and 1.0. The tie moves best on to
                // position 2, so the row shows "High".
                int best = 0;
                float bestDistance = std::abs(curveTolerances[0] - tolerance);
                // A tie goes to the finer quality.
                for (int i = 1; i < int(curveTolerances.size()); ++i) {
                    const float distance = std::abs(curveTolerances[size_t(i)] - tolerance);
                    if (distance <= bestDistance) {
                        best = i;
                        bestDistance = distance;
                    }
                }
                return best;
            },
            [](const QVariant& value) {
                if (!prefs()) return;
                // The position indexes the array directly, so it is clamped to 0..3 first. A value
                // of 7 would store 0.5, the finest tolerance.
                const int position = std::clamp(value.toInt(), 0, int(curveTolerances.size()) - 1);
                prefs()->DisplayTolerance = curveTolerances[size_t(position)];
            });
    // The bounds, the labels and curveTolerances have to stay the same length and order. A new
    // tolerance needs a higher maximum and a label at the same index.
    entry.min = 0;
    entry.max = 3;
    entry.valueLabels = { tr("Low", "curve quality"), tr("Medium", "curve quality"),
        tr("High", "curve quality"), tr("Perfect", "curve quality") };
    return entry;
}

// The row knows two choices while the preference holds a unit number. Numbers above 1 show as
// inches and the rest as millimetres. Choosing inches writes 3 and choosing millimetres writes 1,
// so a stored 2 shows as inches but would become 3 once inches is chosen anew. The preview changes
// only theApp.designUnits; the preference waits for the setter.
SettingEntry CommonSettings::DesignUnits()
{
    SettingEntry entry = SettingEntry::Make(SettingKind::Choice, QStringLiteral("DesignUnits"));
    entry.Label(tr("Design Units"))
        .Description(tr("Units used for distances throughout the editor"))
        .Option(tr("Millimeters"), 0)
        .Option(tr("Inches"), 1)
        .Bind([]() -> QVariant { return prefs() ? QVariant(prefs()->GetUnits() > 1 ? 1 : 0) : QVariant(); },
            [](const QVariant& value) {
                if (prefs()) prefs()->SetUnits(value.toInt() == 1 ? 3 : 1);
            })
        // The window shows its distance rows in the new units at once.
        .OnChange([](const QVariant& value) { theApp.designUnits.SetType(value.toInt() == 1 ? 3 : 1); });
    entry.defaultValue = 0;
    return entry;
}

// The row asks the opposite of what is stored: a checked box means WindowScaleIgnoreChecks is
// false. The getter and the setter both negate, and have to stay in step.
SettingEntry CommonSettings::DisplaySanityCheck()
{
    SettingEntry entry = SettingEntry::Bool(QStringLiteral("DisplaySanityCheck"));
    entry.Label(tr("Perform Startup Display Size Checks"))
        .Description(tr("Find potential problems with application and screen settings and offer to fix them "
                        "automatically on startup."))
        .Bind([]() -> QVariant { return prefs() ? QVariant(!prefs()->WindowScaleIgnoreChecks) : QVariant(); },
            [](const QVariant& value) {
                if (prefs()) prefs()->WindowScaleIgnoreChecks = !value.toBool();
            });
    return entry;
}

// The option data is the stored bool itself, so choosing the second entry stores false. SettingRow
// finds the entry to show by comparing this data, not by its position.
SettingEntry CommonSettings::DxfExportArcs()
{
    SettingEntry entry = SettingEntry::Make(SettingKind::Choice, QStringLiteral("DxfExportArcs"));
    entry.Label(tr("DXF Export"))
        .Description(
            tr("Write curves as arcs, or break them into straight lines for software that cannot read "
               "arcs"))
        .Option(tr("Export Arcs"), true)
        .Option(tr("Convert Arcs to Lines"), false)
        .Bind(SettingsTable::Pref(&Preferences::DXFExportArcs));
    return entry;
}

// The option data is the number kept in DXFUnits. Entries may be listed in another order, but
// renumbering them would give preferences that are already saved a different meaning.
SettingEntry CommonSettings::DxfUnits()
{
    SettingEntry entry = SettingEntry::Make(SettingKind::Choice, QStringLiteral("DxfUnits"));
    entry.Label(tr("DXF Import Units"))
        .Description(tr("Units assumed for DXF files that do not specify them"))
        .Option(tr("Millimeters"), 0)
        .Option(tr("Centimeters"), 1)
        .Option(tr("Meters"), 2)
        .Option(tr("Microns"), 3)
        .Option(tr("Inches"), 4)
        .Option(tr("Feet"), 5)
        .Option(tr("Kilometers"), 6)
        .Bind([]() -> QVariant { return prefs() ? QVariant(prefs()->DXFUnits) : QVariant(); },
            [](const QVariant& value) {
                if (prefs()) prefs()->DXFUnits = value.toInt();
            });
    return entry;
}

// Folds two flags into one choice. The setter turns on at most one of them: 2 sets only
// BypassSystemDialogs, 1 sets only UseExternalFileDialog, and 0 clears both.
SettingEntry CommonSettings::FileDialogs()
{
    SettingEntry entry = SettingEntry::Make(SettingKind::Choice, QStringLiteral("FileDialogs"));
    entry.Label(tr("Load / Save Dialogs"))
        .Description(
            tr("Enable this flag if Open / Import / Save windows crash your system (caused by 3rd party "
               "thumbnail extensions)"))
        .Option(tr("Use Internal Load / Save Dialogs"), 0)
        .Option(tr("Use External Load / Save Dialogs"), 1)
        .Option(tr("Bypass System Load / Save Dialogs"), 2)
        .Bind(
            []() -> QVariant {
                if (!prefs()) return {};
                // Bypassing wins when both flags are found set, so the row shows 2 even though
                // UseExternalFileDialog is also true.
                if (prefs()->BypassSystemDialogs) return 2;
                return prefs()->UseExternalFileDialog ? 1 : 0;
            },
            [](const QVariant& value) {
                if (!prefs()) return;
                prefs()->BypassSystemDialogs = value.toInt() == 2;
                prefs()->UseExternalFileDialog = value.toInt() == 1;
            });
    return entry;
}

// Binds to one of two preferences, chosen when the row is made: an offset under high DPI scaling,
// a font height otherwise. Each has its own range, and the branch taken fixes the bounds and the
// binding together, so a value from one scale is not written to the other.
SettingEntry CommonSettings::FontSize()
{
    SettingEntry entry = SettingEntry::Make(SettingKind::Slider, QStringLiteral("FontSize"));
    entry.Label(tr("Font Size")).Description(tr("Size of the text used throughout the application"));
    const bool highDpi = prefs() && prefs()->envHighDpiScaling;
    // The flag can be true only with preferences present, so the limits below are read without
    // another null test.
    if (highDpi) {
        entry.min = prefs()->DisplayFontOffsetHDPIMin;
        entry.max = prefs()->DisplayFontOffsetHDPIMax;
        entry.Bind(
            []() -> QVariant { return prefs() ? QVariant(int(prefs()->DisplayFontOffsetHDPI)) : QVariant(); },
            [](const QVariant& value) {
                if (prefs()) prefs()->DisplayFontOffsetHDPI = float(value.toInt());
            });
    } else {
        entry.min = 7;
        entry.max = 24;
        // One label covers only the lowest position. SettingRow subtracts the minimum, so 7 has
        // index 0 and shows "Default", while 8 has index 1, past the end of the list, and shows
        // "8".
        entry.valueLabels = { tr("Default") };
        entry.Bind(
            []() -> QVariant { return prefs() ? QVariant(int(prefs()->DisplayFontHeight)) : QVariant(); },
            [](const QVariant& value) {
                if (prefs()) prefs()->DisplayFontHeight = float(value.toInt());
            });
    }
    // While the slider is dragged the preview waits for the release, so the whole interface is not
    // rescaled at every step under the cursor.
    entry.liveOnRelease = true;
    entry.OnChange([](const QVariant& value) {
        if (SettingsHost* host = SettingsHost::current()) host->ApplyFontScale(float(value.toInt()));
    });
    return entry;
}

// A higher number gives a fainter grid: 255 is off and 192 is the strongest contrast offered. The
// numbers are what the preference stores, so they are more than list positions.
SettingEntry CommonSettings::GridShade()
{
    SettingEntry entry = SettingEntry::Make(SettingKind::Choice, QStringLiteral("GridShade"));
    entry.Label(tr("Grid Contrast"))
        .Description(tr("How strongly the grid lines are drawn in the edit window"))
        .Option(tr("Off"), 255)
        .Option(tr("Low Contrast"), 224)
        .Option(tr("Medium Contrast"), 208)
        .Option(tr("High Contrast"), 192)
        .Bind(SettingsTable::Pref(&Preferences::GetGridShade, &Preferences::SetGridShade));
    entry.defaultValue = 224;
    return entry;
}

// The bounds, the step and the default are in millimetres whatever unit is shown. SettingRow
// converts them for display and hands millimetres back to the setter.
SettingEntry CommonSettings::GridSnap()
{
    SettingEntry entry = SettingEntry::Distance(QStringLiteral("GridSnap"), 0, 100, 1, 2);
    entry.Label(tr("Grid Snap Distance"))
        .Description(tr("Spacing of the invisible snap grid"))
        .Bind(SettingsTable::Pref(&Preferences::GetGridSnap, &Preferences::SetGridSnap));
    entry.defaultValue = 1.0f;
    return entry;
}

// Switched apart from GridSnap, so turning snapping off keeps the distance that was set.
SettingEntry CommonSettings::GridSnapEnabled()
{
    SettingEntry entry = SettingEntry::Bool(QStringLiteral("GridSnapEnabled"));
    entry.Label(tr("Snap to Grid"))
        .Description(tr("Snap the cursor to the grid snap distance when drawing and moving"))
        .Bind(SettingsTable::Pref(&Preferences::GetGridSnapEnabled, &Preferences::SetGridSnapEnabled));
    entry.defaultValue = true;
    return entry;
}

// Concerns only the drawn lines. With the defaults a line appears every 10 mm while the cursor
// snaps every 1 mm, so there are ten snap steps between two lines.
SettingEntry CommonSettings::GridSpacing()
{
    SettingEntry entry = SettingEntry::Distance(QStringLiteral("GridSpacing"), 0, 100, 1, 2);
    entry.Label(tr("Visual Grid Spacing"))
        .Description(tr("Distance between the grid lines drawn in the edit window"))
        .Bind(SettingsTable::Pref(&Preferences::GetGridSpacing, &Preferences::SetGridSpacing));
    entry.defaultValue = 10.0f;
    return entry;
}

// True means 1000 plotter units to the inch and false means 1016. A line of 1016 units is imported
// as 1.016 inches with the first choice and as exactly one inch with the second.
SettingEntry CommonSettings::Hpgl1000()
{
    SettingEntry entry = SettingEntry::Make(SettingKind::Choice, QStringLiteral("Hpgl1000"));
    entry.Label(tr("HPGL / PLT Import Precision"))
        .Description(tr("Plotter units per inch used when reading HPGL and PLT files"))
        .Option(tr("1\" / 1000"), true)
        .Option(tr("1\" / 1016"), false)
        .Bind(SettingsTable::Pref(&Preferences::Hpgl_1000));
    return entry;
}

// Like FontSize, picks the preference and its range by the high DPI flag when the row is made.
// Under scaling the slider runs between limits kept in the preferences and shows plain numbers;
// otherwise it holds one of seven named steps.
SettingEntry CommonSettings::IconSize()
{
    SettingEntry entry = SettingEntry::Make(SettingKind::Slider, QStringLiteral("IconSize"));
    entry.Label(tr("Toolbar Icon Size")).Description(tr("Size of the buttons on the main window toolbars"));
    const bool highDpi = prefs() && prefs()->envHighDpiScaling;
    if (highDpi) {
        entry.min = prefs()->ToolButtonSizeHDPIMin;
        entry.max = prefs()->ToolButtonSizeHDPIMax;
        entry.Bind([]() -> QVariant { return prefs() ? QVariant(prefs()->ToolButtonSizeHDPI) : QVariant(); },
            [](const QVariant& value) {
                if (prefs()) prefs()->ToolButtonSizeHDPI = value.toInt();
            });
    } else {
        // Positions 0 to 6 need exactly seven labels in this order, since SettingRow takes the
        // label at value minus minimum. Position 2 shows "Normal".
        entry.min = 0;
        entry.max = 6;
        entry.valueLabels = { tr("Smallest", "tool icon size"), tr("Smaller", "tool icon size"),
            tr("Normal", "tool icon size"), tr("Larger", "tool icon size"), tr("Large", "tool icon size"),
            tr("Very Large", "tool icon size"), tr("Largest", "tool icon size") };
        entry.Bind([]() -> QVariant { return prefs() ? QVariant(prefs()->ToolButtonSize) : QVariant(); },
            [](const QVariant& value) {
                if (prefs()) prefs()->ToolButtonSize = value.toInt();
            });
    }
    // No liveOnRelease here, so the toolbars follow the slider at each step while it is dragged.
    entry.OnChange([](const QVariant& value) {
        if (SettingsHost* host = SettingsHost::current()) host->ApplyToolButtonSize(value.toInt());
    });
    return entry;
}

SettingEntry CommonSettings::NodeCursorSize()
{
    SettingEntry entry = SettingEntry::Make(SettingKind::Slider, QStringLiteral("NodeCursorSize"));
    entry.Label(tr("Cursors / Nodes"))
        .Description(tr("Adjust the size of cursors and nodes for higher resolution displays"))
        .Bind(SettingsTable::Pref(&Preferences::NodeCursorSize))
        .OnChange([](const QVariant& value) {
            // The preview writes the preference itself before asking for a redraw, so undoing it
            // takes another call with the old value; leaving the setter uncalled is not enough.
            if (prefs()) prefs()->NodeCursorSize = value.toInt();
            sendLaserEvent(LE_REDRAW);
        });
    entry.min = 0;
    entry.max = 3;
    entry.valueLabels = { tr("Normal", "node size display"), tr("Medium", "node size display"),
        tr("Large", "node size display"), tr("Largest", "node size display") };
    return entry;
}

// Measured in screen pixels and not in design units, so this is a Double row with a fixed suffix,
// and a change of units leaves it alone.
SettingEntry CommonSettings::ObjSnap()
{
    SettingEntry entry = SettingEntry::Double(QStringLiteral("ObjSnap"), 1, 100, 1, 1);
    entry.Label(tr("Object Snap Distance"))
        .Description(tr("How close the cursor has to be to snap to an object, in screen pixels"))
        .Suffix(tr(" px"))
        .Bind(SettingsTable::Pref(&Preferences::GetObjSnap, &Preferences::SetObjSnap));
    entry.defaultValue = 10.0;
    return entry;
}

// Independent of ObjSnap, which keeps its distance while this is off.
SettingEntry CommonSettings::ObjSnapEnabled()
{
    SettingEntry entry = SettingEntry::Bool(QStringLiteral("ObjSnapEnabled"));
    entry.Label(tr("Snap to Objects"))
        .Description(tr("Snap the cursor to nearby shape points and centers"))
        .Bind(SettingsTable::Pref(&Preferences::GetObjSnapEnabled, &Preferences::SetObjSnapEnabled));
    entry.defaultValue = true;
    return entry;
}

// A button row without a value of its own. Its description carries the current path, and
// BrowseShxPath writes the new path at once instead of waiting for a setter.
SettingEntry CommonSettings::ShxPath()
{
    SettingEntry entry
        = SettingEntry::Action(QStringLiteral("SHXPath"), tr("Browse..."), &CommonSettings::BrowseShxPath);
    entry.Label(tr("SHX Font Path")).Description(ShxPathDescription());
    return entry;
}

// Sets how many SVG units make an inch. A width of 72 units is 0.75 inch at 96 DPI and one inch at
// 72 DPI, which is why files made for 72 come in too small under the default.
SettingEntry CommonSettings::Svg96dpi()
{
    SettingEntry entry = SettingEntry::Make(SettingKind::Choice, QStringLiteral("Svg96dpi"));
    entry.Label(tr("SVG Import DPI"))
        .Description(tr("Use this if you copy & paste from Adobe Illustrator and the results are too small."))
        .Option(tr("96 DPI - InkScape (default)"), true)
        .Option(tr("72 DPI - Illustrator"), false)
        .Bind(SettingsTable::Pref(&Preferences::Svg96dpi));
    return entry;
}

// A Custom row, because the list of themes is known only at run time. SettingRow reads and writes
// no value for this kind, so storing is left to the applyStep set in ThemeRow.
SettingEntry CommonSettings::Theme()
{
    SettingEntry entry = SettingEntry::Custom(QStringLiteral("Theme"), &CommonSettings::ThemeRow);
    entry.Label(tr("Application Theme"))
        .Description(tr("Color theme for the whole application. Requires restart."));
    return entry;
}

SettingEntry CommonSettings::RestExtensions(const QString& description)
{
    SettingEntry entry = SettingEntry::Custom(QStringLiteral("RestExtensions"), &CommonSettings::RestRow);
    entry.Label(tr("REST API")).Description(description);
    // Puts the widget below the text at full width. A stacked row also has no reset button.
    entry.stacked = true;
    return entry;
}

// The title and description come from the caller, while the key, the binding and the default stay
// the same wherever the row is shown.
SettingEntry CommonSettings::ReuseSingleInstance(const QString& title, const QString& description)
{
    // Kept beside the proxy options, outside "prefs.ini", because the
    // single-instance hand-over reads it before the preferences.
    SettingEntry entry = SettingEntry::Bool(QStringLiteral("ReuseSingleInstance"));
    entry.Label(title)
        .Description(description)
        .Bind(
            []() -> QVariant {
                InstanceOptions options;
                // Everything in the file is loaded before the one flag is changed, so saving
                // writes the other options back along with it.
                options.Load(instanceOptionsPath());
                return options.ReuseSingleInstance;
            },
            [](const QVariant& value) {
                InstanceOptions options;
                options.Load(instanceOptionsPath());
                // Leaves the file untouched when it already holds the wanted value.
                if (options.ReuseSingleInstance == value.toBool()) return;
                options.ReuseSingleInstance = value.toBool();
                options.Save(instanceOptionsPath());
            });
    entry.defaultValue = true;
    return entry;
}

// On a build where usage data is mandatory the getter gives true whatever the preference says, the
// setter does nothing, and the editor is disabled. The user's stored answer is thus kept as it
// was. Otherwise the row is a plain switch that reads false without preferences.
SettingEntry CommonSettings::Telemetry(const QString& description)
{
    const bool mandatory = IsTelemetryMandatory();
    SettingEntry entry = SettingEntry::Bool(QStringLiteral("Telemetry"));
    entry.Label(tr("Send Anonymous Usage Data"))
        .Description(mandatory
                ? tr("Usage data is always sent for this pre-release build to help us stabilize it.")
                : description)
        // The user's answer; whether anything is sent also needs the build's service.
        .Bind([]() -> QVariant { return IsTelemetryMandatory() || (prefs() && prefs()->TelemetryEnabled); },
            [](const QVariant& value) {
                if (!IsTelemetryMandatory() && prefs()) prefs()->TelemetryEnabled = value.toBool();
            });
    // A disabled editor is not marked as modified, so the mandatory true does not offer a reset to
    // the default false.
    entry.enabled = !mandatory;
    entry.defaultValue = false;
    return entry;
}

// Builds the theme list and leaves the storing for later in applyStep. Without preferences the
// list stays empty and the step does nothing. The combo box has no parent yet; SettingRow adopts
// it after this returns.
QWidget* CommonSettings::ThemeRow(SettingRow& row)
{
    auto* combo = new QComboBox;
    if (prefs()) {
        combo->addItems(prefs()->RefreshThemeList());
        combo->setCurrentText(prefs()->GetThemeName());
    }
    // Read back from the box and not from GetThemeName: if the stored theme is missing from the
    // list, the box shows another one, and comparing with that keeps an untouched row from storing
    // it.
    const QString shown = combo->currentText();
    // The step can outlive the combo box. QPointer turns null when the box is deleted, and the
    // step then returns early.
    QPointer<QComboBox> guard(combo);
    SettingsBrowser* browser = row.browser;
    row.applyStep = [guard, shown, browser]() {
        if (!guard || !prefs() || guard->currentText() == shown) return;
        prefs()->SetTheme(guard->currentText());
        if (browser) browser->setRestartNeeded();
    };
    return combo;
}

// The widget loads its own state through refresh, so the row needs no getter. The step is tied to
// the widget by a QPointer, as in ThemeRow.
QWidget* CommonSettings::RestRow(SettingRow& row)
{
    auto* widget = new RestExtensionsWidget;
    widget->refresh();
    QPointer<RestExtensionsWidget> guard(widget);
    row.applyStep = [guard]() {
        // apply stores the value and returns true only if it changed, so pressing OK on an
        // untouched row does not restart the servers.
        if (!guard || !guard->apply()) return;
        if (SettingsHost* host = SettingsHost::current()) host->RestartRestServers();
    };
    return widget;
}

// Shift+click clears the folder after a confirmation; a plain click opens a folder chooser. Both
// write SHXPath at once and then ask the host to reload the fonts. The description is rebuilt at
// the end in either case, since it shows the path.
void CommonSettings::BrowseShxPath(SettingRow& row)
{
    if (!prefs()) return;
    const bool shift = QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
    // With no path set there is nothing to clear, so Shift+click opens the chooser just like a
    // plain click.
    if (shift && !prefs()->SHXPath.isEmpty()) {
        if (ShowWarning(tr("Confirm Clear SHX Fonts"),
                tr("Are you sure you want to clear the SHX font directory?"), true, false, &row)) {
            prefs()->SHXPath.clear();
            if (SettingsHost* host = SettingsHost::current()) host->ReloadShxFonts();
        }
    } else {
        QFileDialog dialog(&row, tr("Select SHX Font Directory"),
            prefs()->SHXPath.isEmpty() ? prefs()->LastImportPath : prefs()->SHXPath);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        // Follows the stored "Bypass System Load / Save Dialogs" choice of FileDialogs(), and uses
        // Qt's own dialog when it is set.
        dialog.setOption(QFileDialog::DontUseNativeDialog, prefs()->BypassSystemDialogs);
        if (DialogFactory::instance().runModal(dialog) == QDialog::Accepted) {
            const QStringList chosen = dialog.selectedFiles();
            if (chosen.size() == 1) prefs()->SHXPath = chosen.first();
            if (SettingsHost* host = SettingsHost::current()) host->ReloadShxFonts();
        }
    }
    const QString text = SettingRow::expandKeyNames(ShxPathDescription());
    row.descriptionLabel->setText(text);
    row.descriptionLabel->setVisible(!text.isEmpty());
}

// Gives two lines: the path, or a note that none is set, and then the instructions. The {shift}
// mark is left in the text, so callers have to pass the result through expandKeyNames before
// showing it.
QString CommonSettings::ShxPathDescription()
{
    const QString path = prefs() ? prefs()->SHXPath : QString();
    return (path.isEmpty() ? tr("No SHX Font Path Configured") : path) + QLatin1Char('\n')
        + tr("Click to set the SHX font directory path. {shift}+Click to clear the current directory.");
}
