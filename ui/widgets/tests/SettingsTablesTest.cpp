// The settings pages as data: entries and their builders, the preference
// bindings, the comparison of values, the common rows and the seven pages.
#include "app/EnvSettings.h"
#include "app/InstanceOptions.h"
#include "app/SettingsPrefBinding.h"
#include "net/TelemetryStore.h"
#include "ui/widgets/settings/CommonSettings.h"
#include "ui/widgets/settings/SettingsTable.h"

#include "WidgetsTestSupport.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Fixture for the tests that need a live preference record and a settings directory of their own.
// The rows under test reach their data through the global theApp, so the fixture points
// theApp.settingsDir at the sandbox directory. A file a row writes, such as the one with the
// instance options, can then be read back from there. The plain TEST cases below need none of
// this, because they work on entries and values alone.
class SettingsTables : public WidgetsSandbox
{
protected:
    // The base runs first, so the sandbox's dir is used only after its own set-up is done. The
    // previous directory is saved before it is overwritten because theApp outlives the test, and
    // the next test would otherwise inherit this one's path.
    void SetUp() override
    {
        WidgetsSandbox::SetUp();
        savedSettingsDir = theApp.settingsDir;
        theApp.settingsDir = dir.path();
    }
    // Undoes SetUp in reverse order: the global path stops naming the sandbox directory before the
    // base class takes its own things down.
    void TearDown() override
    {
        theApp.settingsDir = savedSettingsDir;
        WidgetsSandbox::TearDown();
    }

    // Linear search over the pages in order; the first row with the key wins. The entry is
    // returned by value, so it can still be used when the list it came from is gone. A key that is
    // not there records a failure without ending the test, and the caller goes on with a
    // default-constructed entry.
    static SettingEntry find(const QList<SettingsSection>& pages, const QString& key)
    {
        for (const SettingsSection& page : pages) {
            for (const SettingEntry& entry : page.entries) {
                if (entry.key == key) return entry;
            }
        }
        ADD_FAILURE() << "no row " << key.toStdString();
        return {};
    }

    QString savedSettingsDir;
};

// Make leaves a row with the range 0 to 100, a step of 1 and two decimals, and the rows that set
// no bounds of their own keep these. An invalid effectiveDefault is how an entry says that it has
// no default, which is different from having a default of 0 or false.
TEST(SettingEntryTest, FactoriesStartFromTheDocumentedDefaults)
{
    const SettingEntry made = SettingEntry::Make(SettingKind::Text, QStringLiteral("K"));
    EXPECT_EQ(made.kind, SettingKind::Text);
    EXPECT_EQ(made.min, 0);
    EXPECT_EQ(made.max, 100.0);
    EXPECT_EQ(made.step, 1.0);
    EXPECT_EQ(made.decimals, 2);
    EXPECT_TRUE(made.enabled);
    EXPECT_FALSE(made.effectiveDefault().isValid());

    // After the key the arguments run minimum, maximum, step, decimals. Each one here differs from
    // the value Make would leave, so two swapped or ignored arguments would show up.
    const SettingEntry distance = SettingEntry::Distance(QStringLiteral("D"), 0.5, 9, 0.25, 3);
    EXPECT_EQ(distance.kind, SettingKind::Distance);
    EXPECT_EQ(distance.min, 0.5);
    EXPECT_EQ(distance.max, 9);
    EXPECT_EQ(distance.step, 0.25);
    EXPECT_EQ(distance.decimals, 3);

    int ran = 0;
    // An action receives the row it belongs to. Only the presence of the callable is checked here;
    // running it needs a row widget, which this test does not build.
    const SettingEntry action
        = SettingEntry::Action(QStringLiteral("A"), QStringLiteral("Go"), [&ran](SettingRow&) { ++ran; });
    EXPECT_EQ(action.kind, SettingKind::Button);
    EXPECT_EQ(action.buttonText, QStringLiteral("Go"));
    EXPECT_TRUE(bool(action.action));
}

// An entry can take its default from the binding or from its own defaultValue. Binding again with
// a bare getter and setter must clear the earlier defaultFn, or the row would offer a default that
// belongs to a different value.
TEST(SettingEntryTest, BindWithTwoCallablesDropsTheBindingsDefault)
{
    SettingBinding binding;
    binding.get = [] { return QVariant(1); };
    binding.set = [](const QVariant&) {};
    binding.defaultFn = [] { return QVariant(5); };

    SettingEntry entry = SettingEntry::Make(SettingKind::Int, QStringLiteral("K"));
    entry.Bind(binding);
    EXPECT_EQ(entry.effectiveDefault(), QVariant(5));
    // The getter now yields 2 and the old default of 5 has to be gone, so effectiveDefault is
    // invalid until defaultValue is set. After that it gives 7, while get still gives 2: reading a
    // value and reading its default stay independent.
    entry.Bind([] { return QVariant(2); }, [](const QVariant&) {});
    EXPECT_FALSE(entry.effectiveDefault().isValid());
    entry.defaultValue = 7;
    EXPECT_EQ(entry.effectiveDefault(), QVariant(7));
    EXPECT_EQ(entry.get(), QVariant(2));
}

