// The preferences in the window's widgets, their import and the SHX fonts.

#include "mainwindow/MainWindow.h"

#include "app/Preferences.h"
#include "app/UiStyle.h"
#include "app/widgets/FileDialogs.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "project/Project.h"
#include "shapes/PathShape.h"
#include "shapes/text/FontRegistry.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/widgets/OriginWidget.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Stands in for the file dialogs: it records what was asked and answers with the paths a test has
// put in chosen, so no dialog has to be operated. An empty request list shows that no dialog was
// reached.
class AnsweringFileDialogs : public FileDialogResponder
{
public:
    QStringList answer(const FileDialogRequest& request) override
    {
        requests << request;
        return chosen;
    }
    QList<FileDialogRequest> requests;
    QStringList chosen;
};

class MainWindowPreferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        SetFileDialogResponder(&dialogs);
        window = std::make_unique<MainWindow>();
        // Looks up the member when it is called, so a test can change locale after the window has
        // been built.
        window->systemLocaleName = [this] { return locale; };
    }
    void TearDown() override
    {
        // The window is destroyed before the responders are unhooked, and both are unhooked before
        // the members they point at go away with the fixture.
        window.reset();
        SetFileDialogResponder(nullptr);
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }
    QString PrefsPath() const { return settings.filePath(QStringLiteral("prefs.ini")); }
    // A failed open ends this helper but not the test that called it. The file is closed on
    // return, so the window can read the whole text afterwards.
    static void Write(const QString& path, const QByteArray& json)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }
    // A file that is missing or is not valid JSON gives an empty object. Callers therefore choose
    // defaults that differ from the value they expect, so that a missing key fails the check.
    static QJsonObject Read(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    // A backup folder that does not exist yet simply gives an empty list.
    QStringList Backups() const
    {
        return QDir(settings.filePath(QStringLiteral("backup/prefs")))
            .entryList({ QStringLiteral("*.qnprefs") }, QDir::Files);
    }
    QCheckBox* Box(const char* name) const { return window->findChild<QCheckBox*>(QLatin1String(name)); }
    QAction* Action(const char* name) const { return window->findChild<QAction*>(QLatin1String(name)); }
    Preferences& prefs() const { return *theApp.preferences; }

    QTemporaryDir settings;
    RecordingMessageBoxResponder answers;
    AnsweringFileDialogs dialogs;
    std::unique_ptr<MainWindow> window;
    QString locale = QStringLiteral("en_US");
};

TEST_F(MainWindowPreferencesTest, ImportingWithShapesIsRefusedBeforeAnythingIsStored)
{
    window->show();
    auto* line = new PathShape;
    line->AddVert(Point2(0, 0));
    line->AddVert(Point2(10, 0));
    line->AddPrim(Prim::Line, 0, 1);
    line->SetLayer(theApp.layers.value(2));
    // One shape is enough to make the project count as active, which is what blocks the import.
    window->project()->AddShape(line, true);
    dialogs.chosen = { settings.filePath(QStringLiteral("other.qnprefs")) };

    Action("actionImport_Prefs")->trigger();
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].icon, AlertIcon::Critical);
    EXPECT_EQ(answers.requests[0].text,
        "You may not import preferences with an active project. Please select "
        "File > New from the menu and try again.");
    // A file stands ready in chosen, yet the refusal has to come before the dialog. The missing
    // preferences file shows that nothing was stored beforehand either.
    EXPECT_TRUE(dialogs.requests.isEmpty());
    EXPECT_FALSE(QFile::exists(PrefsPath()));
}

