#include "ui/widgets/settings/SettingsTable.h"

#include "app/Preferences.h"
#include "ui/widgets/settings/CommonSettings.h"

#include <QCoreApplication>

namespace SettingsTable {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("SettingsDialog", text);
}

SettingEntry prefSwitch(
    const char* key, bool Preferences::*member, const char* title, const char* description)
{
    SettingEntry entry = SettingEntry::Bool(QString::fromLatin1(key));
    entry.Label(tr(title)).Description(tr(description)).Bind(Pref(member));
    return entry;
}

SettingEntry prefDistance(const char* key, float Preferences::*member, const char* title,
    const char* description, double min, double max, double step, int decimals)
{
    SettingEntry entry = SettingEntry::Distance(QString::fromLatin1(key), min, max, step, decimals);
    entry.Label(tr(title)).Description(tr(description)).Bind(Pref(member));
    return entry;
}

} // namespace

QList<SettingsSection> AllSections()
{
    return { GeneralSection(), EditorSection(), UnitsAndGridSection(), DisplaySection(),
        JobAndOutputSection(), ImportExportSection(), ExtensionsSection() };
}

SettingsSection GeneralSection()
{
    SettingsSection section { tr("General"), QStringLiteral(":/res/icons/settings-5-256.png"), {} };
    auto& rows = section.entries;
    rows << prefSwitch("AutoCheckForUpdates", &Preferences::AutoCheckForUpdates,
        "Automatically check for updates", "Let Quenmark check for updates once a day");
    rows << prefSwitch("SimpleMode", &Preferences::SimpleMode, "Beginner Mode (Simpler Interface)",
        "Hides some of the more advanced settings, can be turned off any time");
    rows << CommonSettings::AutoSave();
    rows << prefSwitch("UseSystemClipboard", &Preferences::UseSystemClipboard, "Use System Clipboard",
        "<html><head/><body><p>Use the system clipboard for copy/paste operations.</p><p>Slower, "
        "but allows copying from one Quenmark window to another, and pasting copied "
        "images.</p></body></html>");
    rows << CommonSettings::FileDialogs();
    rows << CommonSettings::ReuseSingleInstance(tr("Auto-Launch Files in Running Copy of Quenmark"),
        tr("If Quenmark is already running, launch files there"));
    rows << prefSwitch("SaveJobLog", &Preferences::SaveJobLog, "Save Job Log",
        "Save a log of jobs run on the machine in your Documents folder");
    rows << CommonSettings::Telemetry(tr(
        "Quenmark keeps a local record of the features you use, with basic system and build information, "
        "each "
        "time it runs; it is used for diagnostics and goes with problem reports you send. While this setting "
        "is "
        "on the record is also sent anonymously; while it is off the record is deleted when Quenmark closes. "
        "It contains no personal information."));
    rows << prefSwitch("AskToSendCrashReports", &Preferences::AskToSendCrashReports, "Ask to Report Crashes",
        "After a crash, offer to report it the next time Quenmark starts. You can review everything "
        "before anything is sent.");
    return section;
}