// The builders return the entry itself, so calls can be chained. Options stay in the order in
// which they were added, neither sorted by text nor merged by data: "b" and "c" both carry 2 and
// both remain.
TEST(SettingEntryTest, BuildersChainAndKeepOptionOrder)
{
    SettingEntry entry = SettingEntry::Make(SettingKind::Choice, QStringLiteral("K"));
    entry.Label(QStringLiteral("T"))
        .Description(QStringLiteral("D"))
        .Suffix(QStringLiteral(" s"))
        .Option(QStringLiteral("b"), 2)
        .Option(QStringLiteral("a"), 1)
        .Option(QStringLiteral("c"), 2);
    EXPECT_EQ(entry.title, QStringLiteral("T"));
    EXPECT_EQ(entry.description, QStringLiteral("D"));
    EXPECT_EQ(entry.suffix, QStringLiteral(" s"));
    ASSERT_EQ(entry.options.size(), 3);
    EXPECT_EQ(entry.options[0].first, QStringLiteral("b"));
    EXPECT_EQ(entry.options[1].first, QStringLiteral("a"));
    EXPECT_EQ(entry.options[2].first, QStringLiteral("c"));

    // With a key alone, the condition is the truth of the controlling value, so the number 1
    // enables the row just as true does. The second call replaces that condition with its own:
    // true converts to 1, which is not 3, so a value that passed before is refused now.
    entry.EnabledWhen(QStringLiteral("Other"));
    EXPECT_EQ(entry.enabledWhenKey, QStringLiteral("Other"));
    EXPECT_TRUE(entry.enabledWhen(true));
    EXPECT_FALSE(entry.enabledWhen(false));
    EXPECT_TRUE(entry.enabledWhen(1));
    entry.EnabledWhen(QStringLiteral("Other"), [](const QVariant& v) { return v.toInt() == 3; });
    EXPECT_TRUE(entry.enabledWhen(3));
    EXPECT_FALSE(entry.enabledWhen(true));
}

// This comparison decides whether a row counts as changed or as modified, so it has to forgive the
// rounding between a stored float and an editor's double without hiding real differences.
TEST(SettingValuesEqualTest, ComparesNumbersAsSinglePrecision)
{
    struct Case
    {
        QVariant a, b;
        bool equal;
    };
    // An invalid value equals only another invalid one, not 0. 0.1f widened to double is about
    // 0.1000000015, so a comparison as doubles would call it different from 0.1; narrowed to
    // float, the two agree. Bools count as 0 and 1, so true equals 1 but not 2. In the last case
    // neighbouring floats around 2 to the 40th lie 131072 apart, so narrowing would swallow the
    // difference of 1; the expected false shows that a 64-bit integer takes another path. NaN
    // differs even from itself.
    const Case cases[] = {
        { QVariant(), QVariant(), true }, { QVariant(), QVariant(0), false },
        { QVariant(0), QVariant(), false },
        { QVariant(0.1f), QVariant(0.1), true }, // stored float against its editor's double
        { QVariant(0.1f), QVariant(0.100000001), true }, // rounds to the same float
        { QVariant(0.1f), QVariant(0.1001), false }, { QVariant(true), QVariant(1), true },
        { QVariant(false), QVariant(0), true }, { QVariant(true), QVariant(2), false },
        { QVariant(3u), QVariant(3LL), true }, { QVariant(qQNaN()), QVariant(qQNaN()), false },
        { QVariant(QStringLiteral("Arial")), QVariant(QStringLiteral("arial")), false },
        { QVariant(QStringLiteral("Arial")), QVariant(QStringLiteral("Arial")), true },
        { QVariant(quint64(1) << 40), QVariant(double(quint64(1) << 40) + 1.0),
            false }, // not narrowed to float
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SettingValuesEqual(c.a, c.b), c.equal)
            << c.a.toString().toStdString() << " / " << c.b.toString().toStdString();
    }
}

// A binding made from a member pointer reads and writes the live record, while its default comes
// from a separate record that nothing has loaded into. The live values are set first so that the
// two sources can be told apart: AutoSaveSeconds reads 600 but defaults to 120.
TEST_F(SettingsTables, PrefBindsMembersWithDefaultsFromAFreshRecord)
{
    prefs.Antialiasing = false;
    prefs.AutoSaveSeconds = 600;
    prefs.OutputTolerance = 0.2f;
    prefs.DefaultFontName = QStringLiteral("Courier");

    const SettingBinding boolBinding = SettingsTable::Pref(&Preferences::Antialiasing);
    EXPECT_EQ(boolBinding.get(), QVariant(false));
    EXPECT_EQ(boolBinding.defaultFn(), QVariant(Preferences().Antialiasing));
    // The setter converts what it is given to the member's type: the integer 1 becomes true here,
    // and the text "30" becomes 30 further down. An editor may therefore hand over its own value
    // type.
    boolBinding.set(1);
    EXPECT_TRUE(prefs.Antialiasing);

    const SettingBinding intBinding = SettingsTable::Pref(&Preferences::AutoSaveSeconds);
    EXPECT_EQ(intBinding.get(), QVariant(600));
    EXPECT_EQ(intBinding.defaultFn(), QVariant(120));
    intBinding.set(QStringLiteral("30"));
    EXPECT_EQ(prefs.AutoSaveSeconds, 30);

    const SettingBinding stringBinding = SettingsTable::Pref(&Preferences::DefaultFontName);
    EXPECT_EQ(stringBinding.get(), QVariant(QStringLiteral("Courier")));
    EXPECT_EQ(stringBinding.defaultFn(), QVariant(Preferences().DefaultFontName));

    const SettingBinding floatBinding = SettingsTable::Pref(&Preferences::OutputTolerance);
    // The variant keeps the member's type, float and not double. The stored side of a later
    // comparison therefore carries exactly the precision of the record.
    EXPECT_EQ(floatBinding.get().metaType().id(), QMetaType::Float);
    EXPECT_EQ(floatBinding.defaultFn(), QVariant(0.05f));
    // The defaults record is not the live one and does not follow it.
    EXPECT_NE(&SettingsTable::DefaultPrefs(), theApp.preferences);
    // Two calls give the same address, so there is one defaults record shared by the bindings.
    // Writing to it would change the defaults of the rows built on it.
    EXPECT_EQ(&SettingsTable::DefaultPrefs(), &SettingsTable::DefaultPrefs());
}