TEST_F(MainWindowPreferencesTest, ImportStoresInstallsLoadsAppliesAndRefreshes)
{
    window->show();
    // The action and the current file both start at false, so a checked action at the end can only
    // stem from the chosen file.
    Action("actionLock_Aspect")->setChecked(false);
    Write(PrefsPath(), R"({"LockAspect": false})");
    const QString chosen = settings.filePath(QStringLiteral("chosen.qnprefs"));
    Write(chosen, R"({"LockAspect": true, "AnchorH": 0, "AnchorV": 2, "SHXPath": "/no/such/shx/folder"})");
    dialogs.chosen = { chosen };
    answers.reply = 0; // Yes, overwrite

    Action("actionImport_Prefs")->trigger();
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].text, "Current preferences will be overwritten. Continue?");
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_TRUE(dialogs.requests[0].filters.join(";").contains("*.qnprefs *.qnzip *.qnvendor"));
    // Stored first: the old file went into the backups.
    ASSERT_EQ(Backups().size(), 1);
    // The backup must hold the old value, false. With true as the default, a backup that lacks the
    // key fails as well.
    EXPECT_FALSE(
        Read(settings.filePath("backup/prefs/" + Backups().first())).value("LockAspect").toBool(true));
    // Installed, loaded and applied.
    EXPECT_EQ(Read(PrefsPath()).value("AnchorV").toInt(), 2);
    EXPECT_TRUE(Action("actionLock_Aspect")->isChecked());
    ALIGN_H h;
    ALIGN_V v;
    window->Origin()->alignment(h, v);
    EXPECT_EQ(int(h), 0);
    EXPECT_EQ(int(v), 2);
    // Refreshed: the SHX folder of the new file was looked for.
    EXPECT_TRUE(window->ShxFolderMissing());
}

TEST_F(MainWindowPreferencesTest, ACancelledQuestionStillStoresAndReappliesTheCurrentPreferences)
{
    window->show();
    Write(PrefsPath(), R"({"LockAspect": true})");
    ASSERT_TRUE(window->ApplyPreferences(false));
    // Now the action differs from the file, which still says true. That makes it visible whether
    // the current state is stored in spite of the No.
    Action("actionLock_Aspect")->setChecked(false);
    dialogs.chosen = { settings.filePath(QStringLiteral("chosen.qnprefs")) };
    Write(dialogs.chosen[0], R"({"AnchorH": 2})");
    answers.reply = 1; // No

    Action("actionImport_Prefs")->trigger();
    EXPECT_EQ(Read(PrefsPath()).value("LockAspect").toBool(true), false);
    // AnchorH 2 occurs in the chosen file alone, so finding it here would mean that the file was
    // installed after all.
    EXPECT_FALSE(Read(PrefsPath()).contains("AnchorH") && Read(PrefsPath()).value("AnchorH").toInt() == 2);
    EXPECT_FALSE(Action("actionLock_Aspect")->isChecked());
}

TEST_F(MainWindowPreferencesTest, AnEmptyLanguageFollowsTheSystemLocale)
{
    window->SetTranslationsFolder(QStringLiteral(QM_TEST_LANGUAGES_DIR));
    locale = QStringLiteral("de_DE");
    // An empty language is the case under test: the locale de_DE has to resolve to "de", and the
    // result is written back into the preferences.
    prefs().Language.clear();
    window->ApplyPreferences(true);
    EXPECT_EQ(window->CurrentLanguage(), "de");
    EXPECT_EQ(prefs().Language, "de");
    // Back to English, so that texts compared after this are not in German.
    window->LoadLanguage(QStringLiteral("en"));
}

TEST_F(MainWindowPreferencesTest, HandleSwitchesFollowThePreferencesOnlyWhenTheyAreSaved)
{
    for (const char* name : { "showMoveBox", "showRotateBox", "showSizeBox", "showShearBox" })
        Box(name)->setChecked(true);
    // All four switches are set to false while the boxes are checked, so boxes that follow the
    // preferences can be told from boxes left alone.
    prefs().ShowMoveHandles = prefs().ShowRotateHandles = prefs().ShowScaleHandles = prefs().ShowShearHandles
        = false;
    prefs().SaveDragHandleStates = false;
    window->ApplyPreferences(true);
    for (const char* name : { "showMoveBox", "showRotateBox", "showSizeBox", "showShearBox" })
        EXPECT_TRUE(Box(name)->isChecked()) << name;
    prefs().SaveDragHandleStates = true;
    // One switch differs from the other three, which shows that the boxes are set individually and
    // not as a group.
    prefs().ShowRotateHandles = true;
    window->ApplyPreferences(true);
    EXPECT_FALSE(Box("showMoveBox")->isChecked());
    EXPECT_TRUE(Box("showRotateBox")->isChecked());
    EXPECT_FALSE(Box("showSizeBox")->isChecked());
    EXPECT_FALSE(Box("showShearBox")->isChecked());
}