SettingsSection EditorSection()
{
    SettingsSection section { tr("Editor"), QStringLiteral(":/res/icons/edit-2-128.png"), {} };
    auto& rows = section.entries;
    rows << prefSwitch("InvertMouseZoom", &Preferences::InvertMouseZoom, "Invert Mouse Wheel Zoom Direction",
        "Scroll the mouse wheel the other way to zoom in");
    rows << prefSwitch("RevertToSelectModeAfterShape", &Preferences::RevertToSelectModeAfterShape,
        "Switch to Select mode after drawing a shape",
        "Automatically switch back to select mode after drawing a single shape");
    rows << prefSwitch("ShowPageTabs", &Preferences::ShowPageTabs, "Show page selection tabs",
        "Show the page selection tab strip above the editor. Uncheck to hide the tabs (the Pages "
        "dock can still be used to manage pages).");
    rows << prefSwitch("SaveDragHandleStates", &Preferences::SaveDragHandleStates,
        "Save State of Move / Rotate / Scale Switches",
        "Save the state of the Move / Rotate / Scale / Shear controls at the bottom of the main "
        "window between runs of Quenmark");
    rows << prefSwitch("DiscardOutOfBoundsShapes", &Preferences::DiscardOutOfBoundsShapes,
        "Ignore Out-of-Bounds Shapes if Possible",
        "If shapes are outside the page boundary, don't send them to the machine.");
    rows << prefSwitch("AlwaysTextDlg", &Preferences::AlwaysTextDlg,
        "Selection Double-Click Shows Text Edit Dialog",
        "Double-clicking text in selection mode will show the Text Edit dialog instead of switching "
        "to the text tool");
    rows << prefSwitch("EnableRTL", &Preferences::EnableRTL, "Enable Right-To-Left Text Support",
        "Enable the \"Right-to-Left\" checkbox in font settings. For use with text such as Hebrew and "
        "Arabic");
    rows << SettingEntry::Font(QStringLiteral("DefaultFontName"))
                .Label(tr("Default Font"))
                .Description(tr("Font used for new text objects"))
                .Bind(Pref(&Preferences::DefaultFontName));
    rows << SettingEntry::Length(QStringLiteral("DefaultFontHeight"))
                .Label(tr("Default Height"))
                .Description(tr("Height of new text objects"))
                .Bind(Pref(&Preferences::DefaultFontHeight));
    rows << CommonSettings::ShxPath();
    rows << prefDistance("NormalMoveIncrement", &Preferences::NormalMoveIncrement, "Arrow Key Move Distance",
        "Move increment when Arrow pressed", 0, 100, 1.0, 2);
    rows << prefDistance("ControlMoveIncrement", &Preferences::ControlMoveIncrement,
        "{ctrl} + Arrow Move Distance", "Small move increment when {ctrl} + Arrow pressed", 0, 100, 1.0, 2);
    rows << prefDistance("ShiftMoveIncrement", &Preferences::ShiftMoveIncrement,
        "{shift} + Arrow Move Distance", "Large move increment when {shift} + Arrow pressed", 0, 100, 1.0, 2);
    return section;
}

SettingsSection UnitsAndGridSection()
{
    SettingsSection section { tr("Units and Grid"), QStringLiteral(":/res/icons/grid-three-up-128.png"), {} };
    section.entries << CommonSettings::DesignUnits() << CommonSettings::GridShade()
                    << CommonSettings::GridSpacing() << CommonSettings::GridSnapEnabled()
                    << CommonSettings::GridSnap() << CommonSettings::ObjSnapEnabled()
                    << CommonSettings::ObjSnap() << CommonSettings::ClickSelTolerance();
    return section;
}

SettingsSection DisplaySection()
{
    SettingsSection section { tr("Display"), QStringLiteral(":/res/icons/desktop-2-128.png"), {} };
    auto& rows = section.entries;
    rows << CommonSettings::Theme();
    rows << prefSwitch("Antialiasing", &Preferences::Antialiasing, "Enable Antialiasing (Slower, but Pretty)",
        "Smooth the edges of lines and curves in the edit window");
    rows << prefSwitch("ReduceMotion", &Preferences::ReduceMotion, "Reduce Motion (Slower)",
        "<html><head/><body><p>When enabled, try to reduce flickering or other motion effects. This "
        "can potentially impact performance.</p></body></html>");
    rows << prefSwitch("DarkBackground", &Preferences::DarkBackground, "Use Dark Background",
        "Draw the main edit window with a dark gray background");
    rows << prefSwitch("ShowCenterCross", &Preferences::ShowCenterCross, "Show Work Area Center Cross",
        "Enable this to draw lines showing the center of the workspace");
    rows << prefSwitch("ShowFullSpanCursor", &Preferences::ShowFullSpanCursor, "Show Full Screen Line Cursor",
        "Draws a dotted cross-hair across the display to show the cursor position");
    rows << prefSwitch("ShowPaletteLabels", &Preferences::ShowPaletteLabels, "Show Palette Button Labels",
        "Show numbers on the palette colors (helpful if you're color blind)");
    rows << CommonSettings::CurveQuality() << CommonSettings::NodeCursorSize() << CommonSettings::FontSize()
         << CommonSettings::IconSize();
    CommonSettings::AddHighDpiRows(section);
    rows << CommonSettings::DisplaySanityCheck();
    return section;
}

