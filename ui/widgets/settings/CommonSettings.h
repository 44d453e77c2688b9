#pragma once

#include "app/SettingEntry.h"

class QWidget;

// Settings rows that more than one page can show; each factory states its
// row whole (key, kind, texts, bounds, binding, default, preview).
class CommonSettings
{
public:
    // "HighDpiScaling", "HighDpiRounding", "DPIDrawScaleEnabled", kept in the
    // environment file that start-up reads before the application exists.
    static void AddHighDpiRows(SettingsSection& section);

    static SettingEntry AutoSave();
    static SettingEntry ClickSelTolerance();
    static SettingEntry CurveQuality();
    static SettingEntry DesignUnits();
    static SettingEntry DisplaySanityCheck();
    static SettingEntry DxfExportArcs();
    static SettingEntry DxfUnits();
    static SettingEntry FileDialogs();
    static SettingEntry FontSize();
    static SettingEntry GridShade();
    static SettingEntry GridSnap();
    static SettingEntry GridSnapEnabled();
    static SettingEntry GridSpacing();
    static SettingEntry Hpgl1000();
    static SettingEntry IconSize();
    static SettingEntry NodeCursorSize();
    static SettingEntry ObjSnap();
    static SettingEntry ObjSnapEnabled();
    static SettingEntry ShxPath();
    static SettingEntry Svg96dpi();
    static SettingEntry Theme();
    static SettingEntry RestExtensions(const QString& description);
    static SettingEntry ReuseSingleInstance(const QString& title, const QString& description);
    static SettingEntry Telemetry(const QString& description);

private:
    static QWidget* ThemeRow(SettingRow& row);
    static QWidget* RestRow(SettingRow& row);
    static void BrowseShxPath(SettingRow& row);
    static QString ShxPathDescription();
};