// The typed number has more digits than a float can hold, so storing it rounds it to about
// 0.12345679. The getter returns that rounded value, and the comparison narrows the typed double
// in the same way. Without this, a row would look edited as soon as its own value had been stored.
TEST_F(SettingsTables, FloatRowsKeepSinglePrecision)
{
    const SettingBinding binding = SettingsTable::Pref(&Preferences::OutputTolerance);
    const double typed = 0.123456789012345;
    binding.set(typed);
    EXPECT_EQ(prefs.OutputTolerance, float(typed));
    EXPECT_EQ(binding.get().toFloat(), float(typed));
    // So the row of that value does not count as changed against its editor.
    EXPECT_TRUE(SettingValuesEqual(binding.get(), typed));
}

// The second form of Pref takes a getter and a setter instead of a member. It is meant for values
// that do not sit in the record itself: the setter here ends up in the Settings of the current
// device.
TEST_F(SettingsTables, AccessorBindingsFollowTheCurrentDevice)
{
    const SettingBinding binding = SettingsTable::Pref(&Preferences::GetGridSnap, &Preferences::SetGridSnap);
    // A pair of accessors gives no member to read from the defaults record, so the binding carries
    // no defaultFn. A row built on it has to bring its own defaultValue if it is to offer a reset.
    EXPECT_FALSE(bool(binding.defaultFn));
    binding.set(2.5);
    EXPECT_FLOAT_EQ(prefs.GetGridSnap(), 2.5f);
    // The value is looked for under its key in the device's own map. This shows that the setter
    // reached the device, which reading it back through the getter alone would not prove.
    EXPECT_DOUBLE_EQ(device->Settings.value(QStringLiteral("GridSnap")).toDouble(), 2.5);
    EXPECT_EQ(binding.get().metaType().id(), QMetaType::Float);

    const SettingBinding flag
        = SettingsTable::Pref(&Preferences::GetObjSnapEnabled, &Preferences::SetObjSnapEnabled);
    flag.set(false);
    EXPECT_FALSE(prefs.GetObjSnapEnabled());
    EXPECT_EQ(flag.get(), QVariant(false));
}

// The bindings look up theApp.preferences on each call instead of keeping a pointer from when they
// were made. With no record, get answers with an invalid value and set does nothing. The default
// still works, since it comes from the defaults record and not from the live one.
TEST_F(SettingsTables, BindingsWithoutPreferencesReadNothingAndStoreNothing)
{
    theApp.preferences = nullptr;
    const SettingBinding binding = SettingsTable::Pref(&Preferences::Antialiasing);
    EXPECT_FALSE(binding.get().isValid());
    binding.set(false); // no record: nothing to write, no crash
    EXPECT_TRUE(binding.defaultFn().toBool());
}

// The seven pages, their rows in order, with kinds and titles.
struct ExpectedRow
{
    // The row's own key, which can differ from the key under which its value is stored: the row
    // "DxfAutoClose" is stored as "DXFAutoClose".
    const char* key;
    SettingKind kind;
    const char* title;
};

// One expected page, with its rows in display order. The texts are raw table texts, so the key
// placeholders are still in them.
struct PageSpec
{
    const char* title;
    const char* icon;
    QList<ExpectedRow> rows;
};

