// The first show's placement, the display scaling checks and the restart,
// over a plain window and a fake of the rest of the main window.

#include "mainwindow/window/DisplayChecks.h"

#include "app/EnvSettings.h"
#include "app/Preferences.h"
#include "app/PreferencesStorage.h"
#include "app/ProcessStart.h"
#include "app/SettingsPaths.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "mainwindow/ScreenHash.h"
#include "mainwindow/tests/UserFolderSandbox.h"
#include "testsupport/ScriptedMessageBoxResponders.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QMessageBox>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

using ScriptedAnswers = IndexScriptResponder;

// The screen sits at the origin with 40 rows less usable height than full height, so 1366 by 768
// leaves 728 usable rows. The serial number comes from the name, so two screens with different
// names get different serials unless a test sets the field itself.
ScreenDescription Screen(const QString& name, int width, int height, double ratio = 1.0)
{
    ScreenDescription s;
    s.name = name;
    s.serialNumber = QStringLiteral("SN-") + name;
    s.geometry = QRect(0, 0, width, height);
    s.availableGeometry = QRect(0, 0, width, height - 40);
    s.devicePixelRatio = ratio;
    return s;
}

// The rest of the main window: its font and button sizes, panels, timers,
// project and exit.
class FakeDisplayHost final : public DisplayChecksHost
{
public:
    void ApplyFontScale(float fontSize) override { fontScales << fontSize; }
    void ApplyToolButtonSize(int step, bool) override { buttonSizes << step; }
    float BaseFontPixelSize() const override { return 12.0f; }
    void RestorePanelVisibility() override { ++panelRestores; }
    // The task is stored and not run, so delayed work cannot change the window or the preferences
    // in the middle of a test.
    void ScheduleTask(int delayMs, std::function<void()> task) override
    {
        tasks.push_back({ delayMs, task });
    }
    // Counting the call apart from its answer lets a test tell a project that was kept from one
    // that was never asked about.
    bool CloseProject() override
    {
        ++closeQuestions;
        return projectCloses;
    }
    // Unlike a real exit this returns, so whatever the caller does after it still runs, and the
    // test can look at the state left behind.
    void ExitProgram(int code) override { exitCodes << code; }
    bool ShiftHeld() const override { return shift; }

    QList<float> fontScales;
    QList<int> buttonSizes;
    int panelRestores = 0;
    std::vector<std::pair<int, std::function<void()>>> tasks;
    int closeQuestions = 0;
    bool projectCloses = true;
    QList<int> exitCodes;
    bool shift = false;
};