SettingsSection JobAndOutputSection()
{
    SettingsSection section { tr("Job and Output"), QStringLiteral(":/res/icons/play-4-128.png"), {} };
    section.entries << SettingEntry::Bool(QStringLiteral("IgnoreStartIfMonitorOff"))
                           .Label(tr("Ignore 'Start' Button if Monitor is Off / Asleep"))
                           .Description(tr("Do not accept 'Start' button presses if the monitor is off.")
                               + u'\n' + tr("Useful if you press 'Space' to wake your computer."))
                           .Bind(Pref(&Preferences::IgnoreStartIfMonitorOff));
    section.entries << SettingEntry::Double(QStringLiteral("OutputTolerance"), 0.005, 0.5, 0.025, 3)
                           .Label(tr("Curve Tolerance"))
                           .Description(
                               tr("When converting curves to line segments for output, how closely must "
                                  "the lines follow the curve?  0.05mm is suggested."))
                           .Suffix(tr(" mm"))
                           .Bind(Pref(&Preferences::OutputTolerance));
    return section;
}

SettingsSection ImportExportSection()
{
    SettingsSection section { tr("Import and Export"), QStringLiteral(":/res/icons/import-icon.png"), {} };
    auto& rows = section.entries;
    rows << prefSwitch("GroupImportedShapes", &Preferences::GroupImportedShapes, "Group Imported Shapes",
        "Automatically group all shapes in a file when importing");
    rows << prefSwitch("SelectImportedShapes", &Preferences::SelectImportedShapes, "Select Imported Shapes",
        "Automatically select all shapes in a file after importing");
    rows << prefSwitch("CenterImportedShapes", &Preferences::CenterImportedShapes,
        "Center Imported Shapes in Edit Window", "Automatically center file after importing");
    rows << prefSwitch("ImportHiddenAILayers", &Preferences::ImportHiddenAILayers,
        "Import Hidden Layers from AI Files",
        "Enable this to import hidden layers in Adobe Illustrator files");
    rows << CommonSettings::DxfUnits();
    // The row keys and the stored keys of these two differ in case.
    rows << prefSwitch("DxfAutoDetectUnits", &Preferences::DXFAutoDetectUnits,
        "DXF: Auto-Detect Units if Possible", "Use the units stored in the DXF file when present");
    rows << prefDistance("DxfAutoClose", &Preferences::DXFAutoClose, "DXF: Auto-Close Tolerance",
        "Join DXF path ends that are closer than this distance", 0, 2, 0.01, 3);
    rows << prefSwitch("DxfIgnoreText", &Preferences::DxfIgnoreText, "DXF: Ignore Text Objects",
        "Skip TEXT and MTEXT objects when importing");
    rows << CommonSettings::DxfExportArcs() << CommonSettings::Svg96dpi();
    rows << prefSwitch("SvgAutoDpi", &Preferences::SvgAutoDpi, "SVG: Auto-Detect DPI if Possible",
        "If an SVG can be detected as Illustrator or Inkscape, set the DPI accordingly");
    rows << CommonSettings::Hpgl1000();
    return section;
}

SettingsSection ExtensionsSection()
{
    SettingsSection section { tr("Extensions"), QStringLiteral(":/res/icons/link-128.png"), {} };
    section.entries << CommonSettings::RestExtensions(
        tr("Network access and authorizations for the Quenmark REST API"));
    return section;
}

} // namespace SettingsTable