// The list is written out by hand and not derived from the table, so that a row that is moved,
// renamed, dropped or given another editor kind makes a test fail. A deliberate change to the
// table has to be repeated here.
QList<PageSpec> expectedPages()
{
    using K = SettingKind;
    // {ctrl} and {shift} stand in the titles as they are, because the table keeps the
    // placeholders; they are replaced with key names only when a row is shown.
    return {
        { "General", ":/res/icons/settings-5-256.png",
            { { "AutoCheckForUpdates", K::Bool, "Automatically check for updates" },
                { "SimpleMode", K::Bool, "Beginner Mode (Simpler Interface)" },
                { "AutoSave", K::Int, "Auto-Save Interval" },
                { "UseSystemClipboard", K::Bool, "Use System Clipboard" },
                { "FileDialogs", K::Choice, "Load / Save Dialogs" },
                { "ReuseSingleInstance", K::Bool, "Auto-Launch Files in Running Copy of Quenmark" },
                { "SaveJobLog", K::Bool, "Save Job Log" },
                { "Telemetry", K::Bool, "Send Anonymous Usage Data" },
                { "AskToSendCrashReports", K::Bool, "Ask to Report Crashes" } } },
        { "Editor", ":/res/icons/edit-2-128.png",
            { { "InvertMouseZoom", K::Bool, "Invert Mouse Wheel Zoom Direction" },
                { "RevertToSelectModeAfterShape", K::Bool, "Switch to Select mode after drawing a shape" },
                { "ShowPageTabs", K::Bool, "Show page selection tabs" },
                { "SaveDragHandleStates", K::Bool, "Save State of Move / Rotate / Scale Switches" },
                { "DiscardOutOfBoundsShapes", K::Bool, "Ignore Out-of-Bounds Shapes if Possible" },
                { "AlwaysTextDlg", K::Bool, "Selection Double-Click Shows Text Edit Dialog" },
                { "EnableRTL", K::Bool, "Enable Right-To-Left Text Support" },
                { "DefaultFontName", K::Font, "Default Font" },
                { "DefaultFontHeight", K::Length, "Default Height" },
                { "SHXPath", K::Button, "SHX Font Path" },
                { "NormalMoveIncrement", K::Distance, "Arrow Key Move Distance" },
                { "ControlMoveIncrement", K::Distance, "{ctrl} + Arrow Move Distance" },
                { "ShiftMoveIncrement", K::Distance, "{shift} + Arrow Move Distance" } } },
        { "Units and Grid", ":/res/icons/grid-three-up-128.png",
            { { "DesignUnits", K::Choice, "Design Units" }, { "GridShade", K::Choice, "Grid Contrast" },
                { "GridSpacing", K::Distance, "Visual Grid Spacing" },
                { "GridSnapEnabled", K::Bool, "Snap to Grid" },
                { "GridSnap", K::Distance, "Grid Snap Distance" },
                { "ObjSnapEnabled", K::Bool, "Snap to Objects" },
                { "ObjSnap", K::Double, "Object Snap Distance" },
                { "ClickSelTolerance", K::Double, "Click-Selection Tolerance" } } },
        { "Display", ":/res/icons/desktop-2-128.png",
            { { "Theme", K::Custom, "Application Theme" },
                { "Antialiasing", K::Bool, "Enable Antialiasing (Slower, but Pretty)" },
                { "ReduceMotion", K::Bool, "Reduce Motion (Slower)" },
                { "DarkBackground", K::Bool, "Use Dark Background" },
                { "ShowCenterCross", K::Bool, "Show Work Area Center Cross" },
                { "ShowFullSpanCursor", K::Bool, "Show Full Screen Line Cursor" },
                { "ShowPaletteLabels", K::Bool, "Show Palette Button Labels" },
                { "CurveQuality", K::Slider, "Curve Quality" },
                { "NodeCursorSize", K::Slider, "Cursors / Nodes" }, { "FontSize", K::Slider, "Font Size" },
                { "IconSize", K::Slider, "Toolbar Icon Size" },
                { "HighDpiScaling", K::Bool, "Enable High DPI Scaling (Requires Restart)" },
                { "HighDpiRounding", K::Bool,
                    "Round High DPI Scaling to Nearest Integer (Requires Restart)" },
                { "DPIDrawScaleEnabled", K::Bool, "Workspace High DPI Drawing (slower, finer detail)" },
                { "DisplaySanityCheck", K::Bool, "Perform Startup Display Size Checks" } } },
        { "Job and Output", ":/res/icons/play-4-128.png",
            { { "IgnoreStartIfMonitorOff", K::Bool, "Ignore 'Start' Button if Monitor is Off / Asleep" },
                { "OutputTolerance", K::Double, "Curve Tolerance" } } },
        { "Import and Export", ":/res/icons/import-icon.png",
            { { "GroupImportedShapes", K::Bool, "Group Imported Shapes" },
                { "SelectImportedShapes", K::Bool, "Select Imported Shapes" },
                { "CenterImportedShapes", K::Bool, "Center Imported Shapes in Edit Window" },
                { "ImportHiddenAILayers", K::Bool, "Import Hidden Layers from AI Files" },
                { "DxfUnits", K::Choice, "DXF Import Units" },
                { "DxfAutoDetectUnits", K::Bool, "DXF: Auto-Detect Units if Possible" },
                { "DxfAutoClose", K::Distance, "DXF: Auto-Close Tolerance" },
                { "DxfIgnoreText", K::Bool, "DXF: Ignore Text Objects" },
                { "DxfExportArcs", K::Choice, "DXF Export" }, { "Svg96dpi", K::Choice, "SVG Import DPI" },
                { "SvgAutoDpi", K::Bool, "SVG: Auto-Detect DPI if Possible" },
                { "Hpgl1000", K::Choice, "HPGL / PLT Import Precision" } } },
        { "Extensions", ":/res/icons/link-128.png", { { "RestExtensions", K::Custom, "REST API" } } },
    };
}