// Runs DisplayChecks against values a test can change at any moment. The screens, the frame and
// the pixel ratio are read through lambdas at call time, so assigning to screens, screenIndex or
// titleBar takes effect at the next call. Settings files go to a temporary folder, message boxes
// are answered from a script, and process starts and exits are recorded.
class DisplayChecksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The sandbox has to stand before anything reads or writes settings, so that the files
        // land under dir, where settings() looks for them.
        sandbox.emplace(QDir(dir.path()));
        // The global pointer and the checks must share one Preferences object. SavePreferences()
        // is passed none, and the tests compare what the checks wrote through their own reference.
        previousPreferences = theApp.preferences;
        theApp.preferences = &preferences;
        SetMessageBoxResponder(&answers);
        // No process is launched. Each start becomes one list with the program first and its
        // arguments after it, which is why the tests read the path from started.first().first().
        SetProcessStarter([this](const QString& program, const QStringList& arguments) {
            started << (QStringList { program } + arguments);
            return startWorks;
        });
        window.resize(1200, 800);
        checks.screenList = [this] { return screens; };
        checks.windowScreenIndex = [this] { return screenIndex; };
        // The frame is titleBar + 2 rows taller than the window and 4 columns wider. With titleBar
        // at 29 that makes 31 rows; at -2 top and bottom move down together and the frame adds no
        // height.
        checks.windowFrameGeometry = [this] { return window.geometry().adjusted(-2, -titleBar, 2, 2); };
        // value() gives a default ScreenDescription for an index outside the list, where
        // operator[] would not be allowed.
        checks.windowPixelRatio = [this] { return screens.value(screenIndex).devicePixelRatio; };
        // Preferences of an older version, high-DPI scaling off.
        prefs().envHighDpiScaling = false;
        prefs().VersionInfo = QJsonObject { { "AppVersion", "0.9.00" } };
    }
    void TearDown() override
    {
        // The hooks go before the fixture's members do: the starter captures this, and the
        // responder is a member. The sandbox is released here while the temporary folder still
        // exists.
        SetProcessStarter({});
        SetMessageBoxResponder(nullptr);
        theApp.preferences = previousPreferences;
        sandbox.reset();
    }

    Preferences& prefs() { return preferences; }
    QString settings(const QString& name) const { return dir.filePath(QStringLiteral("settings/") + name); }
    // A missing or unreadable file gives an empty object, so isEmpty() also covers the case that
    // no history was ever written.
    QJsonObject History() const
    {
        QFile f(settings(QStringLiteral("pref_history.json")));
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }
    // A failed ASSERT leaves this helper but not the test that called it. QFile creates no
    // folders, so the settings folder must already exist.
    void WriteHistory(const QJsonObject& history) const
    {
        QFile f(settings(QStringLiteral("pref_history.json")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(history).toJson());
    }
    // Preferences of an earlier run, with a stored layout.
    void EarlierRun()
    {
        // A stored layout is what sets an earlier run apart from a first one: saveState() returns
        // bytes even for a window without panels, while a fresh Preferences has an empty
        // WindowState.
        prefs().WindowState = window.saveState();
        prefs().VersionInfo = QJsonObject { { "AppVersion", "0.9.00" } };
    }
    QList<int> delays() const
    {
        QList<int> list;
        for (const auto& task : host.tasks)
            list << task.first;
        return list;
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlives everything
    // that may still refer to files in it.
    QTemporaryDir dir;
    std::optional<UserFolderSandbox> sandbox;
    Preferences preferences;
    Preferences* previousPreferences = nullptr;
    ScriptedAnswers answers;
    QMainWindow window;
    FakeDisplayHost host;
    // Built from references to window, preferences and host, so it must stay declared below all
    // three.
    DisplayChecks checks { window, preferences, host };
    QList<QStringList> started;
    bool startWorks = true;
    QList<ScreenDescription> screens { Screen(QStringLiteral("HDMI-1"), 1920, 1080) };
    int screenIndex = 0;
    int titleBar = 29; // plus the 2-pixel bottom border: a 31-pixel frame
    // These names are references into host, not copies: setting shift in a test changes what
    // ShiftHeld() answers.
    bool& shift = host.shift;
    std::vector<std::pair<int, std::function<void()>>>& tasks = host.tasks;
    QList<int>& exitCodes = host.exitCodes;
};

// Each case asks for font -1 and button size -2. Accepting stores them in the HDPI pair when
// dpiAware is true and in the plain pair otherwise; any other answer leaves both pairs as they
// were.
TEST_F(DisplayChecksTest, SettingsChangePromptStoresOnlyAnAcceptedChange)
{
    const struct
    {
        // A button index, or -1 for Escape. The script knows only indexes, so -1 is turned into 1
        // below, the index the request must name as its escapeIndex.
        int reply;
        bool dpiAware;
        bool accepted;
        bool ignoreChecks;
    } cases[] = {
        { 0, true, true, false },
        { 0, false, true, false },
        { 2, true, false, false }, // "&Ignore"
        { -1, true, false, true }, // Escape: "&Do Not Show Again"
        { 1, false, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reply << "/" << c.dpiAware);
        Preferences& p = prefs();
        p.DisplayFontHeight = 7;
        p.ToolButtonSize = 2;
        p.DisplayFontOffsetHDPI = 0;
        p.ToolButtonSizeHDPI = 0;
        p.DPIDrawScaleEnabled = false;
        p.WindowScaleIgnoreChecks = false;
        // Scaling starts as the opposite of what the case asks for, so a write shows. With
        // dpiAware true the file first says off; accepting must turn it on, and ignoring must
        // leave it off.
        EnvSettings env = EnvSettings::Load();
        env.SetHighDpiScaling(!c.dpiAware);
        env.Save();
        answers.requests.clear();
        answers.replies = { c.reply < 0 ? 1 : c.reply };
        EXPECT_EQ(checks.ProposeSettingsChange(QStringLiteral("Why"), c.dpiAware, -1, -2, false, nullptr),
            c.accepted);
        ASSERT_EQ(answers.requests.size(), 1);
        const MessageRequest& r = answers.requests.first();
        EXPECT_EQ(r.title, QStringLiteral("Apply Settings Change"));
        EXPECT_EQ(r.buttons, (QStringList { "&Accept", "&Do Not Show Again", "&Ignore" }));
        EXPECT_EQ(r.defaultIndex, 0);
        EXPECT_EQ(r.escapeIndex, 1);
        EXPECT_EQ(r.icon, AlertIcon::Information);
        EXPECT_EQ(p.WindowScaleIgnoreChecks, c.ignoreChecks);
        // At most one of the two is true, and both are false after a refusal, so the checks below
        // also catch values stored in the wrong pair.
        const bool hdpiStored = c.accepted && c.dpiAware;
        const bool plainStored = c.accepted && !c.dpiAware;
        EXPECT_EQ(p.DisplayFontOffsetHDPI, hdpiStored ? -1.0f : 0.0f);
        EXPECT_EQ(p.ToolButtonSizeHDPI, hdpiStored ? -2 : 0);
        EXPECT_EQ(p.DPIDrawScaleEnabled, hdpiStored);
        EXPECT_EQ(p.DisplayFontHeight, plainStored ? -1.0f : 7.0f);
        EXPECT_EQ(p.ToolButtonSize, plainStored ? -2 : 2);
        // Only an accepted change sets the scaling it asked for.
        EXPECT_EQ(EnvSettings::Load().HighDpiScalingEnabled(), c.accepted ? c.dpiAware : !c.dpiAware);
    }
}

TEST_F(DisplayChecksTest, HighDpiCheckRunsOnceOnLargeScreensAndAcceptedRestarts)
{
    // The check needs preferences on disk to make its revert copy from; without them it would end
    // before asking.
    ASSERT_TRUE(SavePreferences());
    // The default frame is 31 rows, and 31 * 1.25 = 38.75, which 39 stands for. The 46 rows used
    // for 150 % come from 31 * 1.5 = 46.5 in the same way.
    titleBar = 37; // a 39-pixel frame: 125 %
    answers.replies = { 0 };
    checks.PostShowSettingsChecks();
    ASSERT_EQ(answers.titles(), QStringList { "Apply Settings Change" });
    EXPECT_EQ(History().value("DpiAwareCheck").toString(), QStringLiteral("0.9.01"));
    EXPECT_TRUE(QFile::exists(settings(QStringLiteral("pref_revert.json"))));
    // At 125 % nothing but the smallest offsets is proposed for 1080 rows.
    EXPECT_EQ(prefs().DisplayFontOffsetHDPI, -2.0f);
    EXPECT_EQ(prefs().ToolButtonSizeHDPI, -2);
    EXPECT_TRUE(EnvSettings::Load().HighDpiScalingEnabled());
    // Restarted at once, without the save prompt.
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started.first().first(), QCoreApplication::applicationFilePath());
    EXPECT_EQ(exitCodes, QList<int> { 0 });

    // The next run only removes the revert copy.
    answers.requests.clear();
    checks.PostShowSettingsChecks();
    EXPECT_TRUE(answers.requests.isEmpty());
    EXPECT_FALSE(QFile::exists(settings(QStringLiteral("pref_revert.json"))));
    EXPECT_EQ(started.size(), 1);
}