TEST_F(MainWindowPreferencesTest, ShxFoldersEmptyMissingAndPresent)
{
    FontRegistry& registry = TheFontRegistry ? *TheFontRegistry : FontRegistry::Instance();
    KXFont loaded;
    // A marker font: whether it is still in the registry tells if a load dropped the SHX fonts
    // that were there.
    loaded.name = QStringLiteral("earlier");
    loaded.flags = KXFont::Shx;
    registry.addFont(loaded);

    prefs().SHXPath = settings.filePath(QStringLiteral("gone"));
    window->LoadShxFonts();
    EXPECT_TRUE(window->ShxFolderMissing());
    // With a missing folder the fonts loaded earlier are kept, and the flag reports the problem.
    EXPECT_TRUE(registry.hasShxFont(QStringLiteral("earlier")));

    // A second window, because the first has already recorded a missing folder. The marker is
    // added again once it is built, so its construction cannot affect the result.
    auto fresh = std::make_unique<MainWindow>();
    registry.addFont(loaded);
    theApp.preferences->SHXPath.clear();
    fresh->LoadShxFonts();
    // An empty path is not a missing folder: nothing is flagged, but the SHX fonts are dropped.
    EXPECT_FALSE(fresh->ShxFolderMissing());
    EXPECT_FALSE(registry.hasShxFont(QStringLiteral("earlier")));
    fresh.reset();
    // Leaves the pointer null, so the reset in TearDown has nothing more to do.
    window.reset();
}

TEST_F(MainWindowPreferencesTest, StoringWritesTheAspectLockAndTheOrigin)
{
    Action("actionLock_Aspect")->setChecked(false);
    window->Origin()->setAlignment(ALIGN_H(2), ALIGN_V(0));
    // The file is read straight after this, so the event has to be handled before the call
    // returns.
    sendLaserEvent(LE_SAVE_PREFS);
    const QJsonObject stored = Read(PrefsPath());
    EXPECT_FALSE(stored.value("LockAspect").toBool(true));
    // The default of -1 keeps a missing key apart from 0, which is a real alignment value and the
    // one expected for AnchorV.
    EXPECT_EQ(stored.value("AnchorH").toInt(-1), 2);
    EXPECT_EQ(stored.value("AnchorV").toInt(-1), 0);
}

TEST_F(MainWindowPreferencesTest, TheReloadEventAppliesTheRecordWithoutReadingTheFile)
{
    Write(PrefsPath(), R"({"LockAspect": false})");
    // File and record disagree on purpose: a checked action means the record was applied, an
    // unchecked one that the file was read over it.
    prefs().LockAspect = true;
    Action("actionLock_Aspect")->setChecked(false);
    sendLaserEvent(LE_PREFS_RELOAD);
    EXPECT_TRUE(Action("actionLock_Aspect")->isChecked());
}

} // namespace

namespace {

TEST_F(MainWindowPreferencesTest, HighDpiChoosesTheOffsetIconStepAndTheFontOffset)
{
    const struct
    {
        bool highDpi;
        QSize icons;
    } rows[] = { { false, QSize(40, 40) }, { true, QSize(23, 23) } };
    // Both cases run on the same window, so the second must also replace the icon size and style
    // sheet left by the first. With the same step of 4, the offset of -1 counts only at high DPI
    // and gives 23 pixels instead of 40.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.highDpi);
        prefs().envHighDpiScaling = row.highDpi;
        prefs().ToolButtonSize = 4;
        prefs().ToolButtonSizeHDPI = -1;
        prefs().DisplayFontHeight = 12;
        prefs().DisplayFontOffsetHDPI = 0;
        window->ApplyPreferences(true);
        EXPECT_EQ(window->findChild<QToolBar*>("tbMain")->iconSize(), row.icons);
        // At normal DPI the font height of 12 is used as it is; at high DPI the window's own base
        // size applies, here with an offset of 0.
        const float expected = row.highDpi ? window->BaseFontPixelSize() : 12.0f;
        EXPECT_TRUE(
            window->styleSheet().contains(QStringLiteral("QWidget { font-size: %1px; }").arg(expected)));
    }
    // The style object is global and outlives this window, so its mode, step and font size are set
    // back by hand for tests that run later.
    prefs().envHighDpiScaling = false;
    UiStyle::global().setOffsetIconMode(false);
    UiStyle::global().setIconSizeStep(2);
    UiStyle::global().setBaseFontSize(7);
}

} // namespace