// Compares the table with the written list, page by page and row by row. The position matters as
// much as the content, since both lists are walked with the same index.
TEST_F(SettingsTables, SevenPagesListTheirRowsInOrder)
{
    const QList<SettingsSection> pages = SettingsTable::AllSections();
    const QList<PageSpec> expected = expectedPages();
    // The size checks must stop the test and not merely record a failure: the loops index the
    // expected list with positions taken from the real one and would run past its end. The inner
    // list is guarded in the same way.
    ASSERT_EQ(pages.size(), expected.size());
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(expected[p].title);
        EXPECT_EQ(pages[p].title, QString::fromLatin1(expected[p].title));
        EXPECT_EQ(pages[p].icon, QString::fromLatin1(expected[p].icon));
        ASSERT_EQ(pages[p].entries.size(), expected[p].rows.size());
        for (int r = 0; r < pages[p].entries.size(); ++r) {
            const SettingEntry& entry = pages[p].entries[r];
            const ExpectedRow& want = expected[p].rows[r];
            EXPECT_EQ(entry.key, QString::fromLatin1(want.key));
            EXPECT_EQ(entry.kind, want.kind) << want.key;
            EXPECT_EQ(entry.title, QString::fromUtf8(want.title)) << want.key;
            EXPECT_FALSE(entry.description.isEmpty()) << want.key;
            // Every row with a value can read it; Custom rows apply themselves.
            if (entry.kind != SettingKind::Button && entry.kind != SettingKind::Custom) {
                EXPECT_TRUE(bool(entry.get)) << want.key;
                EXPECT_TRUE(bool(entry.set)) << want.key;
            }
        }
    }
    // The main window's name for the same list.
    EXPECT_EQ(SettingsPages().size(), 7);
}

// Spot checks of the numbers and texts that the list of pages does not cover. The rows are looked
// up by key, so this test does not depend on their order.
TEST_F(SettingsTables, RowsCarryTheirDescriptionsAndBounds)
{
    struct Bounds
    {
        const char* key;
        double min, max, step;
        int decimals;
        const char* suffix;
        const char* description;
    };
    // Rows without a numeric editor, such as EnableRTL and RestExtensions, are expected to keep
    // the untouched 0, 100, 1 and 2 from Make. AutoSave counts in minutes although its preference
    // is in seconds. An empty suffix on a distance row is right too, since the table adds no unit
    // there and the editor shows the current one.
    const Bounds cases[] = {
        { "AutoSave", 0, 20, 1, 2, " min", "Auto-save interval, in minutes (0 to disable auto-save)" },
        { "NormalMoveIncrement", 0, 100, 1.0, 2, "", "Move increment when Arrow pressed" },
        { "ControlMoveIncrement", 0, 100, 1.0, 2, "", "Small move increment when {ctrl} + Arrow pressed" },
        { "ShiftMoveIncrement", 0, 100, 1.0, 2, "", "Large move increment when {shift} + Arrow pressed" },
        { "GridSnap", 0, 100, 1, 2, "", "Spacing of the invisible snap grid" },
        { "GridSpacing", 0, 100, 1, 2, "", "Distance between the grid lines drawn in the edit window" },
        { "ObjSnap", 1, 100, 1, 1, " px",
            "How close the cursor has to be to snap to an object, in screen pixels" },
        { "ClickSelTolerance", 0.5, 20, 0.5, 1, " px",
            "How close a click has to be to a shape to select it, in screen pixels" },
        { "OutputTolerance", 0.005, 0.5, 0.025, 3, " mm",
            "When converting curves to line segments for output, how closely must the lines follow the "
            "curve?  0.05mm is suggested." },
        { "DxfAutoClose", 0, 2, 0.01, 3, "", "Join DXF path ends that are closer than this distance" },
        { "CurveQuality", 0, 3, 1, 2, "",
            "How smoothly curves are drawn in the edit window. Higher settings are slower on complex "
            "files." },
        { "NodeCursorSize", 0, 3, 1, 2, "",
            "Adjust the size of cursors and nodes for higher resolution displays" },
        { "FontSize", 7, 24, 1, 2, "", "Size of the text used throughout the application" },
        { "IconSize", 0, 6, 1, 2, "", "Size of the buttons on the main window toolbars" },
        { "IgnoreStartIfMonitorOff", 0, 100, 1, 2, "",
            "Do not accept 'Start' button presses if the monitor is off.\nUseful if you press 'Space' to "
            "wake your computer." },
        { "EnableRTL", 0, 100, 1, 2, "",
            "Enable the \"Right-to-Left\" checkbox in font settings. For use with text such as Hebrew and "
            "Arabic" },
        { "RestExtensions", 0, 100, 1, 2, "", "Network access and authorizations for the Quenmark REST API" },
    };
    const QList<SettingsSection> pages = SettingsTable::AllSections();
    for (const Bounds& c : cases) {
        SCOPED_TRACE(c.key);
        const SettingEntry entry = find(pages, QString::fromLatin1(c.key));
        EXPECT_DOUBLE_EQ(entry.min, c.min);
        EXPECT_DOUBLE_EQ(entry.max, c.max);
        EXPECT_DOUBLE_EQ(entry.step, c.step);
        EXPECT_EQ(entry.decimals, c.decimals);
        EXPECT_EQ(entry.suffix, QString::fromLatin1(c.suffix));
        EXPECT_EQ(entry.description, QString::fromLatin1(c.description));
    }
    EXPECT_TRUE(find(pages, QStringLiteral("RestExtensions")).stacked);
    // The data of each option is its position in this list, so "Inches" carries 4. Adding a unit
    // anywhere but at the end would give the numbers after it a new meaning, which is why both the
    // order and the data are pinned.
    const QStringList units { "Millimeters", "Centimeters", "Meters", "Microns", "Inches", "Feet",
        "Kilometers" };
    const SettingEntry dxfUnits = find(pages, QStringLiteral("DxfUnits"));
    ASSERT_EQ(dxfUnits.options.size(), units.size());
    for (int i = 0; i < units.size(); ++i) {
        EXPECT_EQ(dxfUnits.options[i].first, units[i]);
        EXPECT_EQ(dxfUnits.options[i].second, QVariant(i));
    }
}