// A refusal to ask does not always leave the same trace: the small screen leaves no DpiAwareCheck
// entry, while the run without a revert copy does write one.
TEST_F(DisplayChecksTest, HighDpiCheckStopsForSmallScreensRecordsAndMissingRevertCopies)
{
    const struct
    {
        const char* name;
        ScreenDescription screen;
        QJsonObject history;
        bool prefsFile;
        bool asks;
        bool recorded;
        int offset;
    } cases[] = {
        { "4K", Screen("A", 3840, 2160), {}, true, true, true, 0 },
        { "1680 by 1050", Screen("A", 1680, 1050), {}, true, false, false, 0 },
        { "ran as 0.9.02", Screen("A", 1920, 1080), { { "DpiAwareCheck", "0.9.02" } }, true, false, true, 0 },
        { "0.9.1 is no record", Screen("A", 1920, 1080), { { "DpiAwareCheck", "0.9.1" } }, true, true, true,
            0 },
        // Without preferences on disk there is nothing to revert to.
        { "no revert copy", Screen("A", 1920, 1080), {}, false, false, true, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files carry over from the case before and each can stop the check, so every case
        // starts without them.
        QFile::remove(settings(QStringLiteral("pref_history.json")));
        QFile::remove(settings(QStringLiteral("prefs.ini")));
        if (!c.history.isEmpty()) WriteHistory(c.history);
        if (c.prefsFile) {
            ASSERT_TRUE(SavePreferences());
        }
        screens = { c.screen };
        // A value none of the cases expects, so that an offset of 0 after accepting proves a write
        // and not an untouched default.
        prefs().DisplayFontOffsetHDPI = 5;
        answers.requests.clear();
        answers.replies = { 0 };
        EXPECT_EQ(checks.CheckDpiAwareness(), c.asks);
        EXPECT_EQ(answers.requests.size(), c.asks ? 1 : 0);
        EXPECT_EQ(History().contains("DpiAwareCheck"), c.recorded);
        if (c.asks) {
            EXPECT_EQ(prefs().DisplayFontOffsetHDPI, float(c.offset));
        } else {
            EXPECT_FALSE(QFile::exists(settings(QStringLiteral("pref_revert.json"))));
        }
        // An accepted proposal leaves its revert copy for the next run to remove; here it would
        // otherwise be found by the next case.
        QFile::remove(settings(QStringLiteral("pref_revert.json")));
    }

    // Ignored: the revert copy goes again.
    QFile::remove(settings(QStringLiteral("pref_history.json")));
    screens = { Screen("A", 1920, 1080) };
    answers.replies = { 2 };
    EXPECT_FALSE(checks.CheckDpiAwareness());
    EXPECT_FALSE(QFile::exists(settings(QStringLiteral("pref_revert.json"))));
}

TEST_F(DisplayChecksTest, FontFixScalesTheFontOnceOnLargeScreens)
{
    const struct
    {
        float font;
        int frame;
        int height;
        float result;
    } cases[] = {
        { 7.0f, 46, 1080, 18.0f }, // 150 %: 12 * 1.5
        { 20.0f, 46, 1080, 24.0f },
        // No frame to tell: the screen height in quarters, 1440 / 1080 = 1.25.
        { 10.0f, 0, 1440, 12.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.font << "/" << c.frame);
        // The fix records itself in the history, and a record left by one case would keep the next
        // from doing anything.
        QFile::remove(settings(QStringLiteral("pref_history.json")));
        // The frame lambda adds 2 rows at the bottom, so they are taken off here: 46 gives a title
        // bar of 44, and 0 gives -2, a frame without height.
        titleBar = c.frame - 2;
        // Keeps the width at 16:9, so 1440 rows give 1920 * 1440 / 1080 = 2560 columns.
        screens = { Screen("A", 1920 * c.height / 1080, c.height) };
        prefs().DisplayFontHeight = c.font;
        checks.ApplyFontDpiFix();
        EXPECT_EQ(prefs().DisplayFontHeight, c.result);
        EXPECT_TRUE(History().value("FontDpiFix").toBool());
        // Once only.
        prefs().DisplayFontHeight = c.font;
        checks.ApplyFontDpiFix();
        EXPECT_EQ(prefs().DisplayFontHeight, c.font);
    }
    // Preferences saved by a version that has the fix already: nothing.
    QFile::remove(settings(QStringLiteral("pref_history.json")));
    prefs().VersionInfo = QJsonObject { { "AppVersion", "0.9.02" } };
    // A 46-row frame, the same 150 % that changed 7 to 18 above, so the version alone is what
    // holds the fix back.
    titleBar = 44;
    screens = { Screen("A", 1920, 1080) };
    prefs().DisplayFontHeight = 7;
    checks.ApplyFontDpiFix();
    EXPECT_EQ(prefs().DisplayFontHeight, 7.0f);
    EXPECT_TRUE(History().isEmpty());
}

TEST_F(DisplayChecksTest, ScreensAreFoundByHashAndARenamedBuiltInPanelIsTheSame)
{
    screens = { Screen("HDMI-1", 1920, 1080), Screen("Built-in Retina Display", 1440, 900) };
    // Shared with the hashes below. The first has another name with "Built-in" in it and is found;
    // "DP-3" with the same serial is not, so a matching serial alone is not enough.
    screens[1].serialNumber = QStringLiteral("S1");
    EXPECT_EQ(
        checks.FindScreenByHash(ScreenHash(QStringLiteral("Color LCD Built-in"), QStringLiteral("S1"))), 1);
    EXPECT_EQ(checks.FindScreenByHash(ScreenHash(screens[0].name, screens[0].serialNumber)), 0);
    EXPECT_EQ(checks.FindScreenByHash(ScreenHash(QStringLiteral("DP-3"), QStringLiteral("S1"))), -1);
    EXPECT_EQ(checks.FindScreenByHash(QString()), -1);
}

TEST_F(DisplayChecksTest, FirstRunOnlyFitsTheWindowAndClearsTheFlag)
{
    screens = { Screen("A", 1366, 768) };
    prefs().DisplayFontHeight = 7;
    // The precondition of the whole test: with a stored layout this would count as a later run.
    ASSERT_TRUE(prefs().WindowState.isEmpty());
    checks.PlaceMainWindowOnFirstShow();
    EXPECT_FALSE(checks.FirstShowPending());
    // No font fix and no low-resolution check on a first run.
    EXPECT_EQ(prefs().DisplayFontHeight, 7.0f);
    EXPECT_TRUE(answers.requests.isEmpty());
    EXPECT_TRUE(History().isEmpty());
    // The window takes the screen's usable area less its frame, as far as
    // it can shrink.
    const QRect area(4, 31, 1366 - 4, 728 - 31);
    EXPECT_EQ(window.geometry().topLeft(), area.topLeft());
    EXPECT_EQ(window.geometry().size(), area.size().expandedTo(window.minimumSize()));

    // Only the first show places the window.
    window.setGeometry(5, 5, 1300, 700);
    checks.PlaceMainWindowOnFirstShow();
    EXPECT_EQ(window.geometry(), QRect(5, 5, 1300, 700));
}

// A 150 % laptop panel whose name changed since the window was saved on it.
class StoredWindowTest : public DisplayChecksTest
{
protected:
    void SetUp() override
    {
        // The base class has to go first, since it installs the frame lambda and the version that
        // are replaced below.
        DisplayChecksTest::SetUp();
        // Lifts the window's own minimum, so that the restored 1000 by 600 is not widened by it.
        window.setMinimumSize(0, 0);
        screens = { Screen("Built-in A", 2560, 1600, 1.5) };
        // Usable area in logical pixels: 2560 / 1.5 and 1600 / 1.5, rounded down.
        screens[0].availableGeometry = QRect(0, 0, 1706, 1066);
        checks.windowFrameGeometry = [this] { return window.geometry().adjusted(-2, 0, 2, 2); };
        EarlierRun();
        prefs().WindowPosX = 60;
        prefs().WindowPosY = 30;
        prefs().WindowSizeX = 1500;
        prefs().WindowSizeY = 900;
        prefs().WindowScale = 1.5f;
        // Same serial, other name: the screen can only be found through the rule for renamed
        // built-in panels.
        prefs().WindowScreenHash = ScreenHash(QStringLiteral("Built-in B"), screens[0].serialNumber);
        prefs().WindowScaleIgnoreChecks = true;
        prefs().DisplayFontHeight = 7;
    }
};

TEST_F(StoredWindowTest, ComesBackInLogicalPixelsInsideTheArea)
{
    checks.PlaceMainWindowOnFirstShow();
    // 1500 by 900 device pixels at 150 %, moved in by the frame's extra 4 by 2.
    EXPECT_EQ(window.geometry().size(), QSize(1000, 600).expandedTo(window.minimumSize()));
    // 60 / 1.5 = 40 plus 4 columns, and 30 / 1.5 = 20 plus 2 rows.
    EXPECT_EQ(window.geometry().topLeft(), QPoint(44, 22));
    // The font fix follows the placement.
    EXPECT_EQ(prefs().DisplayFontHeight, 18.0f);
}

TEST_F(StoredWindowTest, ShiftSkipsTheRestoreButNotTheFontFix)
{
    shift = true;
    window.setGeometry(7, 9, 1100, 700);
    checks.PlaceMainWindowOnFirstShow();
    EXPECT_EQ(window.geometry(), QRect(7, 9, 1100, 700));
    EXPECT_EQ(prefs().DisplayFontHeight, 18.0f);
    EXPECT_TRUE(History().value("FontDpiFix").toBool());
}

TEST_F(StoredWindowTest, PositionPastTheRightEdgeIsCentred)
{
    // Past the 1706 logical columns of the usable area, so the stored position cannot be used.
    prefs().WindowPosX = 3000; // 2000 logical
    checks.PlaceMainWindowOnFirstShow();
    const int width = window.geometry().width();
    // The area runs from column 4 and is 1706 - 4 = 1702 wide. A window of 1000 starts at 4 + 702
    // / 2 = 355; one wider than the area starts at 4, as qMin keeps the difference from going
    // negative.
    EXPECT_EQ(window.geometry().left(), 4 + (1702 - qMin(width, 1702)) / 2);
}

// Freezing pins a docked panel's maximum to its minimum and keeps the old maximum in the
// OldMaxWidth property, from which unfreezing restores it. Floating panels are resized by the
// ratio of the two scales instead.
TEST_F(DisplayChecksTest, DockWidthsAreFrozenWhileTheScaleChanges)
{
    // The window is the parent and deletes the panels, so the test does not.
    auto* docked = new QDockWidget(QStringLiteral("Docked"), &window);
    window.addDockWidget(Qt::RightDockWidgetArea, docked);
    docked->setMinimumWidth(120);
    docked->setMaximumWidth(400);
    auto* fixed = new QDockWidget(QStringLiteral("Fixed"), &window);
    window.addDockWidget(Qt::RightDockWidgetArea, fixed);
    // With minimum and maximum equal there is nothing to pin, and no OldMaxWidth is stored.
    fixed->setMinimumWidth(150);
    fixed->setMaximumWidth(150);
    auto* floating = new QDockWidget(QStringLiteral("Floating"), &window);
    window.addDockWidget(Qt::LeftDockWidgetArea, floating);
    floating->setFloating(true);
    floating->resize(300, 200);

    // The same scale changes nothing.
    checks.FreezeDockWidths(1.5f, 1.5f);
    EXPECT_EQ(docked->maximumWidth(), 400);

    checks.FreezeDockWidths(2.0f, 1.0f);
    EXPECT_EQ(docked->maximumWidth(), 120);
    EXPECT_EQ(docked->property("OldMaxWidth").toInt(), 400);
    EXPECT_FALSE(fixed->property("OldMaxWidth").isValid());
    // 300 by 200 times 2.0 / 1.0.
    EXPECT_EQ(floating->size(), QSize(600, 400));

    checks.UnfreezeDockWidths();
    EXPECT_EQ(docked->maximumWidth(), 400);
    // A panel without OldMaxWidth comes out with Qt's largest width, not with its earlier 150.
    EXPECT_EQ(fixed->maximumWidth(), QWIDGETSIZE_MAX);
}

TEST_F(DisplayChecksTest, LowResolutionCheckProposesSmallerSizesOrExplains)
{
    screens = { Screen("A", 1024, 808) };
    // Defaults: the font and toolbar lines, accepted.
    prefs().DisplayFontHeight = 7;
    prefs().ToolButtonSize = 2;
    answers.replies = { 0 };
    EXPECT_TRUE(checks.CheckLowResolution());
    ASSERT_EQ(answers.titles(), QStringList { "Apply Settings Change" });
    EXPECT_TRUE(answers.requests.first().text.contains("  - Decrease the UI Font size.\n"));
    EXPECT_TRUE(answers.requests.first().text.contains("  - Decrease the Toolbar Icon size.\n"));
    EXPECT_EQ(prefs().DisplayFontHeight, 8.0f);
    EXPECT_EQ(prefs().ToolButtonSize, 0);
    // This proposal is made with scaling off, so accepting it must not switch scaling on.
    EXPECT_FALSE(EnvSettings::Load().HighDpiScalingEnabled());

    // Nothing left to shrink: the notice, and "&Do Not Show Again" holds.
    answers.requests.clear();
    // The index counts within the box shown: the notice has two buttons, so 1 is its last one.
    answers.replies = { 1 };
    EXPECT_FALSE(checks.CheckLowResolution());
    ASSERT_EQ(answers.titles(), QStringList { "Screen Resolution" });
    EXPECT_EQ(answers.requests.first().buttons, (QStringList { "&Continue", "&Do Not Show Again" }));
    EXPECT_TRUE(prefs().WindowScaleIgnoreChecks);
}

// The real box, shown: its buttons in place, Escape on "&Do Not Show Again".
// With QM_SCREENSHOT_DIR set it is saved for a look by eye.
TEST_F(DisplayChecksTest, SettingsChangeBoxShowsThreeButtonsAndEscapeSilencesIt)
{
    // Without a responder the question goes to a real QMessageBox, so the replies script plays no
    // part until it is set again at the end.
    SetMessageBoxResponder(nullptr);
    QStringList buttons;
    QString title;
    // Must be called before the question is asked: the box blocks in its own event loop, and the
    // timer fires inside that loop. An empty name presses Escape.
    const auto answerWith = [&](const QString& pressed) {
        // The name is captured by value because the caller's temporary is gone when the timer
        // fires; title and buttons are captured by reference to carry the results out.
        QTimer::singleShot(50, [&, pressed] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // Title and button texts are read before any press, since pressing closes the box.
            title = box->windowTitle();
            buttons.clear();
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
            if (!folder.isEmpty())
                box->grab().save(QDir(folder).filePath(QStringLiteral("ApplySettingsChange.png")));
            if (pressed.isEmpty()) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton* b : box->buttons())
                if (b->text() == pressed) b->click();
        });
    };
    const QString text = QStringLiteral(
        "The connected display does not meet the minimum recommended resolution.\nYou can still use the "
        "application, but some UI elements may not be visible or may behave incorrectly.\n\nThe following "
        "setting "
        "changes can be automatically applied to improve usability:\n  - Decrease the UI Font size.\n  - "
        "Decrease "
        "the Toolbar Icon size.\n\nClick Accept to apply these changes and restart the application.\nClick "
        "Ignore "
        "to continue.\n");
    prefs().WindowScaleIgnoreChecks = false;
    prefs().DisplayFontHeight = 7;
    answerWith(QStringLiteral("&Ignore"));
    EXPECT_FALSE(checks.ProposeSettingsChange(text, false, 8, 0, true, &window));
    EXPECT_EQ(title, QStringLiteral("Apply Settings Change"));
    // Compared as sets because the platform's style decides the order of the buttons.
    EXPECT_EQ(QSet<QString>(buttons.begin(), buttons.end()),
        (QSet<QString> { "&Accept", "&Ignore", "&Do Not Show Again" }));
    // Ignoring refuses just this once; the flag that silences later checks stays off, unlike after
    // Escape below.
    EXPECT_FALSE(prefs().WindowScaleIgnoreChecks);
    EXPECT_EQ(prefs().DisplayFontHeight, 7.0f);

    answerWith(QString());
    EXPECT_FALSE(checks.ProposeSettingsChange(text, false, 8, 0, true, &window));
    EXPECT_TRUE(prefs().WindowScaleIgnoreChecks);
    SetMessageBoxResponder(&answers);
}

TEST_F(DisplayChecksTest, ARestartAsksTheProjectFirstAndStaysWhenItIsKept)
{
    // The save prompt, refused: no new process.
    host.projectCloses = false;
    checks.RequestRestart(false, false);
    EXPECT_EQ(host.closeQuestions, 1);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(exitCodes.isEmpty());
    EXPECT_FALSE(checks.RestartRequested());

    // Closed: saved, started anew and ended.
    host.projectCloses = true;
    checks.RequestRestart(false, false);
    // The count runs on from the refused attempt, so 2 means the project was asked once per
    // request.
    EXPECT_EQ(host.closeQuestions, 2);
    // One start in all, which also shows that the refused request added none.
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started.first().first(), QCoreApplication::applicationFilePath());
    EXPECT_TRUE(QFile::exists(settings(QStringLiteral("prefs.ini"))));
    EXPECT_EQ(exitCodes, QList<int> { 0 });
    EXPECT_TRUE(checks.RestartRequested());
}

} // namespace