// Guards against a reset that only brings back what was in the file. The live record is filled
// from a file whose values differ from the program's, and the defaults of the rows must still
// match a freshly constructed record.
TEST_F(SettingsTables, RowDefaultsComeFromAFreshRecordNotTheFile)
{
    // The loaded record differs from the program's defaults everywhere.
    const QString path = file(QStringLiteral("prefs.ini"));
    // Booleans are inverted instead of being set to a fixed value, so the record differs from the
    // defaults whatever those are.
    Preferences changed;
    changed.Antialiasing = !changed.Antialiasing;
    changed.OutputTolerance = 0.3f;
    changed.DefaultFontHeight = 40.0f;
    changed.DXFAutoClose = 1.5f;
    changed.DefaultFontName = QStringLiteral("Courier");
    changed.DXFExportArcs = false;
    // The values go through a real save and load, so they reach the live record in the same way as
    // a user's file does.
    ASSERT_TRUE(changed.Save(path));
    ASSERT_EQ(prefs.Load(path), int(Preferences::Loaded));
    // The file's empty device list replaced the sandbox's device.
    theApp.currentDevice = nullptr;
    // The fixture's own pointer is cleared along with the global one, because both referred to the
    // device that loading has replaced.
    device = nullptr;
    // Proves that the load took effect. Had the live record kept its defaults, the comparisons
    // below would pass without testing anything.
    ASSERT_FLOAT_EQ(prefs.OutputTolerance, 0.3f);

    const Preferences fresh;
    const QList<SettingsSection> pages = SettingsTable::AllSections();
    struct Default
    {
        const char* key;
        QVariant value;
    };
    // The first six defaults are read from the fresh record, so they follow a change made there.
    // The others are written as numbers and have to be changed together with the rows.
    const Default cases[] = {
        { "Antialiasing", fresh.Antialiasing },
        { "OutputTolerance", fresh.OutputTolerance },
        { "DefaultFontHeight", fresh.DefaultFontHeight },
        { "DxfAutoClose", fresh.DXFAutoClose },
        { "DefaultFontName", fresh.DefaultFontName },
        { "DxfExportArcs", fresh.DXFExportArcs },
        { "GridShade", 224 },
        { "GridSnap", 1.0 },
        { "GridSpacing", 10.0 },
        { "ObjSnap", 10.0 },
        { "ClickSelTolerance", 3.0 },
        { "DesignUnits", 0 },
        { "HighDpiScaling", false },
        { "DPIDrawScaleEnabled", true },
    };
    for (const Default& c : cases) {
        const SettingEntry entry = find(pages, QString::fromLatin1(c.key));
        // Uses the tolerant comparison because the two sides can differ in type, such as a float
        // member against a double. A row that has lost its default still fails, since an invalid
        // value equals none of those listed.
        EXPECT_TRUE(SettingValuesEqual(entry.effectiveDefault(), c.value)) << c.key;
    }
    // Rows without a default.
    for (const char* key : { "AutoSave", "CurveQuality", "FileDialogs", "DxfUnits", "FontSize", "IconSize",
             "DisplaySanityCheck" })
        EXPECT_FALSE(find(pages, QString::fromLatin1(key)).effectiveDefault().isValid()) << key;
}

// Writes through the row and then looks into the saved form. The stored spelling has to be present
// and the row's own spelling absent; otherwise existing files would no longer be read back into
// these settings.
TEST_F(SettingsTables, RowKeysThatDifferFromTheirStoredKeysWriteTheStoredOnes)
{
    const QList<SettingsSection> pages = SettingsTable::AllSections();
    find(pages, QStringLiteral("DxfAutoDetectUnits")).set(false);
    find(pages, QStringLiteral("DxfAutoClose")).set(0.25);
    const QJsonObject json = prefs.ToJson();
    EXPECT_EQ(json.value(QStringLiteral("DXFAutoDetectUnits")), QJsonValue(false));
    EXPECT_NEAR(json.value(QStringLiteral("DXFAutoClose")).toDouble(), 0.25, 1e-6);
    EXPECT_FALSE(json.contains(QStringLiteral("DxfAutoDetectUnits")));
}

// These rows show something other than what is stored, so each is tested in both directions.
// Several of the translations lose information, so reading a value and writing it back is not
// neutral.
TEST_F(SettingsTables, CommonRowsTranslateTheirStoredValues)
{
    prefs.AutoSaveSeconds = 90;
    // The seconds are cut down to whole minutes: 90 reads as 1, and writing 1 stores 60. Storing
    // an untouched row would thus lose half a minute, so it matters that the settings window
    // stores only the rows that have changed.
    const SettingEntry autoSave = CommonSettings::AutoSave();
    EXPECT_EQ(autoSave.get(), QVariant(1));
    autoSave.set(1);
    EXPECT_EQ(prefs.AutoSaveSeconds, 60);

    struct Curve
    {
        float tolerance;
        int position;
    };
    // The positions fit (2 - tolerance) / 0.5, rounded to the nearest with halves going up and
    // held between 0 and 3. A tolerance of 1.75 gives 0.5 and shows as 1, while 0.1 gives 3.8 and
    // shows as 3. Writing is limited as well: 9 counts as position 3 and stores 0.5, and -1 counts
    // as 0 and stores 2.0.
    const SettingEntry curve = CommonSettings::CurveQuality();
    for (const Curve c :
        { Curve { 2.0f, 0 }, Curve { 1.75f, 1 }, Curve { 1.25f, 2 }, Curve { 1.0f, 2 }, Curve { 0.1f, 3 } }) {
        prefs.DisplayTolerance = c.tolerance;
        EXPECT_EQ(curve.get(), QVariant(c.position)) << c.tolerance;
    }
    curve.set(9);
    EXPECT_FLOAT_EQ(prefs.DisplayTolerance, 0.5f);
    curve.set(-1);
    EXPECT_FLOAT_EQ(prefs.DisplayTolerance, 2.0f);

    // Six unit types are folded into two choices: 0 and 1 read as the first, 2 to 5 as the second.
    // Writing knows only one type for each choice, so a stored 5 reads as 1 and becomes 3 if that
    // 1 is written.
    const SettingEntry units = CommonSettings::DesignUnits();
    for (int type = 0; type <= 5; ++type) {
        prefs.SetUnits(type);
        EXPECT_EQ(units.get(), QVariant(type > 1 ? 1 : 0)) << type;
    }
    units.set(1);
    EXPECT_EQ(prefs.GetUnits(), 3);
    units.set(0);
    EXPECT_EQ(prefs.GetUnits(), 1);

    // Two flags stand behind one choice. With both set, the bypass flag wins and the row reads 2.
    // Writing sets one flag and clears the other, so the ambiguous pair does not survive a choice
    // of 1 or 2.
    prefs.BypassSystemDialogs = true;
    prefs.UseExternalFileDialog = true;
    const SettingEntry dialogs = CommonSettings::FileDialogs();
    EXPECT_EQ(dialogs.get(), QVariant(2));
    dialogs.set(2);
    EXPECT_TRUE(prefs.BypassSystemDialogs);
    EXPECT_FALSE(prefs.UseExternalFileDialog);
    dialogs.set(1);
    EXPECT_FALSE(prefs.BypassSystemDialogs);
    EXPECT_TRUE(prefs.UseExternalFileDialog);

    // The row asks whether to perform the checks while the preference says to ignore them, so the
    // value is inverted on the way in and on the way out.
    prefs.WindowScaleIgnoreChecks = true;
    const SettingEntry sanity = CommonSettings::DisplaySanityCheck();
    EXPECT_EQ(sanity.get(), QVariant(false));
    sanity.set(true);
    EXPECT_FALSE(prefs.WindowScaleIgnoreChecks);
}

// The same two rows edit different preferences depending on the high-DPI mode: an absolute size
// without it, a signed offset with it. Range, labels and target all have to switch together.
TEST_F(SettingsTables, FontAndIconRowsFollowTheHighDpiModeOfThisRun)
{
    prefs.envHighDpiScaling = false;
    // The slider has whole positions, so 9.7 is cut to 9 and not rounded to 10.
    prefs.DisplayFontHeight = 9.7f;
    SettingEntry font = CommonSettings::FontSize();
    EXPECT_EQ(font.min, 7);
    EXPECT_EQ(font.max, 24);
    EXPECT_EQ(font.valueLabels, QStringList { QStringLiteral("Default") });
    EXPECT_TRUE(font.liveOnRelease);
    EXPECT_EQ(font.get(), QVariant(9));
    font.set(12);
    EXPECT_FLOAT_EQ(prefs.DisplayFontHeight, 12.0f);
    EXPECT_EQ(CommonSettings::IconSize().valueLabels.size(), 7);

    // The mode is changed first and the entries are built again afterwards, because range and
    // labels are fixed when an entry is made. The offsets run from -4 to 4 for the font and from
    // -5 to 5 for the icons, and negative values must pass through unchanged.
    prefs.envHighDpiScaling = true;
    prefs.ToolButtonSizeHDPI = -2;
    font = CommonSettings::FontSize();
    EXPECT_EQ(font.min, -4);
    EXPECT_EQ(font.max, 4);
    EXPECT_TRUE(font.valueLabels.isEmpty());
    font.set(3);
    EXPECT_FLOAT_EQ(prefs.DisplayFontOffsetHDPI, 3.0f);
    const SettingEntry icons = CommonSettings::IconSize();
    EXPECT_EQ(icons.min, -5);
    EXPECT_EQ(icons.max, 5);
    EXPECT_EQ(icons.get(), QVariant(-2));
}

// Two of these rows keep their value in an environment file instead of the preferences, and the
// third is a preference that depends on the first. The test therefore reloads the file to see what
// was stored.
TEST_F(SettingsTables, HighDpiRowsReadAndWriteTheEnvironmentFile)
{
    // Starts without a file, so that scaling is known to be off whatever an earlier test left
    // there.
    QFile::remove(EnvSettings::FilePath());
    SettingsSection section;
    CommonSettings::AddHighDpiRows(section);
    ASSERT_EQ(section.entries.size(), 3);
    // References into the section's own list; they hold because nothing is added to this section
    // from here on. The later rows go into a second section.
    const SettingEntry& scaling = section.entries[0];
    const SettingEntry& rounding = section.entries[1];
    EXPECT_TRUE(scaling.requiresRestart);
    EXPECT_TRUE(rounding.requiresRestart);
    EXPECT_FALSE(section.entries[2].requiresRestart);
    EXPECT_EQ(section.entries[2].enabledWhenKey, QStringLiteral("HighDpiScaling"));
    // The scaling it follows is the desktop's, whichever system runs it.
    EXPECT_TRUE(scaling.description.contains(QStringLiteral("desktop's display scaling")));
    EXPECT_FALSE(scaling.description.contains(QStringLiteral("Windows")));

    // The preference is on, yet the third row below reads false: its value is the preference
    // combined with the scaling switch. Setting it to true here rules out that the false comes
    // from the preference.
    prefs.DPIDrawScaleEnabled = true;
    EXPECT_EQ(scaling.get(), QVariant(false));
    EXPECT_EQ(section.entries[2].get(), QVariant(false)); // scaling is off in the file
    scaling.set(true);
    rounding.set(true);
    // Both switches are found in a single load, so the second write kept what the first had
    // stored. QT_FONT_DPI moves along with the scaling switch, "0" when it is on and "96" when it
    // is off.
    EnvSettings env = EnvSettings::Load();
    EXPECT_TRUE(env.HighDpiScalingEnabled());
    EXPECT_TRUE(env.HasScaleRoundingPolicy());
    EXPECT_EQ(env.current.value(QStringLiteral("QT_FONT_DPI")), QStringLiteral("0"));
    scaling.set(false);
    EXPECT_EQ(EnvSettings::Load().current.value(QStringLiteral("QT_FONT_DPI")), QStringLiteral("96"));

    // The file is switched on behind the rows' back and a new set of rows is built from it. The
    // drawing row now reads true with no write to its preference, which shows that the stored
    // choice was only masked while scaling was off.
    EnvSettings on = EnvSettings::Load();
    on.SetHighDpiScaling(true);
    on.Save();
    SettingsSection again;
    CommonSettings::AddHighDpiRows(again);
    EXPECT_EQ(again.entries[2].get(), QVariant(true));
}

// Whether usage data can be refused depends on the build, so the test asks and then checks the
// matching half. A given build runs only one of the two branches.
TEST_F(SettingsTables, TelemetryRowFollowsTheBuild)
{
    // Off in the record, so a row that reads true in the mandatory case cannot have taken it from
    // there. In that case the setter must also leave the record alone, and the description passed
    // in is replaced by another.
    prefs.TelemetryEnabled = false;
    const SettingEntry entry = CommonSettings::Telemetry(QStringLiteral("About usage data"));
    if (IsTelemetryMandatory()) {
        EXPECT_FALSE(entry.enabled);
        EXPECT_EQ(entry.get(), QVariant(true));
        EXPECT_NE(entry.description, QStringLiteral("About usage data"));
        entry.set(false);
        EXPECT_FALSE(prefs.TelemetryEnabled);
    } else {
        EXPECT_TRUE(entry.enabled);
        EXPECT_EQ(entry.get(), QVariant(false));
        EXPECT_EQ(entry.description, QStringLiteral("About usage data"));
        entry.set(true);
        EXPECT_TRUE(prefs.TelemetryEnabled);
    }
}

// This option lives in a file of its own in the settings directory and not in the preference
// record. With no file the row reads true. Setting it writes the file at once, and the test loads
// that file separately to confirm it.
TEST_F(SettingsTables, SingleInstanceRowKeepsItsOptionBesideThePreferences)
{
    const SettingEntry entry = CommonSettings::ReuseSingleInstance(QStringLiteral("T"), QStringLiteral("D"));
    EXPECT_EQ(entry.title, QStringLiteral("T"));
    EXPECT_EQ(entry.get(), QVariant(true)); // no file yet
    entry.set(false);
    InstanceOptions options;
    ASSERT_TRUE(options.Load(file(QString::fromLatin1(InstanceOptions::FileName))));
    EXPECT_FALSE(options.ReuseSingleInstance);
    EXPECT_EQ(entry.get(), QVariant(false));
}

} // namespace
